// Pictures saved with one key: where they go and under what name. The
// picture as it is on display is the window's to write (as a PNG, by the
// window module); here it gets a new file of its own in the user's
// pictures folder, named after the program, the route and the time. No
// file already there is ever written over, and a file that cannot be
// finished is removed.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <string_view>

namespace host {

// The user's pictures folder: XDG_PICTURES_DIR from the environment (there
// or not: the one asked for), else as the user's folders file
// (user-dirs.dirs in XDG_CONFIG_HOME, else in ~/.config) names it where
// that folder is there, else the home folder. A folder named that is not
// an absolute path is ignored. Empty when none is found.
std::string picturesFolder(const char* xdgPicturesDir, const char* xdgConfigHome, const char* home);

// traxel-PROGRAM-ROUTE-YYYYMMDD-HHMMSS.png (without -ROUTE when there is
// none; of the route's name only its letters and digits, after any drive).
std::string pictureFileName(std::string_view program, std::string_view route, const std::tm& time);

// Writes a new file in folder, named name or, where that is taken, name
// with -2, -3, ... before its extension: write is given the file open for
// writing and says whether it wrote it whole (with a reason if not). The
// path written; false with a one-line description (and no file left).
using PictureWriter = std::function<bool(int fd, std::string& error)>;
bool savePictureFile(const std::string& folder, const std::string& name, const PictureWriter& write,
                     std::string& path, std::string& error);

}  // namespace host
