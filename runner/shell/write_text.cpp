/*
 * Writes text by stepping the screen's own cursor, which ends one column past the last character;
 * empty text only places it.
 */
#include "runner/shell/write_text.h"

namespace runner {

void writeText(pc::Pc& pc, int row, int column, std::string_view text, uint8_t attribute) {
  pc::Screen& screen = pc.screen();
  screen.setCursor(row, column);
  for (const char ch : text) {
    screen.writeCharAtCursor(static_cast<uint8_t>(ch), attribute);
    screen.setCursor(screen.cursorRow(), screen.cursorColumn() + 1);
  }
}

}  // namespace runner
