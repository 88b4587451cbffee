/*
 * Turns the text of a key script into packed bytes and reads them back as items. The parser's feed
 * stores runs of plain characters directly and gathers a token, if need be across several pieces,
 * until its '>' lets endToken turn it into an item. push_back and decode are the two halves of one
 * byte format, so a change to either needs the same change in the other. Iterators call decode as
 * they advance. The first fault or failed allocation leaves an error text, after which feed and
 * finish only return false.
 */
#include "hosts/core/key_script.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "hosts/core/shown_text.h"

namespace host {

namespace {

// How the items are stored. A plain character is its own byte; '<' never
// stands for itself (a script writes it <lt>), so it starts every other
// item, followed by one of these tags.
constexpr char kEscape = '<';
constexpr char kTagExtendedKey = 'x';  // the scan code of a key without a character
constexpr char kTagKey = 'k';          // character code and scan code
constexpr char kTagTick = 't';         // N in four bytes, lowest first
constexpr char kTagSnap = 's';         // the name's length, 7 bits a byte, then the name

constexpr std::string_view kTick = "tick ";
constexpr std::string_view kSnap = "snap ";
// The longest token kept: a snapshot command with the longest name. A
// longer one is a fault, found when it closes, without holding more of it.
constexpr size_t kLongestToken = kSnap.size() + kLongestSnapshotName;

// from_chars takes no sign or leading space for an unsigned number and reports a value past 32
// bits as an error. The end check refuses trailing text, so "12x" fails although 12 was read.
bool wholeNumber(std::string_view text, uint32_t& out) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

// ---- KeyScript -------------------------------------------------------------

KeyScript::~KeyScript() { std::free(bytes_); }

KeyScript::KeyScript(const KeyScript& other) { *this = other; }

// The items are cleared first and items_ is set last, so a copy that throws leaves an empty
// script, not a count without its bytes.
KeyScript& KeyScript::operator=(const KeyScript& other) {
  if (this == &other) return *this;
  clear();
  limit_ = other.limit_;
  if (!reserve(other.size_) || !append(other.bytes_, other.size_)) throw std::bad_alloc();
  items_ = other.items_;
  return *this;
}

KeyScript::KeyScript(KeyScript&& other) noexcept { *this = std::move(other); }

KeyScript& KeyScript::operator=(KeyScript&& other) noexcept {
  if (this == &other) return *this;
  std::free(bytes_);
  bytes_ = std::exchange(other.bytes_, nullptr);
  size_ = std::exchange(other.size_, 0);
  capacity_ = std::exchange(other.capacity_, 0);
  items_ = std::exchange(other.items_, 0);
  // The source is left as a new script would be, empty and without a limit, so it can be filled
  // again.
  limit_ = std::exchange(other.limit_, SIZE_MAX);
  return *this;
}

bool KeyScript::reserve(size_t textBytes) {
  if (textBytes <= capacity_) return true;
  if (textBytes > limit_) return false;
  // The result is kept apart from bytes_ because a failed realloc leaves the old block allocated;
  // the items already held stay readable.
  void* grown = std::realloc(bytes_, textBytes);
  if (grown == nullptr) return false;
  bytes_ = static_cast<char*>(grown);
  capacity_ = textBytes;
  return true;
}

bool KeyScript::append(const void* bytes, size_t count) {
  // Leaves before memcpy, which must not be given the null pointers of an empty script.
  if (count == 0) return true;
  if (count > capacity_ - size_) {
    // Doubling, so that a script held as it comes costs time in
    // proportion to its length.
    const size_t need = size_ + count;
    // The sum wraps round when it passes the largest size_t.
    if (need < size_) return false;
    size_t grown = std::max<size_t>(capacity_ + capacity_ / 2, 4096);
    if (grown < need) grown = need;
    // Growth stops at the limit while the bytes still fit under it: with 4096 bytes full and a
    // limit of 5000, one more byte asks for 5000, not 6144. A need above the limit is passed on
    // for reserve to refuse.
    if (grown > limit_) grown = std::max(need, limit_);
    if (!reserve(grown)) return false;
  }
  std::memcpy(bytes_ + size_, bytes, count);
  size_ += count;
  return true;
}

bool KeyScript::push_back(const ScriptItem& item) {
  unsigned char head[16];
  size_t length = 0;
  switch (item.kind) {
    case ScriptItem::Kind::key: {
      const pc::Key key = item.key;
      // One byte is enough only when decode, which has just the character to go by, would get the
      // same key back. Any other scan code has to be stored too, and so does the '<' key, which
      // takes four bytes.
      if (key.ch != static_cast<uint8_t>(kEscape) && pc::keyForCharacter(key.ch) == key) {
        head[length++] = key.ch;
      } else if (key.ch == 0) {
        head[length++] = kEscape;
        head[length++] = kTagExtendedKey;
        head[length++] = key.scan;
      } else {
        head[length++] = kEscape;
        head[length++] = kTagKey;
        head[length++] = key.ch;
        head[length++] = key.scan;
      }
      break;
    }
    case ScriptItem::Kind::tick:
      head[length++] = kEscape;
      head[length++] = kTagTick;
      for (int shift = 0; shift < 32; shift += 8) head[length++] = static_cast<unsigned char>(item.ticks >> shift);
      break;
    case ScriptItem::Kind::snap: {
      head[length++] = kEscape;
      head[length++] = kTagSnap;
      size_t nameLength = item.name.size();
      do {
        // Low bits go first, and the top bit says that another byte follows: a length of 300 is
        // stored as 0xAC, 0x02.
        const auto low = static_cast<unsigned char>(nameLength & 0x7F);
        nameLength >>= 7;
        head[length++] = static_cast<unsigned char>(low | (nameLength != 0 ? 0x80 : 0));
      } while (nameLength != 0);
      break;
    }
  }
  const size_t before = size_;
  if (!append(head, length) || !append(item.name.data(), item.kind == ScriptItem::Kind::snap ? item.name.size() : 0)) {
    // The head may have gone in before the name failed; dropping it keeps decode from meeting half
    // an item.
    size_ = before;
    return false;
  }
  ++items_;
  return true;
}

bool KeyScript::appendCharacters(std::string_view characters) {
  // A bare '<' in the store would be read back as the start of a tagged item.
  if (characters.find(kEscape) != std::string_view::npos) return false;
  if (!append(characters.data(), characters.size())) return false;
  items_ += characters.size();
  return true;
}

// The block and its capacity are kept for the next items.
void KeyScript::clear() {
  size_ = 0;
  items_ = 0;
}

// The offset must be the start of a stored item. Nothing is checked against size_, as push_back
// only leaves whole items behind.
size_t KeyScript::decode(size_t at, ScriptItem& item) const {
  item.kind = ScriptItem::Kind::key;
  // Iterators pass the same item again and again, and the tick bytes are or-ed in, so old values
  // must go first.
  item.ticks = 0;
  item.name.clear();
  const auto byteAt = [this](size_t i) { return static_cast<uint8_t>(bytes_[i]); };
  const uint8_t first = byteAt(at);
  if (first != static_cast<uint8_t>(kEscape)) {
    item.key = pc::keyForCharacter(first);
    return at + 1;
  }
  switch (bytes_[at + 1]) {
    case kTagExtendedKey:
      item.key = {0, byteAt(at + 2)};
      return at + 3;
    case kTagKey:
      item.key = {byteAt(at + 2), byteAt(at + 3)};
      return at + 4;
    case kTagTick:
      item.kind = ScriptItem::Kind::tick;
      item.key = {};
      for (int i = 0; i < 4; ++i) item.ticks |= static_cast<uint32_t>(byteAt(at + 2 + i)) << (8 * i);
      return at + 6;
    default: {
      item.kind = ScriptItem::Kind::snap;
      item.key = {};
      size_t length = 0;
      size_t p = at + 2;
      for (int shift = 0;; shift += 7) {
        const uint8_t b = byteAt(p++);
        length |= static_cast<size_t>(b & 0x7F) << shift;
        if ((b & 0x80) == 0) break;
      }
      item.name.assign(bytes_ + p, length);
      return p + length;
    }
  }
}

KeyScript::const_iterator::const_iterator(const KeyScript* script, size_t at) : script_(script), at_(at) {
  // At the end there is nothing to decode, which is also how end() is made.
  next_ = at_ < script_->size_ ? script_->decode(at_, item_) : at_;
}

KeyScript::const_iterator& KeyScript::const_iterator::operator++() {
  at_ = next_;
  if (at_ < script_->size_) next_ = script_->decode(at_, item_);
  return *this;
}

// ---- Parsing ---------------------------------------------------------------

bool snapshotNameStaysInside(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.back() == '/') return false;
  if (name.find('\0') != std::string_view::npos) return false;  // it would cut the path short
  // Whole parts between slashes are compared, so "a/../b" is refused while "a..b" passes.
  for (size_t start = 0; start <= name.size();) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

// Gives the place of the token's '<', not of the character that showed the fault. Returns false so
// that callers can return it directly.
bool KeyScriptParser::fault(const std::string& what) {
  error_ = "line " + std::to_string(tokenLine_) + ", column " + std::to_string(tokenColumn_) + ": " + what;
  return false;
}

bool KeyScriptParser::noRoom() {
  outOfMemory_ = true;
  error_ = "too large to hold in memory";
  return false;
}

bool KeyScriptParser::add(const ScriptItem& item) { return script_.push_back(item) || noRoom(); }

bool KeyScriptParser::endToken() {
  inToken_ = false;
  // Checked before the text is used, since token_ holds only the beginning of an overlong token.
  if (tokenLength_ > kLongestToken) {
    return fault("token longer than " + std::to_string(kLongestToken) + " characters");
  }
  const std::string_view token = token_;
  ScriptItem item;
  if (pc::keyNamed(token, item.key)) return add(item);
  if (token.substr(0, kTick.size()) == kTick) {
    uint32_t n = 0;
    if (!wholeNumber(token.substr(kTick.size()), n) || n < 1 || n > 1000000) {
      return fault("<tick N> needs N from 1 to 1000000 in <" + shownText(token_) + ">");
    }
    item.kind = ScriptItem::Kind::tick;
    item.ticks = n;
    return add(item);
  }
  if (token.substr(0, kSnap.size()) == kSnap) {
    const std::string_view name = token.substr(kSnap.size());
    if (name.empty()) return fault("<snap NAME> needs a name");
    if (!snapshotNameStaysInside(name)) {
      return fault("<snap NAME> needs a relative path that stays inside the working directory in <" +
                   shownText(token_) + ">");
    }
    // A file name with control characters would reach a terminal whenever
    // anyone lists the folder.
    if (hasControlCharacter(name)) {
      return fault("<snap NAME> needs a name without control characters in <" + shownText(token_) + ">");
    }
    item.kind = ScriptItem::Kind::snap;
    item.name = std::string(name);
    return add(item);
  }
  return fault("unknown token <" + shownText(token_) + ">");
}

bool KeyScriptParser::feed(std::string_view piece) {
  if (!error_.empty()) return false;
  for (size_t i = 0; i < piece.size();) {
    if (inToken_) {
      // Up to the token's '>' or the end of the line, whichever comes first.
      size_t end = i;
      while (end < piece.size() && piece[end] != '>' && piece[end] != '\n' && piece[end] != '\r') ++end;
      // Keeps at most one character more than the longest token, while tokenLength_ goes on
      // counting the rest.
      const size_t room = kLongestToken + 1 - std::min(token_.size(), kLongestToken + 1);
      token_.append(piece.substr(i, std::min(end - i, room)));
      tokenLength_ += end - i;
      column_ += end - i;
      i = end;
      // The piece ended inside the token; the members carry it over to the next call.
      if (i == piece.size()) break;
      if (piece[i] != '>') return fault("'<' without its '>'");
      ++column_;
      ++i;
      if (!endToken()) return false;
      continue;
    }
    // A run of plain characters, each one key as typed, goes in at once.
    size_t plain = i;
    while (plain < piece.size() && piece[plain] != '<' && piece[plain] != '\n' && piece[plain] != '\r') ++plain;
    if (plain > i) {
      // The run holds no '<', so only a lack of memory can make this fail.
      if (!script_.appendCharacters(piece.substr(i, plain - i))) return noRoom();
      column_ += plain - i;
      i = plain;
      continue;
    }
    const char c = piece[i++];
    if (c == '\n') {
      ++line_;
      column_ = 1;
    } else if (c == '\r') {
      // ignored, as the line break it belongs to
    } else if (c == '<') {
      inToken_ = true;
      token_.clear();
      tokenLength_ = 0;
      tokenLine_ = line_;
      // In "ab<Foo>" the token's column is 3, and counting goes on from 4.
      tokenColumn_ = column_++;
    }
  }
  return true;
}

bool KeyScriptParser::finish() {
  if (!error_.empty()) return false;
  if (inToken_) return fault("'<' without its '>'");
  return true;
}

// After a fault the script still holds the items read before it; error is written only on failure.
bool parseKeyScript(std::string_view text, KeyScript& script, std::string& error) {
  script.clear();
  script.reserve(text.size());  // when it cannot, the items are held as they come
  KeyScriptParser parser(script);
  if (parser.feed(text) && parser.finish()) return true;
  error = parser.error();
  return false;
}

}  // namespace host
