// The PC's keyboard as the BIOS keyboard service gives it: a key is a
// character code and a scan code. Every scan code the programs and the hosts
// use is named here, once; the key scripts' names for special keys, and the
// US keyboard's character keys, are here too, so the headless host, the
// window and the page give the very same keys.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace pc {

// A key as the BIOS keyboard service gives it: character code and scan code.
// Character code 0 marks a key without a character (function and cursor keys).
struct Key {
  uint8_t ch = 0;
  uint8_t scan = 0;
  bool operator==(const Key&) const = default;
};

// Character codes of the keys that type a control character.
namespace ascii {
inline constexpr uint8_t backspace = 0x08;
inline constexpr uint8_t tab = 0x09;
inline constexpr uint8_t enter = 0x0D;
inline constexpr uint8_t esc = 0x1B;
inline constexpr uint8_t space = 0x20;
}  // namespace ascii

// Scan codes (the PC keyboard's make codes, as the BIOS reports them).
namespace scan {
inline constexpr uint8_t esc = 0x01;
inline constexpr uint8_t digit1 = 0x02;  // the main row: 1 to 9, 0, -, = from here
inline constexpr uint8_t backspace = 0x0E;
inline constexpr uint8_t tab = 0x0F;
inline constexpr uint8_t q = 0x10;  // the top letter row from here
inline constexpr uint8_t enter = 0x1C;
inline constexpr uint8_t a = 0x1E;  // the middle letter row from here
inline constexpr uint8_t backslash = 0x2B;  // then the bottom letter row
inline constexpr uint8_t comma = 0x33;
inline constexpr uint8_t space = 0x39;
inline constexpr uint8_t f1 = 0x3B;  // F1 to F10: 3Bh to 44h
inline constexpr uint8_t f10 = 0x44;
// The numeric keypad; with NumLock off (as the programs expect) its keys
// are the cursor keys named beside them.
inline constexpr uint8_t kp7 = 0x47, home = kp7;
inline constexpr uint8_t kp8 = 0x48, up = kp8;
inline constexpr uint8_t kp9 = 0x49, pgUp = kp9;
inline constexpr uint8_t kpMinus = 0x4A;
inline constexpr uint8_t kp4 = 0x4B, left = kp4;
inline constexpr uint8_t kp5 = 0x4C;
inline constexpr uint8_t kp6 = 0x4D, right = kp6;
inline constexpr uint8_t kpPlus = 0x4E;
inline constexpr uint8_t kp1 = 0x4F, end = kp1;
inline constexpr uint8_t kp2 = 0x50, down = kp2;
inline constexpr uint8_t kp3 = 0x51, pgDn = kp3;
inline constexpr uint8_t kp0 = 0x52, ins = kp0;
inline constexpr uint8_t kpPeriod = 0x53, del = kpPeriod;
// F1 to F10 with a shift key held: the BIOS's extended codes.
inline constexpr uint8_t shiftF1 = 0x54;  // to 5Dh
inline constexpr uint8_t ctrlF1 = 0x5E;   // to 67h
inline constexpr uint8_t altF1 = 0x68;    // to 71h
inline constexpr uint8_t altF10 = 0x71;
// F12 of the later 101-key keyboard (the BIOS's extended code 86h): a key
// the programs, made for the 83-key keyboard, never see. The hosts keep it
// for themselves: it reads the screen's words again.
inline constexpr uint8_t f12 = 0x86;
}  // namespace scan

// Which shift key is held with a function key; Alt wins over Ctrl and Ctrl
// over Shift, as on the PC.
enum class Shift { none, shift, ctrl, alt };

// Function key n (1 to 10) with a shift key: its key (character code 0).
constexpr Key functionKey(int n, Shift shift = Shift::none) {
  uint8_t base = scan::f1;
  switch (shift) {
    case Shift::none: break;
    case Shift::shift: base = scan::shiftF1; break;
    case Shift::ctrl: base = scan::ctrlF1; break;
    case Shift::alt: base = scan::altF1; break;
  }
  return {0, static_cast<uint8_t>(base + n - 1)};
}

// The keys with a name of their own.
inline constexpr Key kEsc{ascii::esc, scan::esc};
inline constexpr Key kEnter{ascii::enter, scan::enter};
inline constexpr Key kBackspace{ascii::backspace, scan::backspace};
inline constexpr Key kTab{ascii::tab, scan::tab};
inline constexpr Key kSpace{ascii::space, scan::space};

// The key a plain character gives: its code and the scan code of its key on
// a US keyboard (0 for a character no key types).
Key keyForCharacter(uint8_t ch);

// The names of the special keys as key scripts write them between < and >
// ("Esc", "Home", "KP5", "F1", "S-F1", "C-F1", "A-F10", "lt" for '<', ...),
// in a fixed order; the page's keyboard and on-screen keys use the same
// names.
struct NamedKey {
  std::string_view name;
  Key key;
};
std::span<const NamedKey> namedKeys();
// The key of a name of namedKeys(); false when there is none.
bool keyNamed(std::string_view name, Key& key);

}  // namespace pc
