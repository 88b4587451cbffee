// DOS file names, as pure functions: what a name may hold, its parts, how
// names compare without regard to ASCII case, a search pattern, and the
// catalogue's order. Nothing here touches the host's files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

// A DOS file name split into its parts; base and extension as typed.
struct DosName {
  int drive = 0;  // 0 current, 1 to 4 A to D
  std::string base;
  std::string extension;
};

// Parses "[X:]BASE[.EXT]". Refuses (false) a drive other than A to D, an
// empty or over-long base, an extension over 3 characters, a second dot,
// and any character DOS forbids in a file name.
bool parseDosName(std::string_view text, DosName& out);
// True for a character that may stand in a DOS file name.
bool validNameChar(uint8_t ch);
// A base (at most 8 characters, not empty) or an extension (at most 3,
// may be empty) of valid characters only.
bool validBase(std::string_view base);
bool validExtension(std::string_view extension);

// The same name without regard to ASCII case.
bool sameIgnoringCase(std::string_view a, std::string_view b);

// A directory entry's name split into a DOS base and extension; false when
// it is no valid DOS name.
bool splitEntryName(const std::string& name, std::string& base, std::string& extension);

// A name field (base or extension) against the same field of an
// 11-character search pattern (8 name, 3 extension, '?' for any character),
// without regard to case.
bool fitsPattern(const std::string& field, const char* pattern, int width);

// The catalogue's order: by name without regard to case, then as stored,
// then by extension as stored.
bool catalogueBefore(const std::string& baseA, const std::string& extensionA, const std::string& baseB,
                     const std::string& extensionB);

// A blank-padded field (a runner's 8-character name) without its blanks.
std::string trimBlanks(const char* text, int length);

}  // namespace pc
