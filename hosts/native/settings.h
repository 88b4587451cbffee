// The settings a person keeps between runs of the window: the monitor, the
// pixels and the window's place and size, in a plain text file a person
// can read and edit, $XDG_CONFIG_HOME/traxel/settings (else
// ~/.config/traxel/settings):
//
//     monitor = green
//     pixels = sharp
//     window = 120 80 1280 960
//
// Lines starting with # and blank lines are let be. A file that cannot be
// read as such (a line that is none of these, an unknown name or value,
// a name given twice) is damaged: the window starts with the defaults and
// says so in one line, never refuses to start. An option given on the
// command line goes first for that run and is not kept.
#pragma once

#include <string>
#include <string_view>

#include "hosts/core/look.h"

namespace host {

struct WindowPlace {
  int x = 0;
  int y = 0;
  int width = 0;  // 0: none kept
  int height = 0;
  bool operator==(const WindowPlace&) const = default;
};

struct KeptSettings {
  Monitor monitor = Monitor::adapter;
  Pixels pixels = Pixels::smooth;
  WindowPlace window;
  bool operator==(const KeptSettings&) const = default;
};

// The file from the environment's XDG_CONFIG_HOME and HOME (either may be
// null; an XDG_CONFIG_HOME that is not an absolute path is ignored). Empty
// when neither gives an absolute path.
std::string settingsPath(const char* xdgConfigHome, const char* home);

// The settings in text; false with what is wrong (its line) when the text
// is damaged, and then settings are the defaults.
bool parseSettings(std::string_view text, KeptSettings& settings, std::string& fault);

// The text of the file for these settings.
std::string settingsText(const KeptSettings& settings);

// Reads the file: a file that is not there gives the defaults and true;
// a damaged or unreadable one the defaults, false and a one-line warning.
bool readSettings(const std::string& path, KeptSettings& settings, std::string& warning);

// Writes the file whole (its folder made when missing): a person's file is
// never left half written. False with a one-line description.
bool writeSettings(const std::string& path, const KeptSettings& settings, std::string& error);

}  // namespace host
