/*
 * Turns the command line into a HostOptions and checks that its parts agree. Parsing goes left to
 * right in optionFault, where helpers move the shared index past the values they take, and the
 * first fault ends it. Each helper hands back a fault as text, with the empty string meaning none.
 * Only after a clean parse are the options compared with each other: first files that are one and
 * the same, then the combinations travelFault refuses. The caller passes a fresh HostOptions,
 * since several "given twice" checks read its fields.
 */
#include "hosts/native/options.h"

#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <iterator>
#include <string_view>

#include "hosts/core/shown_text.h"

namespace host {

namespace {

// --describe alone (standard output), --describe FILE (a next argument
// that is no option) or --describe=FILE.
std::string describeOption(int argc, const char* const* argv, int& i, HostOptions& options) {
  // The view is taken before i moves on, so it stays on the option itself even after a file is
  // taken from the next argument.
  const std::string_view arg = argv[i];
  if (options.describe) return "--describe is given twice";
  options.describe = true;
  // The caller lets through only the bare option or one beginning with "--describe=", so anything
  // longer has the equals sign. From "--describe=out.txt" the first 11 characters are cut and
  // "out.txt" is left.
  if (arg.size() > std::string_view("--describe").size()) {
    options.describeFile = std::string(arg.substr(std::string_view("--describe=").size()));
    if (options.describeFile.empty()) return "--describe= needs a file, not an empty name";
  } else if (i + 1 < argc && argv[i + 1][0] != '-' && argv[i + 1][0] != '\0') {
    // The file is optional here, so in "--describe --speak" the second word is left for the main
    // loop. A file whose name starts with a dash needs the = form.
    options.describeFile = argv[++i];
  }
  return {};
}

// The options of runs that travel (--save-keys, --open, --yes); true when
// arg is one of them (fault says what is wrong with it, if anything).
bool travelOption(std::string_view arg, const std::function<bool(std::string&)>& value, HostOptions& options,
                  std::string& fault) {
  if (arg == "--save-keys") {
    // The field itself marks the option as given. That works because an empty value is a fault
    // that ends the parse, so a --save-keys that was accepted has left text here.
    if (!options.saveKeysFile.empty()) {
      fault = "--save-keys is given twice";
    } else if (!value(options.saveKeysFile)) {
      fault = "--save-keys needs a file";
    } else if (options.saveKeysFile.empty()) {
      fault = "--save-keys needs a file, not an empty name";
    }
  } else if (arg == "--open") {
    // Last and without a link, as a menu entry's "--open %u" is when the
    // desktop hands it none: nothing to open.
    if (!options.openLink.empty()) {
      fault = "--open is given twice";
      return true;
    }
    if (!value(options.openLink)) return true;
    if (options.openLink.empty()) fault = "--open needs a share link";
  } else if (arg == "--yes") {
    if (options.yes) fault = "--yes is given twice";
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
  }
  // This can only be judged once the whole line is read, as --yes may stand before --open.
  if (options.yes && options.openLink.empty()) return "--yes answers --open's question; give it with --open";
  return {};
}

// An option that may be given once.
enum Once : unsigned {
  // Each option has a bit of its own, so one unsigned in optionFault can remember all that were
  // seen. An option added here needs the next unused bit. Options missing from this list are
  // tracked by their own fields in HostOptions.
  kHelp = 1u << 0,
  kVersion = 1u << 1,
  kFullScreen = 1u << 2,
  kHome = 1u << 3,
  kKeys = 1u << 4,
  kLog = 1u << 5,
  kRecord = 1u << 6,
  kScale = 1u << 7,
};

// --monitor NAME and --pixels smooth|sharp: how the picture looks.
std::string lookOption(std::string_view arg, const char* value, HostOptions& options) {
  // Building a std::string from a null pointer is undefined, so a missing value becomes empty text
  // here. The null checks below still tell it apart from a value that was given empty.
  const std::string text = value != nullptr ? value : "";
  if (arg == "--monitor") {
    if (value == nullptr) return "--monitor needs a monitor: adapter, green, amber or white";
    if (options.monitor) return "--monitor is given twice";
    const auto monitor = monitorNamed(text);
    if (!monitor) return "--monitor needs adapter, green, amber or white, not '" + shownText(text) + "'";
    // Stored only after the name was recognised. The optional having a value is also what marks
    // --monitor as given.
    options.monitor = monitor;
    return {};
  }
  // The caller passes only --monitor or --pixels, so what gets here is --pixels.
  if (value == nullptr) return "--pixels needs smooth or sharp";
  if (options.pixels) return "--pixels is given twice";
  const auto pixels = pixelsNamed(text);
  if (!pixels) return "--pixels needs smooth or sharp, not '" + shownText(text) + "'";
  options.pixels = pixels;
  return {};
}

// Gives the first fault found, or the empty string when every argument was taken. On a fault,
// options keeps what was set before it, so it should not be used then.
std::string optionFault(int argc, const char* const* argv, HostOptions& options) {
  unsigned given = 0;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // These programs take no plain arguments, so "--" may only come last; even a second "--" is
    // refused here.
    if (optionsEnded) return "unexpected argument '" + shownText(arg) + "' (see --help)";
    // A second one would silently win over the first: a script that sets
    // an option twice says two things, and neither is taken.
    const auto once = [&](Once option) -> bool {
      if ((given & option) != 0) return false;
      given |= option;
      return true;
    };
    const auto twice = [&] { return std::string(arg) + " is given twice"; };
    // Moving i here makes the loop's own ++i go on after the value. When no argument is left, out
    // and i stay as they were. The next argument is taken whatever it starts with, unlike in
    // describeOption.
    const auto value = [&](std::string& out) -> bool {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    // A file named by an empty value (an unset variable in a script) is no
    // file: never the same as the option left out.
    const auto fileValue = [&](std::string& out, const char* what) -> std::string {
      if (!value(out)) return std::string(arg) + " needs " + what;
      if (out.empty()) return std::string(arg) + " needs " + what + ", not an empty name";
      return {};
    };
    if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help" || arg == "-h") {
      if (!once(kHelp)) return twice();
      options.help = true;
    } else if (arg == "--version") {
      if (!once(kVersion)) return twice();
      options.version = true;
    } else if (arg == "--fullscreen") {
      if (!once(kFullScreen)) return twice();
      options.fullscreen = true;
    } else if (arg == "--home") {
      if (!once(kHome)) return twice();
      options.home = true;
    } else if (arg == "--keys") {
      if (!once(kKeys)) return twice();
      if (std::string fault = fileValue(options.keysFile, "a key script file"); !fault.empty()) return fault;
    } else if (arg == "--log") {
      if (!once(kLog)) return twice();
      if (std::string fault = fileValue(options.logFile, "a file"); !fault.empty()) return fault;
    } else if (arg == "--record") {
      if (!once(kRecord)) return twice();
      if (std::string fault = fileValue(options.recordFile, "a file"); !fault.empty()) return fault;
    } else if (arg == "--describe" || arg.starts_with("--describe=")) {
      if (const std::string fault = describeOption(argc, argv, i, options); !fault.empty()) return fault;
    } else if (arg == "--speak") {
      if (options.speak) return twice();
      options.speak = true;
    } else if (arg == "--scale") {
      if (!once(kScale)) return twice();
      std::string text;
      if (!value(text)) return "--scale needs a whole number from 1 to 16";
      char* end = nullptr;
      const long n = std::strtol(text.c_str(), &end, 10);
      // end must have reached the end of the text, so "4x" is refused because it stops at the x. A
      // number too large for a long comes back as the largest or smallest long, which the range
      // check refuses. 0 is refused too: in HostOptions it stands for the host's own choice.
      if (text.empty() || *end != '\0' || n < 1 || n > 16) {
        return "--scale needs a whole number from 1 to 16, not '" + shownText(text) + "'";
      }
      options.scale = static_cast<int>(n);
    } else if (arg == "--monitor" || arg == "--pixels") {
      if (std::string fault = lookOption(arg, i + 1 < argc ? argv[i + 1] : nullptr, options); !fault.empty()) {
        return fault;
      }
      // lookOption was only shown the next argument, so it is stepped over here. A missing value
      // has already returned as a fault, so i cannot pass the end.
      ++i;
    } else if (arg == "--drive") {
      std::string text;
      if (!value(text)) return "--drive needs X=DIR";
      // Three characters are the least that hold a letter, the equals sign and a directory: "C=x"
      // passes, "C=" does not.
      if (text.size() < 3 || text[1] != '=') return "--drive needs X=DIR, not '" + shownText(text) + "'";
      // Clearing bit 0x20 turns a small ASCII letter into its capital: 'c' is 0x63 and becomes
      // 0x43, 'C'. So "c=" and "C=" are the same drive for the check below.
      const char letter = static_cast<char>(text[0] & ~0x20);
      if (letter < 'A' || letter > 'D') {
        return "--drive letter must be A to D, not '" + shownText(text.substr(0, 1)) + "'";
      }
      // Drives count from 1, as drivesGiven does: A is bit 1 and D bit 4. For "C=/tmp" the number
      // is 3, so the mask is 8 and "/tmp" goes to directory[3].
      const unsigned bit = 1u << (letter - 'A' + 1);
      if ((options.drivesGiven & bit) != 0) return "--drive " + std::string(1, letter) + "= is given twice";
      options.drives.directory[static_cast<size_t>(letter - 'A' + 1)] = text.substr(2);
      options.drivesGiven |= bit;
    } else if (std::string fault; travelOption(arg, value, options, fault)) {
      // travelOption knew the option; an empty fault means it was accepted and the loop goes on.
      if (!fault.empty()) return fault;
    } else {
      return "unknown option '" + shownText(arg) + "' (see --help)";
    }
  }
  return {};
}

// True when the two paths name the same file: the same text, or the same
// file found on the disk by either.
bool sameFile(const std::string& a, const std::string& b) {
  // The text is compared first because an output file may not be there yet, and stat would then
  // find nothing to compare.
  if (a == b) return true;
  struct stat first {};
  struct stat second {};
  // Inode numbers are unique only within one device, so both must match. stat follows symbolic
  // links, so a link and its target count as one file.
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

// Two of the files the options name that are one file: each would write
// over the other (or over the key script being read).
std::string sharedFileFault(const HostOptions& options) {
  // path refers to the strings in options rather than copying them, so the table must not outlive
  // this call.
  struct Named {
    const char* option;
    const std::string& path;
  } const files[] = {{"--keys", options.keysFile},
                     {"--log", options.logFile},
                     {"--record", options.recordFile},
                     {"--describe", options.describeFile},
                     {"--save-keys", options.saveKeysFile}};
  for (size_t i = 0; i < std::size(files); ++i) {
    // Starting after i compares each pair once and never a file with itself.
    for (size_t j = i + 1; j < std::size(files); ++j) {
      // An empty path is an option not given. Without this skip, two options left out would
      // compare equal and be reported as one file.
      if (files[i].path.empty() || files[j].path.empty() || !sameFile(files[i].path, files[j].path)) continue;
      return std::string(files[i].option) + " and " + files[j].option + " name the same file '" +
             shownText(files[j].path) + "'";
    }
  }
  return travelFault(options);
}

}  // namespace

bool parseHostOptions(int argc, const char* const* argv, HostOptions& options, std::string& error) {
  // error is overwritten in any case, so it is empty after success whatever it held before.
  error = optionFault(argc, argv, options);
  if (error.empty()) error = sharedFileFault(options);
  return error.empty();
}

// The text is written by hand, so an option, range or default changed in the parser must be
// changed here too. The program's name is the only part filled in.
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
         "  --monitor NAME   the monitor's colours in the window and recordings: adapter\n"
         "                   (the default), green, amber or white\n"
         "  --pixels WAY     window: smooth (the default) or sharp pixels\n"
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
         "  --               end of the options\n"
         "\n"
         "Each option is given once at most (--drive once a letter); a file option\n"
         "needs a name, and no two of them may name the same file.\n"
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
