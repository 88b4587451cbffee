// Key scripts: every character is one key press, except line breaks (ignored),
// <NAME> tokens for special keys and commands, and <lt> for '<'.
//
// A script is held compactly, in about one byte a key press whatever the
// tokens that wrote it and never more bytes than the script's own text, and
// it is parsed as it is read, piece by piece, in time in proportion to its
// length: a script of any size costs no more than its text to hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/pc.h"

namespace host {

struct ScriptItem {
  enum class Kind { key, tick, snap };
  Kind kind = Kind::key;
  pc::Key key;
  uint32_t ticks = 0;  // tick: N ticks must pass
  std::string name;    // snap: the snapshot's path without extension
};

// The items of a key script, in order. They are held in one block of
// memory taken with realloc, so that running out of memory is a result the
// reader checks (push_back gives false), never an exception or an abort.
class KeyScript {
 public:
  // Reads the items one after the other.
  class const_iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = ScriptItem;
    using difference_type = std::ptrdiff_t;
    using pointer = const ScriptItem*;
    using reference = const ScriptItem&;

    const_iterator() = default;
    reference operator*() const { return item_; }
    pointer operator->() const { return &item_; }
    const_iterator& operator++();
    bool operator==(const const_iterator& other) const { return at_ == other.at_; }

   private:
    friend class KeyScript;
    const_iterator(const KeyScript* script, size_t at);
    const KeyScript* script_ = nullptr;
    size_t at_ = 0;    // where the current item is stored
    size_t next_ = 0;  // where the one after it is stored
    ScriptItem item_;
  };

  KeyScript() = default;
  ~KeyScript();
  // A copy throws std::bad_alloc when it cannot be held.
  KeyScript(const KeyScript& other);
  KeyScript& operator=(const KeyScript& other);
  KeyScript(KeyScript&& other) noexcept;
  KeyScript& operator=(KeyScript&& other) noexcept;

  // Adds an item at the end; false when there is no memory to hold it.
  bool push_back(const ScriptItem& item);
  // Adds one key press for each character, the key that types it; false
  // when there is no memory to hold them (or a '<' is among them, which a
  // script writes <lt>).
  bool appendCharacters(std::string_view characters);
  // Room for the items of a script text of this many bytes (they never
  // take more); false when there is no memory for it.
  bool reserve(size_t textBytes);
  // The most bytes the items may take; more is as if there were no memory.
  void limitHeldBytes(size_t bytes) { limit_ = bytes; }
  void clear();

  size_t size() const { return items_; }
  bool empty() const { return items_ == 0; }
  // The bytes the items take.
  size_t heldBytes() const { return size_; }

  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size_); }

 private:
  bool append(const void* bytes, size_t count);
  // Decodes the item stored at `at`; where the next one is stored.
  size_t decode(size_t at, ScriptItem& item) const;

  char* bytes_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
  size_t items_ = 0;
  size_t limit_ = SIZE_MAX;
};

// The longest snapshot name: NAME.pbm must still be a path the host can open.
inline constexpr size_t kLongestSnapshotName = 4000;

// True for a snapshot name that stays inside the working directory: a
// relative path without a ".." part, naming a file (not ending in '/').
bool snapshotNameStaysInside(std::string_view name);

// Parses a key script as it is read, piece by piece; a token may be split
// between two pieces. Faults are one-line messages naming the line and
// column ("line 3, column 7: unknown token <Foo>").
class KeyScriptParser {
 public:
  explicit KeyScriptParser(KeyScript& script) : script_(script) {}

  // The next piece of the text; false on a fault (see error()), or when
  // there is no memory to hold the items (outOfMemory()).
  bool feed(std::string_view piece);
  // The text has ended; false when it ended inside a token.
  bool finish();
  const std::string& error() const { return error_; }
  bool outOfMemory() const { return outOfMemory_; }

 private:
  bool fault(const std::string& what);
  bool noRoom();
  bool add(const ScriptItem& item);
  bool endToken();

  KeyScript& script_;
  bool inToken_ = false;
  std::string token_;        // the token's text so far, without '<'
  size_t tokenLength_ = 0;   // its whole length, which may be more than is kept
  uint64_t line_ = 1;
  uint64_t column_ = 1;
  uint64_t tokenLine_ = 0;
  uint64_t tokenColumn_ = 0;
  std::string error_;
  bool outOfMemory_ = false;
};

// Parses a whole key script. On a fault returns false and sets error to a one-line
// message naming the line and column ("line 3, column 7: unknown token <Foo>"),
// or saying that the script is too large to hold.
bool parseKeyScript(std::string_view text, KeyScript& script, std::string& error);

}  // namespace host
