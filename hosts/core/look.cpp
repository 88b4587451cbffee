#include "hosts/core/look.h"

#include "platform/screen.h"

namespace host {

namespace {

// The dim shade of each phosphor is two thirds of its bright one (0xAA of
// 0xFF, as the adapter's light grey is of its white), so that the levels
// between unlit, dim and bright lie on one line from black to bright.
constexpr MonitorColours kMonitors[kMonitorCount] = {
    {"adapter", 0x000000, 0xAAAAAA, 0xFFFFFF},
    {"green", 0x000000, 0x22AA22, 0x33FF33},
    {"amber", 0x000000, 0xAA7500, 0xFFB000},
    {"white", 0x000000, 0x9EA2AA, 0xEEF3FF},
};

constexpr int kDimLevel = 0xAA;

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The colour a share t / span of the way from `from` to `to`, channel by
// channel, rounded to the nearest.
uint32_t between(uint32_t from, uint32_t to, int t, int span) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int a = static_cast<int>((from >> shift) & 0xFF);
    const int b = static_cast<int>((to >> shift) & 0xFF);
    const int v = a + ((b - a) * t * 2 + (b >= a ? span : -span)) / (2 * span);
    out |= static_cast<uint32_t>(v) << shift;
  }
  return out;
}

}  // namespace

const MonitorColours& monitorColours(Monitor monitor) { return kMonitors[static_cast<int>(monitor)]; }

std::optional<Monitor> monitorNamed(std::string_view name) {
  for (int i = 0; i < kMonitorCount; ++i) {
    if (sameName(name, kMonitors[i].name)) return static_cast<Monitor>(i);
  }
  return std::nullopt;
}

Monitor nextMonitor(Monitor monitor) { return static_cast<Monitor>((static_cast<int>(monitor) + 1) % kMonitorCount); }

MonitorShades monitorShades(Monitor monitor) {
  const MonitorColours& c = monitorColours(monitor);
  MonitorShades shades{};
  for (int v = 0; v <= kDimLevel; ++v) shades.colour[v] = between(c.unlit, c.dim, v, kDimLevel);
  for (int v = kDimLevel + 1; v < 256; ++v) shades.colour[v] = between(c.dim, c.bright, v - kDimLevel, 255 - kDimLevel);
  return shades;
}

uint32_t monitorColour(Monitor monitor, uint32_t adapterRgb) {
  const MonitorColours& c = monitorColours(monitor);
  switch (adapterRgb) {
    case pc::kBlackRgb: return c.unlit;
    case pc::kLightGreyRgb: return c.dim;
    case pc::kWhiteRgb: return c.bright;
    default: return monitorShades(monitor).colour[adapterRgb & 0xFF];
  }
}

const char* pixelsName(Pixels pixels) { return pixels == Pixels::sharp ? "sharp" : "smooth"; }

std::optional<Pixels> pixelsNamed(std::string_view name) {
  if (sameName(name, "smooth")) return Pixels::smooth;
  if (sameName(name, "sharp")) return Pixels::sharp;
  return std::nullopt;
}

}  // namespace host
