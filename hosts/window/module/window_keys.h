// The window's keyboard: SDL key events become the PC's keys (character
// code and scan code). Keys that have no character, and the keys whose
// codes must not depend on the keyboard's layout or on NumLock, are read by
// their physical position; every other character comes from text input, so
// a name takes what the user's keyboard types (the program's side gives a
// typed character the key that types it on the PC).
#pragma once

#include <SDL_keyboard.h>
#include <SDL_scancode.h>

#include <optional>
#include <string_view>

#include "hosts/window/window_module.h"
#include "platform/keyboard.h"

namespace host {

// The PC key for a key pressed at this physical position with these
// modifiers (SDL keymod bits), or nothing when the key is left to text
// input (letters, digits of the main row, punctuation, the space bar) or
// has no PC key.
std::optional<pc::Key> keyForScancode(SDL_Scancode scancode, Uint16 modifiers);

// True for the numeric keypad's keys: their text (a digit with NumLock on)
// is never typed as well, since they always give their cursor codes.
bool keypadScancode(SDL_Scancode scancode);

// The window's own keys, which no PC key is: F11 pauses time or lets it
// go on (as does Pause), Shift+F11 lets one tick pass while paused,
// Ctrl+F11 runs time at the next speed (1, 2, 4, 8 times, then 1 again),
// Ctrl+F12 shows the next monitor, Ctrl+Shift+F12 switches between smooth
// and sharp pixels, Shift+F12 (or Print Screen) saves the picture. The
// command (TraxelWindowCommand), or 0 for any other key (F12 alone, which
// reads the screen's words again, is a key the host takes).
int commandForScancode(SDL_Scancode scancode, Uint16 modifiers);

// True for Alt+Enter, which toggles full screen and is no PC key.
bool fullScreenToggle(SDL_Scancode scancode, Uint16 modifiers);

// Puts the characters of a piece of text input (UTF-8) that a PC key types
// in characters, at most capacity of them; characters outside printable
// ASCII have no PC key and are skipped. Returns the count.
int charactersOfText(std::string_view utf8, uint8_t* characters, int capacity);

}  // namespace host
