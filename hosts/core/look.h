// How the picture looks to a person: the monitor it is shown on and how
// its pixels are enlarged. The window, the recording and the page take
// the same colours from here; the picture itself (picture.h) keeps the
// adapter's colours, and snapshots stay two-colour whatever is chosen.
//
// A monitor has three shades: the unlit screen, the dim shade of normal
// text and the bright shade of bright text and of graphics. The adapter's
// own colours (black, light grey, white) are one such monitor, the
// default; green, amber and white phosphor monitors are the others.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace host {

enum class Monitor : uint8_t { adapter, green, amber, white };
inline constexpr int kMonitorCount = 4;

struct MonitorColours {
  const char* name;  // as an option, a setting and the page name it
  uint32_t unlit;    // 0xRRGGBB
  uint32_t dim;      // normal text
  uint32_t bright;   // bright text, graphics
};

const MonitorColours& monitorColours(Monitor monitor);
// The monitor of that name (ASCII case ignored), or nothing.
std::optional<Monitor> monitorNamed(std::string_view name);
// The one after it, back to the adapter after the last.
Monitor nextMonitor(Monitor monitor);

// The monitor's colour for each grey level of the adapter's picture: level
// 0 (black) is unlit, 0xAA (light grey) dim, 0xFF (white) bright, and the
// levels between (where the smooth stretch mixes pixels) lie on straight
// lines between them. The adapter's own shades are the grey levels
// themselves.
struct MonitorShades {
  uint32_t colour[256];
};
MonitorShades monitorShades(Monitor monitor);

// The monitor's colour of one of the adapter's three colours (any other
// colour is taken by its blue level, as a grey).
uint32_t monitorColour(Monitor monitor, uint32_t adapterRgb);

// The pixels: smooth (whole-number enlargement, then a smooth stretch to
// the monitor's 4:3 shape; the default) or sharp (whole-number enlargement
// only, centred in the 4:3 area, nothing smoothed).
enum class Pixels : uint8_t { smooth, sharp };
const char* pixelsName(Pixels pixels);
std::optional<Pixels> pixelsNamed(std::string_view name);

}  // namespace host
