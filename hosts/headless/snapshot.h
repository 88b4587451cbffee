// Snapshots of the screen: NAME.pbm (the 640 x 200 pixels, lit = 1) and
// NAME.txt (the 80 x 25 character grid in UTF-8, trailing blanks removed).
#pragma once

#include <string>

#include "hosts/core/picture.h"
#include "platform/screen.h"

namespace host {

// The PBM (P4) image of the screen: each row is the 80 bytes of one scan line.
std::string screenPbm(const pc::Screen& screen);
// The same image of a picture on display.
std::string picturePbm(const Picture& picture);
// The character grid as 25 lines of UTF-8 text.
std::string screenText(const pc::Screen& screen);
// Writes NAME.pbm and NAME.txt; false when either cannot be written, with
// the reason in why (when given). Only a regular file is written, or made:
// a FIFO, a device or a symbolic link of that name is refused without
// waiting on it.
bool writeSnapshot(const pc::Screen& screen, const std::string& name, std::string* why = nullptr);

}  // namespace host
