// Figures of the window host, on whatever display DISPLAY names (a desktop,
// or Xvfb: xvfb-run -s "-screen 0 1600x1200x24" build/window_bench):
//
//  - start-up: from opening the window to the first frame on display;
//  - latency: from a key event to the presented frame that shows its
//    effect, for a key the program waits for (the runner's menu) and for a
//    key the runner takes in its tick loop while trains run;
//  - processor time of the runner process while five trains run.
//
// The runner runs in this process for the first two (so its frames can be
// watched) and as its own process for the third (so only its time counts).
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/hosts/options.h"
#include "platform/hosts/session.h"
#include "platform/hosts/window.h"
#include "runner/program.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

double msBetween(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// ---- The runner, in this process ---------------------------------------------

// Runs the runner in a window in this process, with a watcher of its frames.
int runRunnerWatched(const host::HostOptions& options, host::FrameWatcher* frames) {
  host::Session session(options, runner::kProgram);
  return host::runWindowWatched(session, frames, &host::openWindow);
}

// What the window presented, for the thread that presses keys.
struct Frame {
  Clock::time_point when;
  bool graphics;
  std::string bottomRow;  // the status line while trains run
  std::string text;       // all 25 rows: the menu, prompts and echoes
};

// The X window of the SDL window on display (called in the main thread).
unsigned long shownXWindow() {
  for (Uint32 id = 1; id < 1000; ++id) {
    SDL_Window* window = SDL_GetWindowFromID(id);
    if (window == nullptr) continue;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
      return info.info.x11.window;
    }
  }
  return 0;
}

class Frames : public host::FrameWatcher {
 public:
  void framePresented(const pc::Screen& screen, Clock::time_point when) override {
    Frame frame{when, screen.graphics(), {}, {}};
    for (int c = 0; c < pc::kTextColumns; ++c) frame.bottomRow += static_cast<char>(screen.charAt(24, c));
    for (int r = 0; r < pc::kTextRows; ++r) {
      for (int c = 0; c < pc::kTextColumns; ++c) frame.text += static_cast<char>(screen.charAt(r, c));
    }
    const unsigned long window = window_ == 0 ? shownXWindow() : window_;
    std::lock_guard<std::mutex> lock(mutex_);
    window_ = window;
    frames_.push_back(frame);
    changed_.notify_all();
    if (closeAfterFirst_ && frames_.size() == 1) {
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    }
  }

  // Waits for a frame after index from for which test holds; its index, or -1.
  template <typename Test>
  int waitFor(size_t from, Test test, std::chrono::milliseconds timeout = 5s) {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto end = Clock::now() + timeout;
    for (;;) {
      for (size_t i = from; i < frames_.size(); ++i) {
        if (test(frames_[i])) return static_cast<int>(i);
      }
      if (changed_.wait_until(lock, end) == std::cv_status::timeout) return -1;
    }
  }

  Frame at(size_t i) {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_[i];
  }
  size_t count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_.size();
  }
  void closeAfterFirst() { closeAfterFirst_ = true; }
  unsigned long window() {
    std::lock_guard<std::mutex> lock(mutex_);
    return window_;
  }

 private:
  unsigned long window_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Frame> frames_;
  bool closeAfterFirst_ = false;
};

// ---- Keys sent to a window as the X server sends them ----------------------

class XKeyboard {
 public:
  XKeyboard() : display_(XOpenDisplay(nullptr)) {}
  ~XKeyboard() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  bool ok() const { return display_ != nullptr; }

  // Gives this window the keyboard.
  void use(unsigned long window) {
    window_ = window;
    XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
    XSync(display_, False);
  }

  // Waits for a shown window with this title, of the process pid, and
  // gives it the keyboard.
  bool find(const std::string& title, pid_t pid, std::chrono::milliseconds timeout = 10s) {
    pid_ = pid;
    const auto end = Clock::now() + timeout;
    while (Clock::now() < end) {
      window_ = search(DefaultRootWindow(display_), title);
      if (window_ != 0) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(display_, window_, &attributes);
        if (attributes.map_state == IsViewable) {
          XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
          XSync(display_, False);
          return true;
        }
      }
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  // One key press and release; the time the press left for the server.
  Clock::time_point press(KeySym symbol, bool shift = false) {
    XKeyEvent event{};
    event.display = display_;
    event.window = window_;
    event.root = DefaultRootWindow(display_);
    event.subwindow = None;
    event.time = CurrentTime;
    event.x = event.y = event.x_root = event.y_root = 1;
    event.same_screen = True;
    event.keycode = XKeysymToKeycode(display_, symbol);
    event.state = shift ? ShiftMask : 0;
    event.type = KeyPress;
    const Clock::time_point sent = Clock::now();
    XSendEvent(display_, window_, True, KeyPressMask, reinterpret_cast<XEvent*>(&event));
    XFlush(display_);
    event.type = KeyRelease;
    XSendEvent(display_, window_, True, KeyReleaseMask, reinterpret_cast<XEvent*>(&event));
    XFlush(display_);
    return sent;
  }

  void type(const std::string& text) {
    for (const char c : text) {
      if (c >= 'A' && c <= 'Z') {
        press(XK_a + (c - 'A'), true);
      } else {
        press(static_cast<KeySym>(c));
      }
      std::this_thread::sleep_for(20ms);
    }
  }

  void close() {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window_;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    XSendEvent(display_, window_, False, NoEventMask, &event);
    XFlush(display_);
  }

 private:
  Window search(Window at, const std::string& title) {
    char* name = nullptr;
    if (XFetchName(display_, at, &name) != 0 && name != nullptr) {
      const bool match = title == name && windowPid(at) == pid_;
      XFree(name);
      if (match) return at;
    }
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(display_, at, &root, &parent, &children, &count) != 0) {
      for (unsigned int i = 0; i < count && found == 0; ++i) found = search(children[i], title);
      if (children != nullptr) XFree(children);
    }
    return found;
  }

  // The process that made a window, as SDL sets it in _NET_WM_PID.
  pid_t windowPid(Window window) {
    const Atom property = XInternAtom(display_, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    pid_t pid = -1;
    if (XGetWindowProperty(display_, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success && data != nullptr) {
      if (count == 1 && format == 32) pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
      XFree(data);
    }
    return pid;
  }

  Display* display_;
  Window window_ = 0;
  pid_t pid_ = -1;
};

// ---- Helpers --------------------------------------------------------------------

struct Stats {
  double min = 0, median = 0, mean = 0, max = 0;
};

Stats stats(std::vector<double> v) {
  Stats s;
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  s.min = v.front();
  s.max = v.back();
  s.median = v[v.size() / 2];
  for (double x : v) s.mean += x;
  s.mean /= static_cast<double>(v.size());
  return s;
}

pid_t spawn(const std::vector<std::string>& argv, const std::string& directory, const std::string& output) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int waitExit(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Clock ticks of processor time (user + system) of a process or a thread.
long cpuTicks(const std::string& statPath) {
  std::ifstream in(statPath);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::atol(field.c_str());
    if (i == 15) stime = std::atol(field.c_str());
  }
  return utime + stime;
}

std::string threadName(pid_t pid, const std::string& tid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + tid + "/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

// Five straight lines, a train in the middle of each.
std::string fiveTrainsScript() {
  const auto repeat = [](const std::string& key, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += key;
    return out;
  };
  std::string keys = "xFIVE<Enter><Down>";
  for (int line = 0; line < 5; ++line) {
    keys += "D" + repeat("<Right>", 38) + "U" + repeat("<Left>", 38) + repeat("<Down>", 4);
  }
  keys += ":<Down>" + repeat("<Right>", 20) + "1";
  for (char train = '2'; train <= '5'; ++train) keys += repeat("<Down>", 4) + train;
  return keys + ":";
}

// ---- The three figures ----------------------------------------------------------

void startUp(const host::HostOptions& options) {
  std::vector<double> times;
  for (int run = 0; run < 5; ++run) {
    Frames frames;
    frames.closeAfterFirst();
    const Clock::time_point start = Clock::now();
    const int status = runRunnerWatched(options, &frames);
    if (status != 0 || frames.count() == 0) {
      std::printf("start-up: run %d ended with status %d, %zu frames\n", run, status, frames.count());
      continue;
    }
    times.push_back(msBetween(start, frames.at(0).when));
  }
  const Stats s = stats(times);
  std::printf("start-up to the first frame (window opened, runner's menu shown), %zu runs:\n"
              "  min %.1f ms, median %.1f ms, max %.1f ms\n",
              times.size(), s.min, s.median, s.max);
}

void latency(const host::HostOptions& options, int keyCount) {
  Frames frames;
  std::vector<double> menuKeys, tickKeys;
  std::thread presser([&] {
    XKeyboard keys;
    frames.waitFor(0, [](const Frame&) { return true; }, 30s);
    if (!keys.ok() || frames.window() == 0) {
      std::printf("latency: no window to send keys to\n");
      return;
    }
    keys.use(frames.window());
    std::this_thread::sleep_for(300ms);
    // Keys the program waits for: R at the menu asks for a route name, and
    // each letter of the name is echoed.
    const std::pair<KeySym, bool> waited[] = {{XK_r, true}, {XK_f, true}, {XK_i, true}, {XK_v, true}, {XK_e, true}};
    for (const auto& [symbol, shift] : waited) {
      const size_t before = frames.count();
      const std::string shownBefore = frames.at(before - 1).text;
      const Clock::time_point sent = keys.press(symbol, shift);
      const int shown = frames.waitFor(before, [&](const Frame& f) { return f.text != shownBefore; });
      if (shown >= 0) menuKeys.push_back(msBetween(sent, frames.at(static_cast<size_t>(shown)).when));
      std::this_thread::sleep_for(std::chrono::milliseconds(150 + 23 * static_cast<int>(menuKeys.size())));
    }
    keys.press(XK_Return);
    frames.waitFor(0, [](const Frame& f) { return f.graphics; });
    std::this_thread::sleep_for(300ms);
    // Keys the runner takes in its tick loop: F1 and F2 change train 1's
    // speed and its field of the status line. Spaced unevenly, so the keys
    // fall at every point of a tick.
    for (int i = 0; i < keyCount; ++i) {
      const size_t before = frames.count();
      const std::string status = frames.at(before - 1).bottomRow;
      const Clock::time_point sent = keys.press(i % 4 < 2 ? XK_F1 : XK_F2);
      const int shown = frames.waitFor(before, [&](const Frame& f) { return f.bottomRow != status; });
      if (shown >= 0) tickKeys.push_back(msBetween(sent, frames.at(static_cast<size_t>(shown)).when));
      std::this_thread::sleep_for(std::chrono::milliseconds(200 + (i * 37) % 90));
    }
    keys.press(XK_Escape);
    std::this_thread::sleep_for(300ms);
    keys.press(XK_q, true);
  });
  const int status = runRunnerWatched(options, &frames);
  presser.join();
  const Stats m = stats(menuKeys);
  const Stats t = stats(tickKeys);
  std::printf("key event to the presented frame that shows it (runner exit status %d):\n", status);
  std::printf("  key the program waits for (menu R, then the name's letters echoed), %zu keys: min %.1f, median %.1f, mean %.1f, max %.1f ms\n",
              menuKeys.size(), m.min, m.median, m.mean, m.max);
  std::printf("  key taken in the tick loop (F1/F2 while trains run), %zu keys: min %.1f, median %.1f, mean %.1f,"
              " max %.1f ms\n  (one tick is 54.9 ms)\n",
              tickKeys.size(), t.min, t.median, t.mean, t.max);
}

void processorTime(const fs::path& dir, int scale, int seconds) {
  const std::string log = (dir / "runner-output.txt").string();
  const pid_t pid = spawn({std::string(TRAXEL_RUNNER), "--scale", std::to_string(scale)}, dir, log);
  XKeyboard keys;
  if (pid <= 0 || !keys.ok() || !keys.find("TRAXEL Railroad", pid)) {
    std::printf("processor time: the runner did not open its window\n");
    if (pid > 0) kill(pid, SIGTERM);
    return;
  }
  const long hz = sysconf(_SC_CLK_TCK);
  const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
  // Idle at the menu first: the program waits for a key.
  std::this_thread::sleep_for(1s);
  long before = cpuTicks(stat);
  std::this_thread::sleep_for(10s);
  const double idle = 100.0 * (cpuTicks(stat) - before) / hz / 10.0;

  keys.press(XK_r, true);
  std::this_thread::sleep_for(100ms);
  keys.type("FIVE");
  keys.press(XK_Return);
  std::this_thread::sleep_for(1s);
  for (const KeySym f : {XK_F1, XK_F3, XK_F5, XK_F7, XK_F9}) {
    keys.press(f);
    std::this_thread::sleep_for(100ms);
  }
  std::this_thread::sleep_for(1s);
  // Per thread, to tell the program's own thread from the graphics
  // driver's helpers.
  std::vector<std::pair<std::string, long>> threadsBefore;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& t : fs::directory_iterator(tasks)) {
    threadsBefore.emplace_back(t.path().filename().string(), cpuTicks(t.path().string() + "/stat"));
  }
  before = cpuTicks(stat);
  const Clock::time_point start = Clock::now();
  // Every 5 s each train stops and runs back the other way, so the trains
  // never reach the ends of their lines.
  bool forward = true;
  while (Clock::now() - start < std::chrono::seconds(seconds)) {
    std::this_thread::sleep_for(5s);
    for (const KeySym f : forward ? std::vector<KeySym>{XK_F2, XK_F4, XK_F6, XK_F8, XK_F10}
                                  : std::vector<KeySym>{XK_F1, XK_F3, XK_F5, XK_F7, XK_F9}) {
      keys.press(f);
      std::this_thread::sleep_for(60ms);
      keys.press(f);
      std::this_thread::sleep_for(60ms);
    }
    forward = !forward;
  }
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  const long used = cpuTicks(stat) - before;
  std::printf("processor time of the runner process, window 640 x 480 x %d:\n", scale);
  std::printf("  at the menu, waiting for a key: %.2f%% of one core over 10 s\n", idle);
  std::printf("  five trains running: %.2f%% of one core over %.0f s\n", 100.0 * used / hz / wall, wall);
  for (const auto& [tid, ticks] : threadsBefore) {
    const long now = cpuTicks(tasks + "/" + tid + "/stat");
    const double share = 100.0 * (now - ticks) / hz / wall;
    if (share >= 0.05) {
      std::printf("    thread %-16s %.2f%%\n", threadName(pid, tid).c_str(), share);
    }
  }
  keys.press(XK_Escape);
  std::this_thread::sleep_for(300ms);
  keys.close();
  std::printf("  runner ended with status %d\n", waitExit(pid));
}

}  // namespace

int main(int argc, char** argv) {
  XInitThreads();  // keys are sent from a second thread
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  int seconds = 30;
  int scale = 2;
  int keyCount = 40;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--seconds") seconds = std::atoi(argv[i + 1]);
    if (option == "--scale") scale = std::atoi(argv[i + 1]);
    if (option == "--keys") keyCount = std::atoi(argv[i + 1]);
  }
  if (std::getenv("DISPLAY") == nullptr) {
    std::fprintf(stderr, "window_bench needs a display: run it on a desktop or under xvfb-run\n");
    return 2;
  }
  // A route with five trains, made by the builder from keys.
  const fs::path dir = fs::temp_directory_path() / ("traxel-window-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  {
    std::ofstream keys(dir / "five.keys");
    keys << fiveTrainsScript();
  }
  const pid_t builder = spawn({std::string(TRAXEL_BUILDER), "--keys", (dir / "five.keys").string()},
                              dir.string(), (dir / "builder-output.txt").string());
  if (builder <= 0 || waitExit(builder) != 0 || !fs::exists(dir / "FIVE.RR")) {
    std::fprintf(stderr, "window_bench: the builder did not make the route\n");
    return 1;
  }
  fs::current_path(dir);
  host::HostOptions options;
  options.scale = scale;
  std::printf("window %d x %d, video driver and renderer chosen by SDL\n", 640 * scale, 480 * scale);
  startUp(options);
  latency(options, keyCount);
  processorTime(dir, scale, seconds);
  fs::remove_all(dir);
  return 0;
}
