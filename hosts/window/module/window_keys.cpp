/*
 * Sorts SDL key presses into window commands, the full-screen chord and PC keys, and reduces text
 * input to printable ASCII. The functions share no state and do not consult one another, so their
 * answers overlap: Enter gives a PC key in keyForScancode even with Alt held, and F12 gives one
 * whatever the modifiers. A caller has to ask fullScreenToggle and commandForScancode first, or
 * those chords would also count as keys.
 */
#include "hosts/window/module/window_keys.h"

namespace host {

namespace {

// Function key n (1 to 10) with the shift keys held.
pc::Key functionKey(int n, Uint16 modifiers) {
  pc::Shift shift = pc::Shift::none;
  // A key carries one shift state, so the order of the tests ranks them: Alt over Ctrl over Shift.
  // Ctrl+Shift+F3 becomes function key 3 with ctrl.
  if ((modifiers & KMOD_ALT) != 0) {
    shift = pc::Shift::alt;
  } else if ((modifiers & KMOD_CTRL) != 0) {
    shift = pc::Shift::ctrl;
  } else if ((modifiers & KMOD_SHIFT) != 0) {
    shift = pc::Shift::shift;
  }
  return pc::functionKey(n, shift);
}

}  // namespace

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

int commandForScancode(SDL_Scancode scancode, Uint16 modifiers) {
  const bool shift = (modifiers & KMOD_SHIFT) != 0;
  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  const bool alt = (modifiers & KMOD_ALT) != 0;
  switch (scancode) {
    case SDL_SCANCODE_PAUSE: return TRAXEL_WINDOW_PAUSE;
    case SDL_SCANCODE_PRINTSCREEN: return TRAXEL_WINDOW_SAVE_PICTURE;
    // F11 is time's: pause, a tick, faster.
    case SDL_SCANCODE_F11:
      // Alt is tested first, so Alt with Ctrl or Shift gives no command either.
      if (alt) return 0;
      if (ctrl) return TRAXEL_WINDOW_FASTER;
      return shift ? TRAXEL_WINDOW_STEP : TRAXEL_WINDOW_PAUSE;
    // F12 is the picture's; F12 alone reads the screen's words again, a key
    // the host takes (keyForScancode).
    case SDL_SCANCODE_F12:
      if (alt) return 0;
      // Ctrl has to be tested before Shift alone, or Ctrl+Shift would save the picture instead of
      // switching the pixels.
      if (ctrl) return shift ? TRAXEL_WINDOW_PIXELS : TRAXEL_WINDOW_MONITOR;
      return shift ? TRAXEL_WINDOW_SAVE_PICTURE : 0;
    default: return 0;
  }
}

bool fullScreenToggle(SDL_Scancode scancode, Uint16 modifiers) {
  return (scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER) &&
         (modifiers & KMOD_ALT) != 0;
}

std::optional<pc::Key> keyForScancode(SDL_Scancode scancode, Uint16 modifiers) {
  // SDL numbers F1 to F10 consecutively, so the difference gives the key's number: F3 is 2 past F1
  // and becomes 3. F11 and F12 lie outside the range and go on to the switch.
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10) {
    return functionKey(scancode - SDL_SCANCODE_F1 + 1, modifiers);
  }
  switch (scancode) {
    case SDL_SCANCODE_F12: return pc::Key{0, pc::scan::f12};  // the host's own: never typed into the PC
    case SDL_SCANCODE_ESCAPE: return pc::kEsc;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return pc::kEnter;
    case SDL_SCANCODE_BACKSPACE: return pc::kBackspace;
    case SDL_SCANCODE_TAB: return pc::kTab;
    // The cursor block and the keypad give the same codes, the keypad's
    // whatever the state of NumLock.
    case SDL_SCANCODE_HOME:
    case SDL_SCANCODE_KP_7: return pc::Key{0, pc::scan::kp7};
    case SDL_SCANCODE_UP:
    case SDL_SCANCODE_KP_8: return pc::Key{0, pc::scan::kp8};
    case SDL_SCANCODE_PAGEUP:
    case SDL_SCANCODE_KP_9: return pc::Key{0, pc::scan::kp9};
    case SDL_SCANCODE_KP_MINUS: return pc::Key{0, pc::scan::kpMinus};
    case SDL_SCANCODE_LEFT:
    case SDL_SCANCODE_KP_4: return pc::Key{0, pc::scan::kp4};
    case SDL_SCANCODE_KP_5: return pc::Key{0, pc::scan::kp5};
    case SDL_SCANCODE_RIGHT:
    case SDL_SCANCODE_KP_6: return pc::Key{0, pc::scan::kp6};
    case SDL_SCANCODE_KP_PLUS: return pc::Key{0, pc::scan::kpPlus};
    case SDL_SCANCODE_END:
    case SDL_SCANCODE_KP_1: return pc::Key{0, pc::scan::kp1};
    case SDL_SCANCODE_DOWN:
    case SDL_SCANCODE_KP_2: return pc::Key{0, pc::scan::kp2};
    case SDL_SCANCODE_PAGEDOWN:
    case SDL_SCANCODE_KP_3: return pc::Key{0, pc::scan::kp3};
    case SDL_SCANCODE_INSERT:
    case SDL_SCANCODE_KP_0: return pc::Key{0, pc::scan::kp0};
    case SDL_SCANCODE_DELETE:
    case SDL_SCANCODE_KP_PERIOD: return pc::Key{0, pc::scan::kpPeriod};
    default: return std::nullopt;
  }
}

int charactersOfText(std::string_view utf8, uint8_t* characters, int capacity) {
  int count = 0;
  for (const char c : utf8) {
    const auto ch = static_cast<uint8_t>(c);
    // UTF-8 builds a non-ASCII character from bytes of 128 and up, so 0xC3 0xA9 is dropped as a
    // whole and leaves no stray character behind. The upper limit also drops DEL (127).
    if (ch < 32 || ch > 126) continue;  // control codes and every byte of a non-ASCII character
    // Tested after the filter, so skipped bytes use up no room. Text beyond the capacity is
    // dropped without notice.
    if (count == capacity) break;
    characters[count++] = ch;
  }
  return count;
}

}  // namespace host
