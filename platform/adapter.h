// The colour graphics adapter's layout, as constants: the 640 x 200
// two-colour screen's 16,384-byte buffer with its interleaved scan lines,
// the 80 x 25 character grid and the video modes. Nothing here but numbers,
// so the route format, which stores byte positions in this buffer, may
// take them without taking the PC.
#pragma once

namespace pc {

inline constexpr int kScreenBytes = 16384;
inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 200;
inline constexpr int kBytesPerLine = 80;
inline constexpr int kOddBank = 0x2000;
inline constexpr int kTextRows = 25;
inline constexpr int kTextColumns = 80;

// BIOS video modes: 80 x 25 text (mode 2 asks for grey, mode 3 for colour;
// the adapter shows both alike) and the 640 x 200 two-colour graphics mode.
namespace video {
inline constexpr int bwText80 = 2;
inline constexpr int colourText80 = 3;
inline constexpr int graphics640 = 6;
}  // namespace video

// Byte offset of the start of scan line y: even lines in bank 0, odd lines
// in bank 1 from 2000h, 80 bytes each.
constexpr int lineOffset(int y) { return kOddBank * (y % 2) + kBytesPerLine * (y / 2); }

}  // namespace pc
