// The client side of working the programs' windows on an X display as a
// person would, shared by the window tests and window_bench: child
// processes with their output in files, and the X11 calls that find a
// program's window, press keys in it and ask it to close.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

// Xlib's connection, declared here so that the header brings in none of
// Xlib's macros (None, Status, True, ...), which clash with other names.
struct _XDisplay;

namespace x11_client {

using Display = ::_XDisplay;
using Window = unsigned long;  // Xlib's Window, an XID
using KeySym = unsigned long;  // Xlib's KeySym, an XID

// ---- Child processes ---------------------------------------------------------

// A child process with its output in files.
struct Child {
  pid_t pid = -1;
  std::string stdoutPath;
  std::string stderrPath;
};

// Starts argv[0] (a path) with the extra environment variables set (an
// empty value removes the variable); output goes to the given files (one
// file for both when the paths are the same). The child works in
// workingDirectory when one is given.
Child startProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                   const std::string& stdoutPath, const std::string& stderrPath,
                   const std::string& workingDirectory = "");
// Waits for the child to end; its exit status, or -1 when it did not end
// in time (it is then killed) or ended by a signal.
int waitForExit(Child& child, std::chrono::milliseconds timeout);
// True while the child has not ended (it is not waited for or killed).
bool stillRunning(const Child& child);

// ---- Windows -------------------------------------------------------------------

// The process that made a window, as SDL (and any EWMH program) sets it in
// _NET_WM_PID; -1 when the window does not say.
pid_t windowPid(Display* display, Window window);
// The first window under `from` (depth first) with this title made by
// process pid; 0 when there is none.
Window findWindow(Display* display, Window from, const std::string& title, pid_t pid);
// The viewable top-level window of process pid, or 0.
Window windowOf(Display* display, pid_t pid);
// True when the window is mapped and all its ancestors are.
bool viewable(Display* display, Window window);
// Gives the window the keyboard focus.
void giveFocus(Display* display, Window window);

// ---- Input ----------------------------------------------------------------------

// Presses and releases a key in the window, with Shift held when shift is
// true, as the X server delivers a key to it; the time the press left for
// the server.
std::chrono::steady_clock::time_point pressKey(Display* display, Window window, KeySym symbol, bool shift = false);
// A key pressed while a modifier (XK_Control_L, XK_Shift_L, XK_Alt_L) is
// held: the modifier's own press and release go round it, as a person's
// fingers make them, so that the program's idea of the held keys follows.
void pressWith(Display* display, Window window, KeySym modifier, KeySym symbol);
// Asks the window to close, as a window manager's close button does
// (WM_DELETE_WINDOW); false when the request could not be sent.
bool askToClose(Display* display, Window window);

}  // namespace x11_client
