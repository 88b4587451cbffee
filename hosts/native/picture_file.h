// Pictures saved with one key: the picture as it is on display, as a PNG
// (written by libpng), in the user's pictures folder, under a name that
// says the program, the route and the time. A new file every time: none
// already there is ever written over, and a file that cannot be finished
// is removed.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace host {

// The user's pictures folder: XDG_PICTURES_DIR from the environment, else
// as the user's folders file (user-dirs.dirs in XDG_CONFIG_HOME, else in
// ~/.config) names it, else the home folder. A folder named that is not
// an absolute path is ignored. Empty when none is found.
std::string picturesFolder(const char* xdgPicturesDir, const char* xdgConfigHome, const char* home);

// traxel-PROGRAM-ROUTE-YYYYMMDD-HHMMSS.png (without -ROUTE when there is
// none; characters of the route's name other than letters and digits are
// left out, a drive before it too).
std::string pictureFileName(std::string_view program, std::string_view route, const std::tm& time);

// Writes pixels (0xRRGGBB, row after row, width x height) as an 8-bit RGB
// PNG into a new file in folder, named name or, where that is taken,
// name with -2, -3, ... before its extension. The path written; false with
// a one-line description of the fault (and no file left).
bool savePicture(const std::string& folder, const std::string& name, const uint32_t* pixels, int width,
                 int height, std::string& path, std::string& error);

// Reads a PNG as pixels 0xRRGGBB (the tests check what was written);
// false when it is not one.
bool readPicture(const std::string& path, std::basic_string<uint32_t>& pixels, int& width, int& height);

}  // namespace host
