/*
 * Finds, reads and writes a small text file of NAME = VALUE lines. Reading gathers the bytes under
 * a size limit and hands them to the parser, which fills a copy of its own and gives it out only
 * when the whole text passes; a fault found on a line becomes the reason inside the reader's
 * warning. Writing turns the settings into text, puts it in a second file beside the real one and
 * renames that into place. What the writer produces has to pass the parser, so a name or range
 * changed in one must be changed in the other.
 */
#include "hosts/native/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace host {

namespace {

// A settings file is a few lines; anything larger is not one.
constexpr std::uintmax_t kLargestFile = 64 * 1024;

// An unset variable (null) and an empty one both fail here, the empty one because its first
// character is the terminator.
bool absolute(const char* path) { return path != nullptr && path[0] == '/'; }

// A carriage return is dropped at the end only, which lets a file with CRLF line ends parse like
// any other.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// Whole numbers separated by blanks, exactly count of them.
bool numbers(std::string_view text, int* out, int count) {
  for (int i = 0; i < count; ++i) {
    text = trimmed(text);
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, out[i]);
    if (error != std::errc() || stop == text.data()) return false;
    // A number has to end at a blank or at the end of the text: "1280x960" stops at the x and is
    // refused, not read as 1280.
    if (stop != end && *stop != ' ' && *stop != '\t') return false;
    text.remove_prefix(static_cast<size_t>(stop - text.data()));
  }
  // Anything left after the last number, such as a fifth one for a window, refuses the whole text.
  return trimmed(text).empty();
}

// Text from outside shown with its control characters escaped; a value
// read from the file at no more than 40 characters.
std::string shown(std::string_view text, size_t longest = 40) {
  std::string out;
  for (const char c : text.substr(0, longest)) {
    const auto ch = static_cast<unsigned char>(c);
    // The test is on the unsigned value, so bytes of 128 and up (UTF-8 text) pass unchanged, while
    // a tab becomes \x09.
    if (ch < 32 || ch == 127) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", ch);
      out += escaped;
    } else {
      out += c;
    }
  }
  if (text.size() > longest) out += "...";
  return out;
}

std::string lineFault(int line, const std::string& what) { return "line " + std::to_string(line) + ": " + what; }

}  // namespace

std::string settingsPath(const char* xdgConfigHome, const char* home) {
  if (absolute(xdgConfigHome)) return std::string(xdgConfigHome) + "/traxel/settings";
  if (absolute(home)) return std::string(home) + "/.config/traxel/settings";
  return {};
}

// Stops at the first fault. An empty fault is what marks a line as good, so the caller has to pass
// fault in empty.
bool parseSettings(std::string_view text, KeptSettings& settings, std::string& fault) {
  KeptSettings read;
  bool seen[3] = {};
  int number = 0;
  while (!text.empty()) {
    // With no newline left, find gives npos and the minimum makes the rest of the text the last
    // line.
    const size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = trimmed(text.substr(0, end));
    // Steps past the newline as well; the limit matters for a last line without one, where end + 1
    // would be beyond the text.
    text.remove_prefix(std::min(end + 1, text.size()));
    ++number;
    if (line.empty() || line.front() == '#') continue;
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      fault = lineFault(number, std::string("'") + shown(line) + "' is not NAME = VALUE");
      settings = KeptSettings{};
      return false;
    }
    const std::string_view name = trimmed(line.substr(0, equals));
    const std::string_view value = trimmed(line.substr(equals + 1));
    int which = -1;
    if (name == "monitor") {
      which = 0;
      const auto monitor = monitorNamed(value);
      if (!monitor) fault = lineFault(number, "no monitor '" + shown(value) + "' (adapter, green, amber, white)");
      else read.monitor = *monitor;
    } else if (name == "pixels") {
      which = 1;
      const auto pixels = pixelsNamed(value);
      if (!pixels) fault = lineFault(number, "pixels are smooth or sharp, not '" + shown(value) + "'");
      else read.pixels = *pixels;
    } else if (name == "window") {
      which = 2;
      int n[4] = {};
      // The numbers are parsed first, so the ranges are tested only once all four are there. A
      // place may be negative, but a width or height of 0 is refused.
      if (!numbers(value, n, 4) || n[2] < 1 || n[3] < 1 || n[2] > 16384 || n[3] > 16384 || n[0] < -100000 ||
          n[0] > 100000 || n[1] < -100000 || n[1] > 100000) {
        fault = lineFault(number, "the window is X Y WIDTH HEIGHT, not '" + shown(value) + "'");
      } else {
        read.window = {n[0], n[1], n[2], n[3]};
      }
    } else {
      fault = lineFault(number, "no setting '" + shown(name) + "'");
    }
    // An unknown name leaves which at -1, but it has also set fault, so seen is not indexed with
    // it. A second "monitor = green" is refused even though the value is the same.
    if (fault.empty() && seen[which]) fault = lineFault(number, std::string(name) + " is given twice");
    if (!fault.empty()) {
      settings = KeptSettings{};
      return false;
    }
    seen[which] = true;
  }
  settings = read;
  return true;
}

std::string settingsText(const KeptSettings& settings) {
  std::string text =
      "# TRAXEL's window, kept between runs. Edit freely; an option on the\n"
      "# command line goes first for one run.\n"
      "# monitor: adapter, green, amber or white\n"
      "monitor = ";
  text += monitorColours(settings.monitor).name;
  text += "\n# pixels: smooth or sharp\npixels = ";
  text += pixelsName(settings.pixels);
  text += "\n";
  // A size of 0 means no window is kept. The line is then left out, since the parser would refuse
  // "window = 0 0 0 0" and with it the whole file.
  if (settings.window.width > 0 && settings.window.height > 0) {
    text += "# the window's place and size: x y width height\nwindow = " + std::to_string(settings.window.x) + " " +
            std::to_string(settings.window.y) + " " + std::to_string(settings.window.width) + " " +
            std::to_string(settings.window.height) + "\n";
  }
  return text;
}

bool readSettings(const std::string& path, KeptSettings& settings, std::string& warning) {
  settings = KeptSettings{};
  std::error_code code;
  const auto status = std::filesystem::status(path, code);
  // Tested before code, because a missing file may set code too, and that is an ordinary first
  // run, not damage.
  if (status.type() == std::filesystem::file_type::not_found) return true;
  const auto damaged = [&](const std::string& why) {
    warning = "the settings file " + shown(path, std::string_view::npos) + " is damaged (" + why + "); using the defaults";
    settings = KeptSettings{};
    return false;
  };
  if (code) return damaged(code.message());
  // The status is that of a link's target, so a link to a regular file is accepted; a folder or a
  // device is not.
  if (status.type() != std::filesystem::file_type::regular) return damaged("not a plain file");
  // Opened without waiting on anything (a FIFO put there is not read).
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return damaged(std::strerror(errno));
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // Kept before close, which may change errno.
      const int error = errno;
      ::close(fd);
      return damaged(std::strerror(error));
    }
    if (got == 0) break;
    text.append(buffer, static_cast<size_t>(got));
    // Tested after each block, so at most 65536 + 4096 bytes are ever held; a file of exactly
    // 65536 bytes still passes.
    if (text.size() > kLargestFile) {
      ::close(fd);
      return damaged("far too long");
    }
  }
  ::close(fd);
  std::string fault;
  if (!parseSettings(text, settings, fault)) return damaged(fault);
  return true;
}

bool writeSettings(const std::string& path, const KeptSettings& settings, std::string& error) {
  const std::filesystem::path file(path);
  std::error_code code;
  std::filesystem::create_directories(file.parent_path(), code);
  // A folder that is already there is no error, so code is tested and not the returned value.
  if (code) {
    error = "cannot keep the settings in " + shown(file.parent_path().string(), std::string_view::npos) + ": " + code.message();
    return false;
  }
  // In the same folder as the real file, so that the rename stays within one file system and
  // replaces the old file in one step.
  const std::string temporary = path + ".new";
  const std::string text = settingsText(settings);
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  bool written = fd >= 0;
  int fault = written ? 0 : errno;
  if (written) {
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        fault = errno;
        written = false;
        break;
      }
      done += static_cast<size_t>(put);
    }
    // The file is closed even after a failed write, but an earlier fault is kept as the one to
    // tell. A failed close counts as a failed write, as some errors appear only then.
    if (::close(fd) != 0 && written) {
      fault = errno;
      written = false;
    }
  }
  if (written && std::rename(temporary.c_str(), path.c_str()) != 0) {
    fault = errno;
    written = false;
  }
  if (!written) {
    // Without a descriptor this call made no file, so there is nothing of its own to remove.
    if (fd >= 0) ::unlink(temporary.c_str());
    // A write that takes no bytes need not set errno, so fault can be 0 here; EIO keeps the
    // message from naming success as the reason.
    error = "cannot keep the settings in " + shown(path, std::string_view::npos) + ": " + std::strerror(fault != 0 ? fault : EIO);
    return false;
  }
  return true;
}

}  // namespace host
