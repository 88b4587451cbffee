/*
 * Translates SDL keyboard input into the PC's keys by two routes. Editing, cursor, keypad and
 * function keys are looked up by scancode, while printable characters come from text input. A
 * scancode without an entry gives nullopt, so a letter key is left to the text it brings and is
 * not typed twice.
 */
#include "platform/hosts/window_keys.h"

#include "platform/hosts/key_script.h"

namespace host {

namespace {

// Function key n (1 to 10): plain 59.., Shift 84.., Ctrl 94.., Alt 104..;
// Alt wins over Ctrl and Ctrl over Shift, as on the PC.
pc::Key functionKey(int n, Uint16 modifiers) {
  int base = 59;
  if ((modifiers & KMOD_ALT) != 0) {
    base = 104;
  } else if ((modifiers & KMOD_CTRL) != 0) {
    base = 94;
  } else if ((modifiers & KMOD_SHIFT) != 0) {
    base = 84;
  }
  // Shift+F3, for example, gives 84 + 3 - 1 = 86.
  return {0, static_cast<uint8_t>(base + n - 1)};
}

}  // namespace

// Lists the keypad keys that keyForScancode maps, and the two must stay in step: the window host
// uses this answer to drop the text such a key also brings. Keypad multiply and divide are in
// neither, so they arrive as text.
bool keypadScancode(SDL_Scancode scancode) {
  switch (scancode) {
    case SDL_SCANCODE_KP_1: case SDL_SCANCODE_KP_2: case SDL_SCANCODE_KP_3:
    case SDL_SCANCODE_KP_4: case SDL_SCANCODE_KP_5: case SDL_SCANCODE_KP_6:
    case SDL_SCANCODE_KP_7: case SDL_SCANCODE_KP_8: case SDL_SCANCODE_KP_9:
    case SDL_SCANCODE_KP_0: case SDL_SCANCODE_KP_PERIOD: case SDL_SCANCODE_KP_MINUS:
    case SDL_SCANCODE_KP_PLUS: case SDL_SCANCODE_KP_ENTER:
      return true;
    default:
      return false;
  }
}

bool fullScreenToggle(SDL_Scancode scancode, Uint16 modifiers) {
  return (scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER) &&
         (modifiers & KMOD_ALT) != 0;
}

std::optional<pc::Key> keyForScancode(SDL_Scancode scancode, Uint16 modifiers) {
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10) {
    return functionKey(scancode - SDL_SCANCODE_F1 + 1, modifiers);
  }
  // The modifiers play no part from here on: Shift+Tab gives the same key as Tab.
  switch (scancode) {
    case SDL_SCANCODE_ESCAPE: return pc::Key{27, 1};
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return pc::Key{13, 28};
    case SDL_SCANCODE_BACKSPACE: return pc::Key{8, 14};
    case SDL_SCANCODE_TAB: return pc::Key{9, 15};
    // The cursor block and the keypad give the same codes, the keypad's
    // whatever the state of NumLock.
    case SDL_SCANCODE_HOME:
    case SDL_SCANCODE_KP_7: return pc::Key{0, 71};
    case SDL_SCANCODE_UP:
    case SDL_SCANCODE_KP_8: return pc::Key{0, 72};
    case SDL_SCANCODE_PAGEUP:
    case SDL_SCANCODE_KP_9: return pc::Key{0, 73};
    case SDL_SCANCODE_KP_MINUS: return pc::Key{0, 74};
    case SDL_SCANCODE_LEFT:
    case SDL_SCANCODE_KP_4: return pc::Key{0, 75};
    case SDL_SCANCODE_KP_5: return pc::Key{0, 76};
    case SDL_SCANCODE_RIGHT:
    case SDL_SCANCODE_KP_6: return pc::Key{0, 77};
    case SDL_SCANCODE_KP_PLUS: return pc::Key{0, 78};
    case SDL_SCANCODE_END:
    case SDL_SCANCODE_KP_1: return pc::Key{0, 79};
    case SDL_SCANCODE_DOWN:
    case SDL_SCANCODE_KP_2: return pc::Key{0, 80};
    case SDL_SCANCODE_PAGEDOWN:
    case SDL_SCANCODE_KP_3: return pc::Key{0, 81};
    case SDL_SCANCODE_INSERT:
    case SDL_SCANCODE_KP_0: return pc::Key{0, 82};
    case SDL_SCANCODE_DELETE:
    case SDL_SCANCODE_KP_PERIOD: return pc::Key{0, 83};
    default: return std::nullopt;
  }
}

// Writes the keys in text order and returns how many, at most capacity; text beyond that is
// dropped. The two bytes of an accented letter are both above 126, so such a letter followed by
// "a" gives one key.
int keysForText(std::string_view utf8, pc::Key* keys, int capacity) {
  int count = 0;
  for (const char c : utf8) {
    const auto ch = static_cast<uint8_t>(c);
    if (ch < 32 || ch > 126) continue;  // control codes and every byte of a non-ASCII character
    if (count == capacity) break;
    keys[count++] = keyForCharacter(ch);
  }
  return count;
}

}  // namespace host
