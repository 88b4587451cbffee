#include "hosts/native/options.h"

#include <cstdlib>
#include <string_view>

namespace host {

namespace {

// --monitor NAME and --pixels smooth|sharp: how the picture looks.
std::string lookOption(std::string_view arg, const char* value, HostOptions& options) {
  const std::string text = value != nullptr ? value : "";
  if (arg == "--monitor") {
    if (value == nullptr) return "--monitor needs a monitor: adapter, green, amber or white";
    if (options.monitor) return "--monitor is given twice";
    const auto monitor = monitorNamed(text);
    if (!monitor) return "--monitor needs adapter, green, amber or white, not '" + text + "'";
    options.monitor = monitor;
    return {};
  }
  if (value == nullptr) return "--pixels needs smooth or sharp";
  if (options.pixels) return "--pixels is given twice";
  const auto pixels = pixelsNamed(text);
  if (!pixels) return "--pixels needs smooth or sharp, not '" + text + "'";
  options.pixels = pixels;
  return {};
}

std::string optionFault(int argc, const char* const* argv, HostOptions& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const auto value = [&](std::string& out) -> bool {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg == "--fullscreen") {
      options.fullscreen = true;
    } else if (arg == "--home") {
      options.home = true;
    } else if (arg == "--keys") {
      if (!value(options.keysFile)) return "--keys needs a key script file";
    } else if (arg == "--log") {
      if (!value(options.logFile)) return "--log needs a file";
    } else if (arg == "--record") {
      if (!value(options.recordFile)) return "--record needs a file";
    } else if (arg == "--scale") {
      std::string text;
      if (!value(text)) return "--scale needs a whole number from 1 to 16";
      char* end = nullptr;
      const long n = std::strtol(text.c_str(), &end, 10);
      if (text.empty() || *end != '\0' || n < 1 || n > 16) {
        return "--scale needs a whole number from 1 to 16, not '" + text + "'";
      }
      options.scale = static_cast<int>(n);
    } else if (arg == "--monitor" || arg == "--pixels") {
      if (std::string fault = lookOption(arg, i + 1 < argc ? argv[i + 1] : nullptr, options); !fault.empty()) {
        return fault;
      }
      ++i;
    } else if (arg == "--drive") {
      std::string text;
      if (!value(text)) return "--drive needs X=DIR";
      if (text.size() < 3 || text[1] != '=') return "--drive needs X=DIR, not '" + text + "'";
      const char letter = static_cast<char>(text[0] & ~0x20);
      if (letter < 'A' || letter > 'D') {
        return "--drive letter must be A to D, not '" + text.substr(0, 1) + "'";
      }
      options.drives.directory[static_cast<size_t>(letter - 'A' + 1)] = text.substr(2);
      options.drivesGiven |= 1u << (letter - 'A' + 1);
    } else {
      return "unknown option '" + std::string(arg) + "' (see --help)";
    }
  }
  return {};
}

}  // namespace

bool parseHostOptions(int argc, const char* const* argv, HostOptions& options, std::string& error) {
  error = optionFault(argc, argv, options);
  return error.empty();
}

std::string usageText(const pc::Program& program) {
  std::string name = program.name;
  return "usage: " + name + " [options]\n"
         "\n"
         "With no options " + name + " opens a window (a display is needed).\n"
         "\n"
         "  --keys FILE      headless: keys come from the key script FILE, time is virtual\n"
         "  --drive X=DIR    map drive letter X (A to D) to directory DIR; may be repeated\n"
         "  --scale N        window: first size as N times 640 x 480\n"
         "  --fullscreen     window: start full screen (Alt+Enter toggles it)\n"
         "  --log FILE       append one line per host event (mode 6, beep 800 4, exit 0, ...)\n"
         "  --record FILE    record the screen as an animated GIF\n"
         "  --monitor NAME   the monitor's colours in the window and recordings: adapter\n"
         "                   (the default), green, amber or white\n"
         "  --pixels WAY     window: smooth (the default) or sharp pixels\n"
         "  --home           keep route files in the user's own folder,\n"
         "                   $XDG_DATA_HOME/traxel (~/.local/share/traxel), made on\n"
         "                   first use with the demo routes; it is the current drive\n"
         "                   and every drive letter not given with --drive\n"
         "  --help           print this text and exit\n"
         "  --version        print the version and exit\n"
         "\n"
         "In the window: F11 (or Pause) pauses time or goes on, Shift+F11 lets one tick\n"
         "pass while paused, F12 runs at 2, 4, 8 times speed and back, Ctrl+F11 shows\n"
         "the next monitor, Ctrl+F12 smooth or sharp pixels, Shift+F12 (or Print\n"
         "Screen) saves the picture as a PNG in the pictures folder. The monitor, the\n"
         "pixels and the window's place are kept in $XDG_CONFIG_HOME/traxel/settings.\n"
         "\n"
         "Exit status: 0 normal end, 1 a file failure, 2 a fault in the options or the\n"
         "key script, 3 the key script ended while the program still waited.\n";
}

}  // namespace host
