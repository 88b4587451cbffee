#include "hosts/core/shown_text.h"

namespace host {

namespace {

constexpr char kHex[] = "0123456789abcdef";
constexpr std::string_view kEllipsis = "\u2026";

// The length of the well-formed UTF-8 character at text[at] that is no
// 8-bit control, or 0 when its bytes are to be escaped one by one.
size_t printableCharacter(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead >= 0x20 && lead < 0x7f) return 1;
  size_t length = 0;
  char32_t code = 0;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    code = lead & 0x1f;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    code = lead & 0x0f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xc0) != 0x80) return 0;
    code = (code << 6) | (byte(at + i) & 0x3f);
  }
  // Overlong forms, surrogates, beyond Unicode, and the 8-bit controls.
  if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) || (code >= 0xd800 && code <= 0xdfff) ||
      code > 0x10ffff || code < 0xa0) {
    return 0;
  }
  return length;
}

}  // namespace

std::string shownText(std::string_view text, size_t longest) {
  std::string out;
  for (size_t at = 0; at < text.size();) {
    const size_t length = printableCharacter(text, at);
    std::string piece;
    if (length > 0) {
      piece = text.substr(at, length);
    } else {
      const auto byte = static_cast<unsigned char>(text[at]);
      piece = {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
    }
    if (out.size() + piece.size() > longest) {
      out += kEllipsis;
      return out;
    }
    out += piece;
    at += length > 0 ? length : 1;
  }
  return out;
}

bool hasControlCharacter(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
  }
  return false;
}

}  // namespace host
