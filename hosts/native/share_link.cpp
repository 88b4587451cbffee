#include "hosts/native/share_link.h"

#include <dlfcn.h>
#include <zlib.h>

#include <algorithm>
#include <array>

#include "hosts/core/key_script.h"

namespace host {

namespace {

constexpr std::string_view kRouteExtension = ".RR";

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// A name or value of an address's query, as a browser's URLSearchParams
// takes it: '+' a blank, %XX a byte; a '%' without two hex digits stays.
std::string formDecoded(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && isHexDigit(text[i + 1]) && isHexDigit(text[i + 2])) {
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// The first value of name among the fields, as URLSearchParams.get gives
// it; false when there is none.
bool field(std::string_view fragment, std::string_view name, std::string& value) {
  size_t start = 0;
  while (start <= fragment.size()) {
    size_t end = fragment.find('&', start);
    if (end == std::string_view::npos) end = fragment.size();
    const std::string_view part = fragment.substr(start, end - start);
    if (!part.empty()) {
      const size_t equals = part.find('=');
      const std::string_view key = part.substr(0, equals);
      if (formDecoded(key) == name) {
        value = equals == std::string_view::npos ? std::string() : formDecoded(part.substr(equals + 1));
        return true;
      }
    }
    start = end + 1;
  }
  return false;
}

// The length of UTF-8 text as the page counts a string's length: UTF-16
// code units, a byte that starts no character being one.
size_t pageLength(std::string_view text) {
  size_t units = 0;
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<uint8_t>(text[i]);
    size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    bool whole = length > 0 && i + length <= text.size();
    for (size_t k = 1; whole && k < length; ++k) whole = (static_cast<uint8_t>(text[i + k]) & 0xC0) == 0x80;
    if (!whole) length = 1;
    units += whole && length == 4 ? 2 : 1;
    i += length;
  }
  return units;
}

bool validNameChar(char ch) {
  const auto code = static_cast<uint8_t>(ch);
  return code > 0x20 && code < 0x7f && std::string_view("\"*+,./:;<=>?[\\]|").find(ch) == std::string_view::npos;
}

bool sameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

// A base of 1 to 8 characters DOS allows, then the extension in any case.
bool isRouteName(std::string_view name) {
  if (name.size() <= kRouteExtension.size()) return false;
  const std::string_view base = name.substr(0, name.size() - kRouteExtension.size());
  if (!sameLetters(name.substr(base.size()), kRouteExtension) || base.size() > 8) return false;
  return std::all_of(base.begin(), base.end(), validNameChar);
}

// The most characters of data a link may carry: base64 of the largest file
// that gzip could make of the largest route file, with room to spare.
size_t largestData(size_t largestRoute) { return ((largestRoute + 1024) * 4 + 2) / 3; }

const char* checkFault(int fault) {
  switch (fault) {
    case 1: return "it does not hold whole 28-byte records";
    case 2: return "its track has no end record where the runner looks for one";
    default: return "it does not hold the 37 car records after its track";
  }
}

// The words of a link's packed field (its layout or its run) when it
// cannot be unpacked.
struct PackedWords {
  const char* cut;
  std::string over;
  const char* damaged;
};

// A field of base64url text holding gzip of at most limit bytes: its bytes,
// or false with why.
bool unpackField(std::string_view text, size_t limit, const PackedWords& words, std::vector<uint8_t>& out,
                 std::string& why) {
  std::vector<uint8_t> packed;
  if (!fromBase64Url(text, packed)) {
    why = words.cut;
    return false;
  }
  switch (gunzipAtMost(packed, limit, out)) {
    case 0: return true;
    case 1: why = words.over; return false;
    case 3: why = "zlib (libz.so.1), which unpacks it, cannot be loaded"; return false;
    default: why = words.damaged; return false;
  }
}

}  // namespace

bool readRun(std::string_view text, std::string& run, std::string& why) {
  if (text.empty()) {
    why = "its run is empty";
    return false;
  }
  if (pageLength(text) > largestData(kLongestRun)) {
    why = "its run is longer than any run's link";
    return false;
  }
  std::vector<uint8_t> bytes;
  const PackedWords words{"its run has been cut or changed (it is not base64url)",
                          "its run unpacks to more than " + withThousands(kLongestRun) +
                              " bytes, more than any run a link carries",
                          "its run is damaged (it does not unpack, or its checksum is wrong)"};
  if (!unpackField(text, kLongestRun, words, bytes, why)) return false;
  run.assign(bytes.begin(), bytes.end());
  KeyScript script;
  std::string error;
  bool keysAndTicks = parseKeyScript(run, script, error);
  for (const ScriptItem& item : script) keysAndTicks = keysAndTicks && item.kind != ScriptItem::Kind::snap;
  // Only the characters a key script names keys with: printable ASCII and
  // line breaks.
  const auto foreign = [](char c) {
    const auto b = static_cast<uint8_t>(c);
    return b >= 0x7F || (b < 0x20 && c != '\n' && c != '\r');
  };
  if (!keysAndTicks || std::any_of(run.begin(), run.end(), foreign)) {
    why = "its run is not a key script of keys and ticks";
    return false;
  }
  return true;
}

std::string withThousands(size_t n) {
  std::string digits = std::to_string(n);
  for (size_t at = digits.size(); at > 3;) {
    at -= 3;
    digits.insert(at, ",");
  }
  return digits;
}

std::string linkFragment(std::string_view link) {
  // A browser drops a link's leading and trailing blanks and control
  // characters, and every tab and line break within it.
  while (!link.empty() && static_cast<uint8_t>(link.front()) <= 0x20) link.remove_prefix(1);
  while (!link.empty() && static_cast<uint8_t>(link.back()) <= 0x20) link.remove_suffix(1);
  const size_t hash = link.find('#');
  if (hash == std::string_view::npos) return {};
  std::string fragment;
  for (const char c : link.substr(hash + 1)) {
    const auto b = static_cast<uint8_t>(c);
    if (c == '\t' || c == '\n' || c == '\r') continue;
    if (b < 0x20 || b >= 0x7F || c == ' ' || c == '"' || c == '<' || c == '>' || c == '`') {
      static constexpr char kHex[] = "0123456789ABCDEF";
      fragment += '%';
      fragment += kHex[b >> 4];
      fragment += kHex[b & 15];
    } else {
      fragment += c;
    }
  }
  return fragment;
}

bool isShareFragment(std::string_view fragment) { return fragment.substr(0, 6) == "route="; }

bool fromBase64Url(std::string_view text, std::vector<uint8_t>& bytes) {
  bytes.clear();
  if (text.size() % 4 == 1) return false;
  uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    int value;
    if (c >= 'A' && c <= 'Z') value = c - 'A';
    else if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
    else if (c >= '0' && c <= '9') value = c - '0' + 52;
    else if (c == '-') value = 62;
    else if (c == '_') value = 63;
    else return false;
    bits = (bits << 6) | static_cast<uint32_t>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes.push_back(static_cast<uint8_t>(bits >> count));
      bits &= (1u << count) - 1;
    }
  }
  // Bits left over after the last whole byte are let go, as browsers do.
  return true;
}

// zlib, loaded the first time a link is unpacked: a run that opens no
// link loads no library for it (the programs load only the C library at
// start), and the package carries no copy of it.
struct Zlib {
  decltype(&inflateInit2_) init = nullptr;
  decltype(&inflate) step = nullptr;
  decltype(&inflateEnd) end = nullptr;
};

const Zlib* zlib() {
  static const Zlib loaded = [] {
    Zlib z;
    void* library = dlopen("libz.so.1", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return z;
    z.init = reinterpret_cast<decltype(&inflateInit2_)>(dlsym(library, "inflateInit2_"));
    z.step = reinterpret_cast<decltype(&inflate)>(dlsym(library, "inflate"));
    z.end = reinterpret_cast<decltype(&inflateEnd)>(dlsym(library, "inflateEnd"));
    if (z.init == nullptr || z.step == nullptr || z.end == nullptr) z = Zlib{};
    return z;
  }();
  return loaded.init != nullptr ? &loaded : nullptr;
}

int gunzipAtMost(const std::vector<uint8_t>& packed, size_t limit, std::vector<uint8_t>& out) {
  out.clear();
  const Zlib* zl = zlib();
  if (zl == nullptr) return 3;
  z_stream z{};
  if (zl->init(&z, 16 + MAX_WBITS, ZLIB_VERSION, static_cast<int>(sizeof(z_stream))) != Z_OK) return 2;
  z.next_in = const_cast<Bytef*>(packed.data());
  z.avail_in = static_cast<uInt>(packed.size());
  std::array<uint8_t, 16384> piece;
  int result = 2;
  for (;;) {
    z.next_out = piece.data();
    z.avail_out = static_cast<uInt>(piece.size());
    const int status = zl->step(&z, Z_NO_FLUSH);
    const size_t made = piece.size() - z.avail_out;
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) break;
    if (out.size() + made > limit) {
      result = 1;
      break;
    }
    out.insert(out.end(), piece.begin(), piece.begin() + static_cast<ptrdiff_t>(made));
    if (status == Z_STREAM_END) {
      // Anything after the one gzip member is damage too.
      if (z.avail_in == 0) result = 0;
      break;
    }
    if (made == 0 && (status == Z_BUF_ERROR || z.avail_in == 0)) break;  // cut short
  }
  zl->end(&z);
  if (result != 0) out.clear();
  return result;
}

bool readShareLink(std::string_view link, const RouteRules& rules, SharedRoute& route, std::string& why) {
  const std::string fragment = linkFragment(link);
  if (!isShareFragment(fragment)) {
    why = "it is not a share link (it has no #route=NAME.RR&data=...)";
    return false;
  }
  const size_t most = largestData(rules.largest);
  if (fragment.size() > most + largestData(kLongestRun) + 200) {
    why = "it is far longer than any layout's link";
    return false;
  }
  std::string name;
  std::string text;
  field(fragment, "route", name);
  const bool hasData = field(fragment, "data", text);
  if (!isRouteName(name)) {
    why = "it does not name a route file (1 to 8 characters DOS allows, then " + std::string(kRouteExtension) + ")";
    return false;
  }
  if (!hasData || text.empty()) {
    why = "it carries no layout";
    return false;
  }
  if (pageLength(text) > most) {
    why = "it is longer than any layout's link";
    return false;
  }
  std::vector<uint8_t> data;
  const PackedWords words{"it has been cut or changed (its data is not base64url)",
                          "it unpacks to more than " + withThousands(rules.largest) +
                              " bytes, more than any route file holds",
                          "its data is damaged (it does not unpack, or its checksum is wrong)"};
  if (!unpackField(text, rules.largest, words, data, why)) return false;
  if (const int fault = rules.check(data.data(), data.size()); fault != 0) {
    why = std::string("it is not a route file the runner reads: ") + checkFault(fault);
    return false;
  }
  std::string run;
  if (std::string text; field(fragment, "run", text) && !readRun(text, run, why)) return false;
  route.name = std::move(name);
  route.data = std::move(data);
  route.run = std::move(run);
  return true;
}

}  // namespace host
