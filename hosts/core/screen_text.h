// The screen's character grid as text: each row in UTF-8 as snapshots and
// the page's text view have it (code page 437's block characters as
// U+2588, U+2580, U+2584, trailing blanks removed), and each row's words as
// a screen reader says them.
#pragma once

#include <string>

#include "platform/screen.h"

namespace host {

// Row 0 to 24 of the grid in UTF-8, trailing blanks removed.
std::string rowText(const pc::Screen& screen, int row);

// The row's words: its printable characters with every run of blanks (and
// of characters that are pictures, not letters: the blocks of a banner)
// made one blank, trimmed; "" for a row that holds no letter or digit.
std::string rowWords(const pc::Screen& screen, int row);

}  // namespace host
