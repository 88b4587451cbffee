/*
 * Starts programs with posix_spawn and works their windows through Xlib. The two halves meet in
 * the process id: a window belongs to a child when its _NET_WM_PID equals Child::pid. The searches
 * look once and return 0 on no match, so a caller waiting for a window has to repeat them. Keys
 * and close requests are events sent straight to the given window. A pid of -1 marks a child that
 * did not start or has already been reaped.
 */
#include "x11_client.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

extern char** environ;

namespace x11_client {

namespace {

using namespace std::chrono_literals;

// Inherited entries named in extra are dropped before the new values are added, so an override
// never leaves two entries for one key. With A=1 and P=x inherited and extra {A: "", B: "2"}, the
// result is P=x, B=2.
std::vector<std::string> mergedEnvironment(const std::map<std::string, std::string>& extra) {
  std::vector<std::string> out;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string key = entry.substr(0, entry.find('='));
    if (extra.count(key) == 0) out.push_back(entry);
  }
  for (const auto& [key, value] : extra) {
    if (!value.empty()) out.push_back(key + "=" + value);
  }
  return out;
}

}  // namespace

Child startProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                   const std::string& stdoutPath, const std::string& stderrPath,
                   const std::string& workingDirectory) {
  Child child;
  child.stdoutPath = stdoutPath;
  child.stderrPath = stderrPath;
  std::vector<char*> args;
  // The pointers refer to argv's own strings, which posix_spawn does not modify. argv must hold at
  // least the program's path.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // Kept in a named variable because envp points into its strings until the spawn.
  const std::vector<std::string> merged = mergedEnvironment(env);
  std::vector<char*> envp;
  for (const auto& e : merged) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (stderrPath == stdoutPath) {
    // Sharing one open file gives both streams one write position; opening the path twice would
    // let them overwrite each other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  // File actions run in the order added, so relative output paths are resolved before the
  // directory changes, and a relative argv[0] after it.
  if (!workingDirectory.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
  if (posix_spawn(&child.pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) child.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

int waitForExit(Child& child, std::chrono::milliseconds timeout) {
  if (child.pid <= 0) return -1;
  const auto end = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(child.pid, &status, WNOHANG);
    if (done == child.pid) break;
    if (done < 0) return -1;
    if (std::chrono::steady_clock::now() > end) {
      kill(child.pid, SIGKILL);
      // SIGKILL cannot be ignored, so this blocking wait ends and leaves no zombie.
      waitpid(child.pid, &status, 0);
      child.pid = -1;
      return -1;
    }
    std::this_thread::sleep_for(10ms);
  }
  // Once reaped, the pid may be reused by the system, so it is forgotten; a second call returns
  // -1.
  child.pid = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool stillRunning(const Child& child) {
  if (child.pid <= 0) return false;
  // waitid also returns 0 when no child has ended; si_pid staying 0 tells the two cases apart.
  siginfo_t info{};
  // WNOWAIT: the child stays there to be waited for later.
  return waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

pid_t windowPid(Display* display, Window window) {
  const Atom property = XInternAtom(display, "_NET_WM_PID", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  pid_t pid = -1;
  if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) == Success && data != nullptr) {
    // Xlib hands over 32-bit property items as an array of long, even where long is 64 bits.
    if (count == 1 && format == 32) pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
    XFree(data);
  }
  return pid;
}

Window findWindow(Display* display, Window from, const std::string& title, pid_t pid) {
  char* name = nullptr;
  if (XFetchName(display, from, &name) != 0 && name != nullptr) {
    const bool match = title == name && windowPid(display, from) == pid;
    XFree(name);
    if (match) return from;
  }
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  Window found = 0;
  if (XQueryTree(display, from, &root, &parent, &children, &count) != 0) {
    // The loop stops at the first match, but the child list is still freed below.
    for (unsigned int i = 0; i < count && found == 0; ++i) found = findWindow(display, children[i], title, pid);
    if (children != nullptr) XFree(children);
  }
  return found;
}

bool viewable(Display* display, Window window) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

// Looks only at the root's direct children, unlike findWindow, which descends the whole tree.
Window windowOf(Display* display, pid_t pid) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  Window found = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) return 0;
  for (unsigned int i = 0; i < count && found == 0; ++i) {
    if (windowPid(display, children[i]) == pid && viewable(display, children[i])) found = children[i];
  }
  if (children != nullptr) XFree(children);
  return found;
}

void giveFocus(Display* display, Window window) {
  // The window must be viewable, or the server answers with a BadMatch error.
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  XSync(display, False);
}

namespace {

// A key event sent to the window as the server would send it.
XKeyEvent keyEventFor(Display* display, Window window) {
  XKeyEvent event{};
  event.display = display;
  event.window = window;
  event.root = DefaultRootWindow(display);
  event.subwindow = None;
  event.time = CurrentTime;
  event.x = event.y = event.x_root = event.y_root = 1;
  event.same_screen = True;
  return event;
}

// The caller reuses one event for a whole sequence; only the keycode, type and state change
// between sends.
void sendKeyEvent(XKeyEvent& event, KeySym key, int type, unsigned state) {
  event.keycode = XKeysymToKeycode(event.display, key);
  event.type = type;
  event.state = state;
  XSendEvent(event.display, event.window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask,
             reinterpret_cast<XEvent*>(&event));
  // XSendEvent only queues the request, so without the flush the key could stay in the client's
  // buffer.
  XFlush(event.display);
}

}  // namespace

std::chrono::steady_clock::time_point pressKey(Display* display, Window window, KeySym symbol, bool shift) {
  XKeyEvent event = keyEventFor(display, window);
  const auto sent = std::chrono::steady_clock::now();
  // Shift appears only in the state mask; no press of the Shift key itself is sent, as pressWith
  // does.
  sendKeyEvent(event, symbol, KeyPress, shift ? ShiftMask : 0);
  sendKeyEvent(event, symbol, KeyRelease, shift ? ShiftMask : 0);
  return sent;
}

void pressWith(Display* display, Window window, KeySym modifier, KeySym symbol) {
  XKeyEvent event = keyEventFor(display, window);
  // Any modifier other than XK_Shift_L and XK_Alt_L counts as Control.
  const unsigned mask = modifier == XK_Shift_L ? ShiftMask : modifier == XK_Alt_L ? Mod1Mask : ControlMask;
  // An event's state holds the modifiers down just before it, so the modifier's own press carries
  // 0 and its release carries the mask.
  sendKeyEvent(event, modifier, KeyPress, 0);
  sendKeyEvent(event, symbol, KeyPress, mask);
  sendKeyEvent(event, symbol, KeyRelease, mask);
  sendKeyEvent(event, modifier, KeyRelease, mask);
}

bool askToClose(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the event goes to the client that created the window, whatever events
  // it selected.
  const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
  return sent != 0;
}

}  // namespace x11_client
