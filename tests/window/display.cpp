/*
 * Drives a private X server and the windows on it by starting outside tools and, where those don't
 * serve, by talking to the server through Xlib. The constructor starts the server and learns its
 * display name, which later calls hand to child processes or to XOpenDisplay. Tool calls go
 * through runCommand, which waits for the tool and gathers its output from a temporary file.
 * Screenshots follow the same path: the dump is written to a file, read back, decoded by parseXwd,
 * and can then be sampled down to 640 x 200 by screenFromWindow.
 */
#include "window/display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "hosts/window/module/window_view.h"

namespace window_testing {

namespace {

using namespace std::chrono_literals;

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A new empty file of our own under /tmp.
std::string tempPath() {
  // mkstemp writes the chosen name over the X's, so this must be a writable array. The file stays
  // behind as a reservation of the name, and the caller removes it.
  char name[] = "/tmp/traxel-window-XXXXXX";
  const int fd = mkstemp(name);
  if (fd >= 0) close(fd);
  return name;
}

}  // namespace

int runCommand(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
               std::string* out, std::chrono::milliseconds timeout) {
  std::vector<std::string> resolved = argv;
  // A bare name is taken from /usr/bin without consulting PATH: "xdotool" becomes
  // "/usr/bin/xdotool". argv must hold at least the program.
  if (resolved[0].find('/') == std::string::npos) resolved[0] = "/usr/bin/" + resolved[0];
  // Output goes to files, not pipes, so a talkative command can't block on a full pipe while
  // nothing reads it during the wait.
  const std::string outPath = tempPath();
  const std::string errPath = tempPath();
  Child child = startProcess(resolved, env, outPath, errPath);
  const int status = waitForExit(child, timeout);
  // Filled whatever the status is, so a caller must check the status before relying on the text.
  if (out != nullptr) *out = readAll(outPath);
  std::remove(outPath.c_str());
  std::remove(errPath.c_str());
  return status;
}

// Each early return leaves name_ empty and a reason in problem_, so ready() stays false. name_ is
// set last, once the server has reported its number.
VirtualDisplay::VirtualDisplay(int width, int height) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) {
    problem_ = "Xvfb is not installed (apt-get install xvfb)";
    return;
  }
  int fds[2];
  if (pipe(fds) != 0) {
    problem_ = "no pipe for Xvfb";
    return;
  }
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  // The write end keeps its descriptor number across fork and exec, so the number can be passed as
  // text.
  const std::string fd = std::to_string(fds[1]);
  std::vector<std::string> argv = {"/usr/bin/Xvfb", "-displayfd", fd,      "-screen", "0",
                                   screen,          "-nolisten",  "tcp",   "-noreset"};
  // Built before the fork so the child has little left to do before exec. The pointers refer into
  // argv's strings, which must stay unchanged until then; execv needs the closing null.
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  const pid_t parent = getpid();
  server_ = fork();
  if (server_ == 0) {
    // The server goes when the test goes, however the test ends.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died before prctl took effect, no death signal would ever come; a changed
    // parent pid reveals that case.
    if (getppid() != parent) _exit(1);
    close(fds[0]);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 1);
    dup2(null, 2);
    execv(args[0], args.data());
    // _exit skips the exit handlers and stdio buffers copied from the test process. The parent
    // notices a failed exec as an end of file on the pipe.
    _exit(127);
  }
  const int spawned = server_ > 0 ? 0 : -1;
  // With the parent's copy of the write end closed, a server that dies early gives end of file at
  // once. Left open, it would make the loop below wait the full 15 s.
  close(fds[1]);
  if (spawned != 0) {
    close(fds[0]);
    server_ = -1;
    problem_ = "Xvfb could not be started";
    return;
  }
  // Xvfb writes its display number once it takes connections.
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  const auto end = std::chrono::steady_clock::now() + 15s;
  while (std::chrono::steady_clock::now() < end) {
    // The 200 ms slices let the loop look at the deadline again; a timeout or an interrupted poll
    // just goes round once more.
    if (poll(&p, 1, 200) <= 0) continue;
    char buffer[32];
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    number.append(buffer, static_cast<size_t>(n));
    // The number may arrive in pieces, so only the newline completes it: "9" then "9\n" gives
    // "99", and the name ":99".
    if (number.find('\n') != std::string::npos) break;
  }
  close(fds[0]);
  while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
  if (number.empty()) {
    problem_ = "Xvfb did not start (no display number within 15 s)";
    kill(server_, SIGTERM);
    waitpid(server_, nullptr, 0);
    server_ = -1;
    return;
  }
  name_ = ":" + number;
}

// SIGKILL gives the server no time to say goodbye to its clients, and waitpid makes sure it is
// gone on return. Resetting server_ keeps the destructor from signalling a reaped pid. name_ is
// kept, so ready() still returns true afterwards.
void VirtualDisplay::stopServer() {
  if (server_ <= 0) return;
  kill(server_, SIGKILL);
  waitpid(server_, nullptr, 0);
  server_ = -1;
}

// The window manager is a client of the server, so it is ended first. The checks for a positive
// pid matter: kill with -1 would signal every process the user may signal.
VirtualDisplay::~VirtualDisplay() {
  if (windowManager_.pid > 0) {
    kill(windowManager_.pid, SIGTERM);
    waitForExit(windowManager_, 5s);
  }
  if (server_ > 0) {
    kill(server_, SIGTERM);
    waitpid(server_, nullptr, 0);
  }
}

std::map<std::string, std::string> VirtualDisplay::environment() const {
  std::map<std::string, std::string> env;
  env["DISPLAY"] = name_;
  env["WAYLAND_DISPLAY"] = "";
  env["SDL_VIDEODRIVER"] = "";
  env["SDL_AUDIODRIVER"] = "dummy";
  // With sanitizers on: the OpenGL driver, loaded and unloaded by SDL,
  // leaves memory behind whose origin cannot be told any more once it is
  // unloaded, so leaks are not checked in a window (the headless tests
  // check the programs for leaks).
  env["ASAN_OPTIONS"] = "detect_leaks=0";
  return env;
}

// The deadline is checked between searches only, and one search may itself last up to runCommand's
// default of 20 s. A timeout of zero returns 0 without searching.
unsigned long VirtualDisplay::findWindow(const std::string& title, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    std::string out;
    // xdotool reads the name as a regular expression. The anchors demand the whole title, but
    // characters such as "." or "(" in it keep their special meaning.
    if (runCommand({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}, environment(), &out) == 0) {
      // With several matches there is one id a line, and strtoul stops at the first newline:
      // "4194307\n4194310\n" gives 4194307.
      const unsigned long id = std::strtoul(out.c_str(), nullptr, 10);
      if (id != 0) return id;
    }
    std::this_thread::sleep_for(50ms);
  }
  return 0;
}

namespace {

// The window's title: its _NET_WM_NAME (UTF-8, which is all some windows
// set, SDL's message box among them), else its WM_NAME.
std::string titleOf(Display* display, Window window) {
  const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  // The length counts 32-bit units, so at most 4096 bytes of title are read. A missing property,
  // or one of another type, yields no items and leaves the title empty for the WM_NAME attempt.
  // Format 8 means count is in bytes.
  if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
          Success &&
      data != nullptr && format == 8) {
    title.assign(reinterpret_cast<const char*>(data), count);
  }
  if (data != nullptr) XFree(data);
  if (!title.empty()) return title;
  char* name = nullptr;
  if (XFetchName(display, window, &name) != 0 && name != nullptr) {
    title = name;
    XFree(name);
  }
  return title;
}

// Searches depth first, a window before its children, and stops at the first match. Going below
// the root's direct children is needed because a window manager may put a window inside a frame of
// its own.
Window titledWindow(Display* display, Window from, const std::string& title) {
  if (titleOf(display, from) == title) return from;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  Window found = 0;
  if (XQueryTree(display, from, &root, &parent, &children, &count) != 0) {
    for (unsigned int i = 0; i < count && found == 0; ++i) found = titledWindow(display, children[i], title);
    if (children != nullptr) XFree(children);
  }
  return found;
}

}  // namespace

// Unlike findWindow, this compares titles as plain text and does not ask whether the window is
// visible. One connection serves the whole wait, and the tree is walked afresh every 50 ms.
unsigned long VirtualDisplay::findTitledWindow(const std::string& title, std::chrono::milliseconds timeout) {
  Display* display = XOpenDisplay(name_.c_str());
  if (display == nullptr) return 0;
  Window found = 0;
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (found == 0 && std::chrono::steady_clock::now() < end) {
    found = titledWindow(display, DefaultRootWindow(display), title);
    if (found == 0) std::this_thread::sleep_for(50ms);
  }
  XCloseDisplay(display);
  return found;
}

bool VirtualDisplay::startWindowManager() {
  if (access("/usr/bin/openbox", X_OK) != 0) {
    problem_ = "openbox is not installed (apt-get install openbox)";
    return false;
  }
  // Kept in the member even if the wait below fails, so the destructor still ends the process.
  windowManager_ = startProcess({"/usr/bin/openbox", "--sm-disable"}, environment(), "/dev/null", "/dev/null");
  // A window manager that follows the EWMH names itself on the root window.
  Display* display = XOpenDisplay(name_.c_str());
  if (display == nullptr) return false;
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  bool running = false;
  for (int i = 0; i < 200 && !running; ++i) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format,
                           &count, &after, &data) == Success) {
      // A property that isn't there yet also returns Success, but with no items, so the count
      // decides. 200 tries 25 ms apart allow about 5 s.
      running = count == 1;
      if (data != nullptr) XFree(data);
    }
    if (!running) std::this_thread::sleep_for(25ms);
  }
  XCloseDisplay(display);
  if (!running) problem_ = "openbox did not start";
  return running;
}

bool VirtualDisplay::focus(unsigned long window) {
  const std::string id = std::to_string(window);
  // At the top-left corner, so that even a large window is all on the screen.
  return runCommand({"xdotool", "windowmove", id, "0", "0"}, environment()) == 0 &&
         runCommand({"xdotool", "mousemove", "--window", id, "20", "20"}, environment()) == 0 &&
         runCommand({"xdotool", "windowfocus", id}, environment()) == 0;
}

// The delays add up inside one command, which must end within runCommand's default of 20 s: 100
// names at 200 ms would already use about all of it.
bool VirtualDisplay::keys(const std::vector<std::string>& names, int delayMs) {
  std::vector<std::string> argv = {"xdotool", "key", "--delay", std::to_string(delayMs)};
  argv.insert(argv.end(), names.begin(), names.end());
  return runCommand(argv, environment()) == 0;
}

bool VirtualDisplay::type(const std::string& text, int delayMs) {
  return runCommand({"xdotool", "type", "--delay", std::to_string(delayMs), text}, environment()) == 0;
}

bool VirtualDisplay::resize(unsigned long window, int width, int height) {
  return runCommand({"xdotool", "windowsize", std::to_string(window), std::to_string(width), std::to_string(height)},
                    environment()) == 0;
}

// True means that the request was sent, not that the window has gone; callers wait for the
// program's end separately.
bool VirtualDisplay::closeWindow(unsigned long window) {
  Display* display = XOpenDisplay(name_.c_str());
  if (display == nullptr) return false;
  const bool sent = x11_client::askToClose(display, window);
  XCloseDisplay(display);
  return sent;
}

bool VirtualDisplay::destroyWindow(unsigned long window) {
  Display* display = XOpenDisplay(name_.c_str());
  if (display == nullptr) return false;
  XDestroyWindow(display, window);
  // XDestroyWindow only queues the request; XSync sends it and waits until the server has handled
  // it. An id that names no window reaches Xlib's error handler, not the return value.
  XSync(display, False);
  XCloseDisplay(display);
  return true;
}

bool screenshot(const std::string& display, unsigned long window, Image& image, std::string& error) {
  const std::string path = tempPath();
  std::map<std::string, std::string> env{{"DISPLAY", display}};
  const int status = runCommand({"xwd", "-silent", "-id", std::to_string(window), "-out", path}, env);
  const std::string bytes = readAll(path);
  // Removed before the status is looked at, so a failed dump leaves no file behind.
  std::remove(path.c_str());
  if (status != 0) {
    error = "xwd failed";
    return false;
  }
  return parseXwd(bytes, image, error);
}

// The checks come before image is touched, so a failed parse leaves it as it was.
bool parseXwd(const std::string& bytes, Image& image, std::string& error) {
  const auto field = [&](int i) -> uint32_t {
    // Header fields are 32-bit, most significant byte first: bytes 00 00 00 07 give 7. This order
    // is separate from that of the pixels, which byteOrder tells.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + 4 * i;
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
  };
  if (bytes.size() < 100) {
    error = "xwd file too short";
    return false;
  }
  const uint32_t headerSize = field(0);
  const uint32_t version = field(1);
  const uint32_t format = field(2);
  const uint32_t width = field(4);
  const uint32_t height = field(5);
  const uint32_t byteOrder = field(7);
  const uint32_t bitsPerPixel = field(11);
  const uint32_t bytesPerLine = field(12);
  const uint32_t redMask = field(14);
  const uint32_t greenMask = field(15);
  const uint32_t blueMask = field(16);
  const uint32_t colours = field(19);
  if (version != 7 || format != 2 || (bitsPerPixel != 32 && bitsPerPixel != 24) || greenMask == 0) {
    error = "unexpected xwd format";
    return false;
  }
  // The pixels follow the header and a colour table of 12 bytes an entry: a 100-byte header with
  // 256 colours puts them at 100 + 3072 = 3172.
  const size_t start = headerSize + static_cast<size_t>(colours) * 12;
  if (bytes.size() < start + static_cast<size_t>(bytesPerLine) * height) {
    error = "xwd file truncated";
    return false;
  }
  // Counts the zero bits below a mask: 0x00ff00 gives 8. A zero mask gives 0, where the loop would
  // otherwise never find a set bit.
  const auto shiftOf = [](uint32_t mask) {
    int shift = 0;
    while (mask != 0 && ((mask >> shift) & 1) == 0) ++shift;
    return shift;
  };
  const int shift = shiftOf(greenMask);
  const int redShift = shiftOf(redMask);
  const int blueShift = shiftOf(blueMask);
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.grey.assign(static_cast<size_t>(width) * height, 0);
  image.rgb.assign(static_cast<size_t>(width) * height, 0);
  const int pixelBytes = static_cast<int>(bitsPerPixel / 8);
  for (uint32_t y = 0; y < height; ++y) {
    // Rows are bytesPerLine apart, which may be more than width times pixelBytes when rows are
    // padded.
    const auto* line = reinterpret_cast<const unsigned char*>(bytes.data()) + start + static_cast<size_t>(y) * bytesPerLine;
    for (uint32_t x = 0; x < width; ++x) {
      const unsigned char* p = line + static_cast<size_t>(x) * pixelBytes;
      uint32_t value = 0;
      for (int b = 0; b < pixelBytes; ++b) {
        // With byteOrder 0, the bytes 33 22 11 00 are taken from the last to the first and give
        // 0x00112233; with a green mask of 0x00ff00 the grey level is then 0x22.
        const int at = byteOrder == 0 ? pixelBytes - 1 - b : b;  // 0: least significant byte first
        value = (value << 8) | p[at];
      }
      const auto green = static_cast<uint8_t>((value & greenMask) >> shift);
      image.grey[static_cast<size_t>(y) * width + x] = green;
      image.rgb[static_cast<size_t>(y) * width + x] = ((value & redMask) >> redShift) << 16 | uint32_t{green} << 8 |
                                                      ((value & blueMask) >> blueShift);
    }
  }
  return true;
}

std::string screenFromWindow(const Image& image) {
  // Uses the host's own placement, so the samples follow the picture wherever the window's shape
  // puts it. The area must lie inside the image, as Image::at checks no bounds.
  const host::ViewRect area = host::monitorArea(image.width, image.height);
  std::string out = "P4\n640 200\n";
  for (int y = 0; y < 200; ++y) {
    // The half step aims at the pixel's centre: with an area 960 high, row 0 reads at 2.4, cut to
    // 2, and row 199 at 957.6, cut to 957.
    const int wy = area.y + static_cast<int>((y + 0.5) * area.h / 200.0);
    for (int xb = 0; xb < 80; ++xb) {
      uint8_t byte = 0;
      for (int bit = 0; bit < 8; ++bit) {
        const int x = xb * 8 + bit;
        const int wx = area.x + static_cast<int>((x + 0.5) * area.w / 640.0);
        // The leftmost of eight pixels takes the highest bit, as P4 packs them. A level of 64
        // stays dark and 65 is lit.
        if (image.at(wx, wy) > 0x40) byte |= static_cast<uint8_t>(0x80 >> bit);
      }
      out += static_cast<char>(byte);
    }
  }
  return out;
}

}  // namespace window_testing
