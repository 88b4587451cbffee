// Text that came from outside (an option, a path, a key script's token, a
// name) as a message shows it on a terminal: control characters (and the
// bytes of anything that is not UTF-8, and the 8-bit controls U+0080 to
// U+009F) written as \xNN, so that no escape sequence in it reaches the
// terminal, and a long value shortened to its start and an ellipsis.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace host {

// The longest a value is shown, in bytes, before it is shortened.
inline constexpr size_t kLongestShownText = 120;

std::string shownText(std::string_view text, size_t longest = kLongestShownText);

// True when the text has a control character (below 32, or 127).
bool hasControlCharacter(std::string_view text);

}  // namespace host
