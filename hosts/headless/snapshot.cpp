#include "hosts/headless/snapshot.h"

#include <fstream>

#include "hosts/core/screen_text.h"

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

std::string screenText(const pc::Screen& screen) {
  std::string out;
  for (int row = 0; row < pc::kTextRows; ++row) {
    out += rowText(screen, row);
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
