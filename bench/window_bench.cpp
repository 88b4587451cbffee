// Figures of the window host, each beside its floor measured in the same
// run, on whatever display DISPLAY names (a desktop, or Xvfb:
// xvfb-run -s "-screen 0 1600x1200x24" build/bench/window_bench):
//
//  - processor time of the runner process while five trains run (30 s),
//    at the PC's rate and at 8 times speed (Ctrl+F11), beside a bare SDL program that presents an unchanging 640 x 200
//    texture 18.2 times a second, and a process that only sleeps;
//  - start-up: from starting the runner to its first frame on the display,
//    beside a bare X program that shows a window with something in it;
//  - latency: from a key event to the presented frame that shows its
//    effect, for a key the program waits for (the runner's menu) and for a
//    key the runner takes in its tick loop while five trains run; the
//    floor is one tick plus one frame at worst.
//
// --only processor measures the processor time alone. --runner PATH and
// --builder PATH measure other builds of the programs
// (the processor time and the start-up; the latency is of this build's
// window host, run in this process so its frames can be watched).
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <signal.h>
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
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hosts/native/options.h"
#include "hosts/native/session.h"
#include "hosts/window/window.h"
#include "hosts/window/window_module.h"
#include "platform/timer.h"
#include "runner/program.h"
#include "x11_client.h"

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
  return host::runWindow(session, &traxel_window_interface, frames);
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
    x11_client::giveFocus(display_, window_);
  }

  // Waits for a shown window with this title, of the process pid, and
  // gives it the keyboard.
  bool find(const std::string& title, pid_t pid, std::chrono::milliseconds timeout = 10s) {
    const auto end = Clock::now() + timeout;
    while (Clock::now() < end) {
      window_ = x11_client::findWindow(display_, DefaultRootWindow(display_), title, pid);
      if (window_ != 0 && x11_client::viewable(display_, window_)) {
        x11_client::giveFocus(display_, window_);
        return true;
      }
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  // One key press and release; the time the press left for the server.
  Clock::time_point press(KeySym symbol, bool shift = false) {
    return x11_client::pressKey(display_, window_, symbol, shift);
  }

  // A key with Ctrl held (the window's own keys).
  void pressWithCtrl(KeySym symbol) { x11_client::pressWith(display_, window_, XK_Control_L, symbol); }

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

  void close() { x11_client::askToClose(display_, window_); }

 private:
  Display* display_;
  Window window_ = 0;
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

// Starts argv in directory with its output (and errors) in one file; env
// sets variables for it.
x11_client::Child spawn(const std::vector<std::string>& argv, const std::string& directory,
                        const std::string& output, const std::map<std::string, std::string>& env = {}) {
  return x11_client::startProcess(argv, env, output, output, directory);
}

// Waits for the child to end (a minute at most); its exit status.
int waitExit(x11_client::Child& child) { return x11_client::waitForExit(child, 60s); }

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

std::string selfPath() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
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

// ---- Floors: a bare SDL program, a bare X program, a sleeper --------------------

// A bare SDL program: a window with SDL's default renderer presenting an
// unchanging 640 x 200 texture at the PC's tick rate, for `seconds`.
int bareSdl(int scale, int seconds) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("bare SDL", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640 * scale,
                                        480 * scale, SDL_WINDOW_RESIZABLE);
  SDL_Renderer* renderer = window != nullptr ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  SDL_Texture* texture = renderer != nullptr ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                                 SDL_TEXTUREACCESS_STREAMING, 640, 200)
                                             : nullptr;
  if (texture == nullptr) return 1;
  std::vector<uint32_t> pixels(640 * 200, 0xFFAAAAAAu);
  SDL_UpdateTexture(texture, nullptr, pixels.data(), 640 * 4);
  const Clock::time_point start = Clock::now();
  for (uint64_t tick = 1; Clock::now() - start < std::chrono::seconds(seconds); ++tick) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
    }
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
    std::this_thread::sleep_until(start + pc::tickTime(tick));
  }
  SDL_Quit();
  return 0;
}

// A bare X program: a window that shows a grey picture as soon as it is
// mapped, the least a program can do to show its first frame.
int bareX(int scale) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 1;
  const int screen = DefaultScreen(display);
  const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 640 * scale, 480 * scale, 0,
                                            0, BlackPixel(display, screen));
  XStoreName(display, window, "bare X");
  const unsigned long pid = static_cast<unsigned long>(getpid());
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  XSelectInput(display, window, ExposureMask);
  XMapWindow(display, window);
  const GC gc = XCreateGC(display, window, 0, nullptr);
  XSetForeground(display, gc, 0xAAAAAA);
  const Clock::time_point start = Clock::now();
  while (Clock::now() - start < 5s) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == Expose) {
      XFillRectangle(display, window, gc, 0, 0, 640 * scale, 480 * scale);
      XFlush(display);
    }
  }
  XCloseDisplay(display);
  return 0;
}

int ignoreXErrors(Display*, XErrorEvent*) { return 0; }

// True when a band across the window (a quarter of the way down, where the
// runner's title is) shows anything but black.
bool showsSomething(Display* display, Window window) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.width < 1) return false;
  XImage* image = XGetImage(display, window, 0, attributes.height / 4, static_cast<unsigned>(attributes.width), 4,
                            AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  bool lit = false;
  for (int y = 0; y < image->height && !lit; ++y) {
    for (int x = 0; x < image->width && !lit; ++x) lit = (XGetPixel(image, x, y) & 0xFFFFFF) != 0;
  }
  XDestroyImage(image);
  return lit;
}

// Processor time of all threads of a process so far, in milliseconds.
double runTimeMs(pid_t pid) {
  double ns = 0;
  std::error_code error;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream in(task.path() / "schedstat");
    double onCpu = 0;
    if (in >> onCpu) ns += onCpu;
  }
  return ns / 1e6;
}

// Milliseconds from starting argv to its first frame on the display (a
// window of its own showing something), or -1; cpuMs gets the processor
// time the process had taken by then.
double firstFrame(Display* display, const std::vector<std::string>& argv, const fs::path& dir,
                  const std::map<std::string, std::string>& env, double& cpuMs) {
  const Clock::time_point start = Clock::now();
  x11_client::Child child = spawn(argv, dir.string(), (dir / "start-output.txt").string(), env);
  const pid_t pid = child.pid;
  if (pid <= 0) return -1;
  double ms = -1;
  while (Clock::now() - start < 10s) {
    // Found anew each time: SDL may replace its first window by another.
    const Window window = x11_client::windowOf(display, pid);
    if (window != 0 && showsSomething(display, window)) {
      ms = msBetween(start, Clock::now());
      cpuMs = runTimeMs(pid);
      break;
    }
    std::this_thread::sleep_for(500us);
  }
  kill(pid, SIGTERM);
  waitExit(child);
  return ms;
}

// ---- The figures ----------------------------------------------------------------------

void startUp(const std::string& runner, const fs::path& dir, int scale, int runs) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return;
  XSetErrorHandler(&ignoreXErrors);
  const std::string self = selfPath();
  struct Subject {
    const char* name;
    std::vector<std::string> argv;
    std::map<std::string, std::string> env;
  } const subjects[] = {
      {"runner, its first frame", {runner, "--scale", std::to_string(scale)}, {}},
      {"runner, renderer named (SDL_RENDER_DRIVER=opengl)",
       {runner, "--scale", std::to_string(scale)},
       {{"SDL_RENDER_DRIVER", "opengl"}}},
      {"floor: a bare X program", {self, "--bare-x", std::to_string(scale)}, {}},
  };
  std::printf("start-up: from starting the program to its first frame on the display, %d runs:\n", runs);
  for (const Subject& subject : subjects) {
    std::vector<double> times, cpu;
    for (int run = 0; run < runs; ++run) {
      double cpuMs = 0;
      const double ms = firstFrame(display, subject.argv, dir, subject.env, cpuMs);
      if (ms < 0) continue;
      times.push_back(ms);
      cpu.push_back(cpuMs);
    }
    const Stats s = stats(times);
    const Stats c = stats(cpu);
    std::printf("  %-52s median %6.1f ms, min %6.1f, max %6.1f; its processor time median %5.1f ms\n",
                subject.name, s.median, s.min, s.max, c.median);
  }
  XCloseDisplay(display);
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
    // All five trains set going, so the keys below come while they run.
    for (const KeySym f : {XK_F1, XK_F3, XK_F5, XK_F7, XK_F9}) {
      keys.press(f);
      std::this_thread::sleep_for(120ms);
    }
    std::this_thread::sleep_for(300ms);
    // Keys the runner takes in its tick loop: F1 and F2 change train 1's
    // speed and its field of the status line. Spaced unevenly, so the keys
    // fall at every point of a tick.
    for (int i = 0; i < keyCount; ++i) {
      const size_t before = frames.count();
      const std::string status = frames.at(before - 1).bottomRow;
      const Clock::time_point sent = keys.press(i % 4 < 2 ? XK_F2 : XK_F1);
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
  const double floor = pc::kTickMs;
  std::printf("key event to the presented frame that shows it (runner exit status %d):\n", status);
  std::printf("  key the program waits for (menu R, the name's letters), %zu keys: median %.1f ms, max %.1f ms\n",
              menuKeys.size(), m.median, m.max);
  std::printf("  key taken in the tick loop (F1/F2, five trains running), %zu keys: median %.1f ms, max %.1f ms\n",
              tickKeys.size(), t.median, t.max);
  std::printf("  floor: the program takes such a key at its next tick, %.1f ms at worst, plus one frame\n", floor);
}

// Processor time of a process over a span, in % of one core.
double share(pid_t pid, long hz, double wallSeconds, long before) {
  return 100.0 * static_cast<double>(cpuTicks("/proc/" + std::to_string(pid) + "/stat") - before) / hz / wallSeconds;
}

// The runner with five trains running for `seconds`, at `speed` times the
// PC's rate (Ctrl+F11 pressed for it): its processor time.
void runnerProcessorTime(const std::string& runner, const fs::path& dir, int scale, int seconds, const char* label,
                         std::map<std::string, std::string> env, int speed = 1) {
  const std::string log = (dir / "runner-output.txt").string();
  // The window's settings are the bench's own, left from no run before.
  env["XDG_CONFIG_HOME"] = (dir / "config").string();
  fs::remove_all(dir / "config");
  x11_client::Child child = spawn({runner, "--scale", std::to_string(scale)}, dir.string(), log, env);
  const pid_t pid = child.pid;
  XKeyboard keys;
  if (pid <= 0 || !keys.ok() || !keys.find("TRAXEL Railroad", pid)) {
    std::printf("  %s: the runner did not open its window\n", label);
    if (pid > 0) kill(pid, SIGTERM);
    return;
  }
  const long hz = sysconf(_SC_CLK_TCK);
  const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
  std::this_thread::sleep_for(1s);
  keys.press(XK_r, true);
  std::this_thread::sleep_for(100ms);
  keys.type("FIVE");
  keys.press(XK_Return);
  std::this_thread::sleep_for(1s);
  for (const KeySym f : {XK_F1, XK_F3, XK_F5, XK_F7, XK_F9}) {
    keys.press(f);
    std::this_thread::sleep_for(100ms);
  }
  for (int faster = 1; faster < speed; faster *= 2) {
    keys.pressWithCtrl(XK_F11);
    std::this_thread::sleep_for(100ms);
  }
  std::this_thread::sleep_for(1s);
  const long before = cpuTicks(stat);
  const Clock::time_point start = Clock::now();
  // Every 5 s of the PC's time each train stops and runs back the other
  // way, so the trains never reach the ends of their lines.
  const auto turn = std::chrono::milliseconds(5000 / speed);
  const auto gap = speed > 1 ? 20ms : 60ms;
  bool forward = true;
  while (Clock::now() - start < std::chrono::seconds(seconds)) {
    std::this_thread::sleep_for(turn);
    for (const KeySym f : forward ? std::vector<KeySym>{XK_F2, XK_F4, XK_F6, XK_F8, XK_F10}
                                  : std::vector<KeySym>{XK_F1, XK_F3, XK_F5, XK_F7, XK_F9}) {
      keys.press(f);
      std::this_thread::sleep_for(gap);
      keys.press(f);
      std::this_thread::sleep_for(gap);
    }
    forward = !forward;
  }
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("  %-52s %5.2f%% of one core over %.0f s\n", label, share(pid, hz, wall, before), wall);
  keys.press(XK_Escape);
  std::this_thread::sleep_for(300ms);
  keys.close();
  waitExit(child);
}

// A floor process run for `seconds`: its processor time.
void floorProcessorTime(const std::vector<std::string>& argv, const fs::path& dir, int seconds, const char* label) {
  const long hz = sysconf(_SC_CLK_TCK);
  x11_client::Child child = spawn(argv, dir.string(), (dir / "floor-output.txt").string());
  const pid_t pid = child.pid;
  if (pid <= 0) return;
  std::this_thread::sleep_for(2s);  // past its start-up
  const long before = cpuTicks("/proc/" + std::to_string(pid) + "/stat");
  const Clock::time_point start = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("  %-52s %5.2f%% of one core over %.0f s\n", label, share(pid, hz, wall, before), wall);
  kill(pid, SIGTERM);
  waitExit(child);
}

void processorTime(const std::string& runner, const fs::path& dir, int scale, int seconds) {
  std::printf("processor time of the window process, five trains running, window 640 x 480 x %d:\n", scale);
  runnerProcessorTime(runner, dir, scale, seconds, "runner", {});
  runnerProcessorTime(runner, dir, scale, seconds, "runner at 8 times speed (Ctrl+F11 three times)", {}, 8);
  runnerProcessorTime(runner, dir, scale, seconds, "runner, renderer named (SDL_RENDER_DRIVER=opengl)",
                      {{"SDL_RENDER_DRIVER", "opengl"}});
  const std::string self = selfPath();
  floorProcessorTime({self, "--bare-sdl", std::to_string(scale), std::to_string(seconds + 5)}, dir, seconds,
                     "floor: bare SDL, unchanging texture at 18.2 Hz");
  floorProcessorTime({"/bin/sleep", std::to_string(seconds + 5)}, dir, seconds, "floor: a process that only sleeps");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--bare-sdl") == 0) {
    return bareSdl(std::atoi(argv[2]), argc >= 4 ? std::atoi(argv[3]) : 30);
  }
  if (argc >= 3 && std::strcmp(argv[1], "--bare-x") == 0) return bareX(std::atoi(argv[2]));
  XInitThreads();  // keys are sent from a second thread
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  int seconds = 30;
  int scale = 2;
  int keyCount = 40;
  int runs = 9;
  bool onlyProcessorTime = false;
  std::string runner = TRAXEL_RUNNER;
  std::string builder = TRAXEL_BUILDER;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--seconds") seconds = std::atoi(argv[i + 1]);
    if (option == "--scale") scale = std::atoi(argv[i + 1]);
    if (option == "--keys") keyCount = std::atoi(argv[i + 1]);
    if (option == "--runs") runs = std::atoi(argv[i + 1]);
    if (option == "--runner") runner = argv[i + 1];
    if (option == "--builder") builder = argv[i + 1];
    if (option == "--only") onlyProcessorTime = std::strcmp(argv[i + 1], "processor") == 0;
  }
  if (std::getenv("DISPLAY") == nullptr) {
    std::fprintf(stderr, "window_bench needs a display: run it on a desktop or under xvfb-run\n");
    return 2;
  }
  XSetErrorHandler(&ignoreXErrors);
  // A route with five trains, made by the builder from keys.
  const fs::path dir = fs::temp_directory_path() / ("traxel-window-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  {
    std::ofstream keys(dir / "five.keys");
    keys << fiveTrainsScript();
  }
  x11_client::Child made = spawn({builder, "--keys", (dir / "five.keys").string()}, dir.string(),
                           (dir / "builder-output.txt").string());
  if (made.pid <= 0 || waitExit(made) != 0 || !fs::exists(dir / "FIVE.RR")) {
    std::fprintf(stderr, "window_bench: the builder did not make the route\n");
    return 1;
  }
  fs::current_path(dir);
  host::HostOptions options;
  options.scale = scale;
  std::printf("runner %s, window %d x %d\n", runner.c_str(), 640 * scale, 480 * scale);
  if (!onlyProcessorTime) {
    startUp(runner, dir, scale, runs);
    latency(options, keyCount);
  }
  processorTime(runner, dir, scale, seconds);
  fs::remove_all(dir);
  return 0;
}
