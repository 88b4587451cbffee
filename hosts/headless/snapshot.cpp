#include "hosts/headless/snapshot.h"

#include <fstream>

namespace host {

namespace {

constexpr char kPbmHeader[] = "P4\n640 200\n";

}  // namespace

std::string screenPbm(const pc::Screen& screen) {
  std::string out = kPbmHeader;
  const uint8_t* bytes = screen.bytes();
  for (int y = 0; y < pc::kScreenHeight; ++y) {
    out.append(reinterpret_cast<const char*>(bytes + pc::lineOffset(y)), pc::kBytesPerLine);
  }
  return out;
}

std::string picturePbm(const Picture& picture) {
  std::string out = kPbmHeader;
  out.append(reinterpret_cast<const char*>(picture.bits), sizeof picture.bits);
  return out;
}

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
    out += ' ';
  } else {
    out += "\u00b7";  // a code the font shows blank: a visible placeholder
  }
}

}  // namespace

std::string screenText(const pc::Screen& screen) {
  std::string out;
  for (int row = 0; row < pc::kTextRows; ++row) {
    std::string line;
    for (int column = 0; column < pc::kTextColumns; ++column) {
      appendUtf8(line, screen.charAt(row, column));
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line;
    out += '\n';
  }
  return out;
}

bool writeSnapshot(const pc::Screen& screen, const std::string& name) {
  std::ofstream pbm(name + ".pbm", std::ios::binary);
  pbm << screenPbm(screen);
  std::ofstream txt(name + ".txt", std::ios::binary);
  txt << screenText(screen);
  pbm.close();
  txt.close();
  return pbm.good() && txt.good();
}

}  // namespace host
