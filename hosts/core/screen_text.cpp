/*
 * Turns a row of the character grid into a string. rowText gives each cell one UTF-8 character and
 * then trims the end; rowWords keeps printable ASCII only and joins the pieces with single blanks.
 */
#include "hosts/core/screen_text.h"

namespace host {

namespace {

void appendUtf8(std::string& out, uint8_t ch) {
  switch (ch) {
    case 219: out += "\u2588"; return;
    case 223: out += "\u2580"; return;
    case 220: out += "\u2584"; return;
    default: break;
  }
  if (ch >= 32 && ch < 127) {
    out += static_cast<char>(ch);
  } else if (ch == 0) {
    // Code 0 becomes a blank, so rowText trims it at the end of a row.
    out += ' ';
  } else {
    out += "\u00b7";  // a code the font shows blank: a visible placeholder
  }
}

bool isLetterOrDigit(char ch) {
  return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}

}  // namespace

std::string rowText(const pc::Screen& screen, int row) {
  std::string line;
  for (int column = 0; column < pc::kTextColumns; ++column) appendUtf8(line, screen.charAt(row, column));
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

std::string rowWords(const pc::Screen& screen, int row) {
  std::string words;
  bool blank = false;
  bool any = false;
  for (int column = 0; column < pc::kTextColumns; ++column) {
    const uint8_t ch = screen.charAt(row, column);
    if (ch > 32 && ch < 127) {
      // A blank is written only once another character follows, so none leads or trails: "  A  B "
      // gives "A B".
      if (blank && !words.empty()) words += ' ';
      blank = false;
      words += static_cast<char>(ch);
      any = any || isLetterOrDigit(static_cast<char>(ch));
    } else {
      blank = true;
    }
  }
  return any ? words : std::string();
}

}  // namespace host
