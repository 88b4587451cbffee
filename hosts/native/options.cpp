#include "hosts/native/options.h"

#include <cstdlib>
#include <functional>
#include <string_view>

namespace host {

namespace {

// --describe alone (standard output), --describe FILE (a next argument
// that is no option) or --describe=FILE.
std::string describeOption(int argc, const char* const* argv, int& i, HostOptions& options) {
  const std::string_view arg = argv[i];
  if (options.describe) return "--describe given twice";
  options.describe = true;
  if (arg.size() > std::string_view("--describe").size()) {
    options.describeFile = std::string(arg.substr(std::string_view("--describe=").size()));
    if (options.describeFile.empty()) return "--describe= needs a file";
  } else if (i + 1 < argc && argv[i + 1][0] != '-' && argv[i + 1][0] != '\0') {
    options.describeFile = argv[++i];
  }
  return {};
}

// The options of runs that travel (--save-keys, --open, --yes); true when
// arg is one of them (fault says what is wrong with it, if anything).
bool travelOption(std::string_view arg, const std::function<bool(std::string&)>& value, HostOptions& options,
                  std::string& fault) {
  if (arg == "--save-keys") {
    if (!value(options.saveKeysFile) || options.saveKeysFile.empty()) fault = "--save-keys needs a file";
  } else if (arg == "--open") {
    // Last and without a link, as a menu entry's "--open %u" is when the
    // desktop hands it none: nothing to open.
    if (!value(options.openLink)) return true;
    if (options.openLink.empty()) fault = "--open needs a share link";
  } else if (arg == "--yes") {
    options.yes = true;
  } else {
    return false;
  }
  return true;
}

// What the options of runs that travel cannot be given with.
std::string travelFault(const HostOptions& options) {
  if (!options.saveKeysFile.empty()) {
    if (!options.keysFile.empty()) return "--save-keys saves a run in the window; a run from --keys has its script";
    if (options.saveKeysFile == options.logFile || options.saveKeysFile == options.recordFile ||
        options.saveKeysFile == options.describeFile) {
      return "--save-keys names a file already named for another output";
    }
  }
  if (options.yes && options.openLink.empty()) return "--yes answers --open's question; give it with --open";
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
    } else if (arg == "--describe" || arg.starts_with("--describe=")) {
      if (const std::string fault = describeOption(argc, argv, i, options); !fault.empty()) return fault;
    } else if (arg == "--speak") {
      options.speak = true;
    } else if (arg == "--scale") {
      std::string text;
      if (!value(text)) return "--scale needs a whole number from 1 to 16";
      char* end = nullptr;
      const long n = std::strtol(text.c_str(), &end, 10);
      if (text.empty() || *end != '\0' || n < 1 || n > 16) {
        return "--scale needs a whole number from 1 to 16, not '" + text + "'";
      }
      options.scale = static_cast<int>(n);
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
    } else if (std::string fault; travelOption(arg, value, options, fault)) {
      if (!fault.empty()) return fault;
    } else {
      return "unknown option '" + std::string(arg) + "' (see --help)";
    }
  }
  if (!options.describeFile.empty() &&
      (options.describeFile == options.logFile || options.describeFile == options.recordFile)) {
    return "'" + options.describeFile + "' is named for two outputs";
  }
  return travelFault(options);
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
         "  --describe [FILE] write what the screen says as lines, for a screen reader\n"
         "                   or a braille display: on standard output, or in FILE\n"
         "  --speak          say the same through the speech service (speech-dispatcher)\n"
         "  --home           keep route files in the user's own folder,\n"
         "                   $XDG_DATA_HOME/traxel (~/.local/share/traxel), made on\n"
         "                   first use with the demo routes; it is the current drive\n"
         "                   and every drive letter not given with --drive\n"
         "  --save-keys FILE window: write the keys typed, at the ticks they came, as a\n"
         "                   key script that replays the run exactly with --keys\n"
         "  --open LINK      take a share link of the page: store its route file on the\n"
         "                   current drive (asking before replacing one of its name)\n"
         "                   and, in the runner, load it or play the run it carries\n"
         "  --yes            with --open: replace a route file of the link's name\n"
         "  --help           print this text and exit\n"
         "  --version        print the version and exit\n"
         "\n"
         "Exit status: 0 normal end, 1 a file failure, 2 a fault in the options or the\n"
         "key script, 3 the key script ended while the program still waited.\n";
}

}  // namespace host
