// A failure to start said where the person can see it. A program started
// from the applications menu has no terminal: its standard error goes
// nowhere anyone reads. So, as well as the line on standard error, such a
// failure (a route folder that cannot be made, a window module that cannot
// be loaded, no display a window can open on) is shown in a message box,
// where a display is there to show one. A headless run (--keys) is a
// script's, never a person's at a menu: it shows no box.
#pragma once

#include <string>

namespace host {

enum class StartMessage { failure, warning };

// True when the program has no terminal: neither its input nor its errors
// go to one, and it has no controlling terminal either.
bool startedWithoutATerminal();

// Shows the message in a message box titled after the program, when the
// program has no terminal and a display is there (DISPLAY or
// WAYLAND_DISPLAY); waits until the person closes it. Does nothing
// otherwise, or where SDL cannot be loaded.
void showStartMessage(const char* programTitle, const std::string& message, StartMessage kind);

}  // namespace host
