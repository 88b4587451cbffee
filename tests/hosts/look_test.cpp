// The monitors' colours and the pixels' names, as every host takes them.
#include "hosts/core/look.h"

#include <gtest/gtest.h>

#include "platform/screen.h"

namespace {

using host::Monitor;

uint32_t channel(uint32_t rgb, int shift) { return (rgb >> shift) & 0xFF; }

TEST(Look, EachMonitorHasItsNameAndThreeShades) {
  struct Case {
    Monitor monitor;
    const char* name;
  } const cases[] = {{Monitor::adapter, "adapter"}, {Monitor::green, "green"}, {Monitor::amber, "amber"},
                     {Monitor::white, "white"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const host::MonitorColours& colours = host::monitorColours(c.monitor);
    EXPECT_STREQ(colours.name, c.name);
    EXPECT_EQ(host::monitorNamed(c.name), c.monitor);
    // Bright text is brighter than normal text in every channel that is
    // lit at all, and the unlit screen darker than both.
    for (const int shift : {0, 8, 16}) {
      EXPECT_GE(channel(colours.bright, shift), channel(colours.dim, shift));
      EXPECT_GE(channel(colours.dim, shift), channel(colours.unlit, shift));
    }
    EXPECT_NE(colours.bright, colours.dim);
    EXPECT_EQ(host::monitorColour(c.monitor, pc::kBlackRgb), colours.unlit);
    EXPECT_EQ(host::monitorColour(c.monitor, pc::kLightGreyRgb), colours.dim);
    EXPECT_EQ(host::monitorColour(c.monitor, pc::kWhiteRgb), colours.bright);
  }
  // The adapter's own colours are the default's, unchanged.
  EXPECT_EQ(host::monitorColours(Monitor::adapter).dim, pc::kLightGreyRgb);
  EXPECT_EQ(host::monitorColours(Monitor::adapter).bright, pc::kWhiteRgb);
  // The phosphors are coloured: green is green, amber red and green.
  EXPECT_GT(channel(host::monitorColours(Monitor::green).bright, 8),
            channel(host::monitorColours(Monitor::green).bright, 16));
  EXPECT_GT(channel(host::monitorColours(Monitor::amber).bright, 16),
            channel(host::monitorColours(Monitor::amber).bright, 0));
}

TEST(Look, NamesAreFoundWithoutRegardToCaseAndNothingElseIs) {
  EXPECT_EQ(host::monitorNamed("Green"), Monitor::green);
  EXPECT_EQ(host::monitorNamed("AMBER"), Monitor::amber);
  for (const char* bad : {"", "gren", "green ", "blue", "adapter1"}) {
    EXPECT_FALSE(host::monitorNamed(bad).has_value()) << bad;
  }
  EXPECT_EQ(host::pixelsNamed("sharp"), host::Pixels::sharp);
  EXPECT_EQ(host::pixelsNamed("Smooth"), host::Pixels::smooth);
  EXPECT_FALSE(host::pixelsNamed("crisp").has_value());
  EXPECT_STREQ(host::pixelsName(host::Pixels::sharp), "sharp");
  EXPECT_STREQ(host::pixelsName(host::Pixels::smooth), "smooth");
}

TEST(Look, TheNextMonitorGoesRoundAllFour) {
  Monitor m = Monitor::adapter;
  const Monitor expected[] = {Monitor::green, Monitor::amber, Monitor::white, Monitor::adapter};
  for (const Monitor next : expected) {
    m = host::nextMonitor(m);
    EXPECT_EQ(m, next);
  }
}

// The shades the smooth stretch needs: every grey level of the adapter's
// picture on the monitor's line from unlit through dim to bright.
TEST(Look, ShadesRunFromUnlitThroughDimToBright) {
  const host::MonitorShades adapter = host::monitorShades(Monitor::adapter);
  for (uint32_t v = 0; v < 256; ++v) EXPECT_EQ(adapter.colour[v], v << 16 | v << 8 | v) << v;
  for (int m = 0; m < host::kMonitorCount; ++m) {
    const auto monitor = static_cast<Monitor>(m);
    SCOPED_TRACE(host::monitorColours(monitor).name);
    const host::MonitorShades shades = host::monitorShades(monitor);
    EXPECT_EQ(shades.colour[0], host::monitorColours(monitor).unlit);
    EXPECT_EQ(shades.colour[0xAA], host::monitorColours(monitor).dim);
    EXPECT_EQ(shades.colour[0xFF], host::monitorColours(monitor).bright);
    for (int v = 1; v < 256; ++v) {
      for (const int shift : {0, 8, 16}) {
        ASSERT_GE(channel(shades.colour[v], shift), channel(shades.colour[v - 1], shift)) << v;
      }
    }
    // Half way to dim is half the dim shade (unlit is black).
    EXPECT_NEAR(channel(shades.colour[0x55], 8), channel(host::monitorColours(monitor).dim, 8) / 2.0, 1.0);
  }
}

}  // namespace
