/*
 * Runs the machine's keyboard buffer, line input, tick and program exit on top of a Host. Whenever
 * the program must wait, the loops here call the host's wait, which is handed this object and can
 * push keys or fire ticks before the condition is tested again. An exit travels as an exception,
 * so it can leave from inside such a wait.
 */
#include "platform/pc.h"

#include <string>

namespace pc {

Pc::Pc(Host& host, DriveMap drives) : host_(host), screen_(&host), files_(std::move(drives)) {}

bool Pc::pushKey(Key key) {
  if (keyCount_ == kKeyBufferSize) return false;
  // The buffer is a ring of 15: with head 13 and 4 keys held, the new key goes to slot (13 + 4) %
  // 15 = 2.
  keys_[(keyHead_ + keyCount_) % kKeyBufferSize] = key;
  ++keyCount_;
  return true;
}

Key Pc::waitKey() {
  while (keyCount_ == 0) host_.wait(*this, WaitFor::key);
  const Key key = keys_[keyHead_];
  keyHead_ = (keyHead_ + 1) % kKeyBufferSize;
  --keyCount_;
  return key;
}

int Pc::readLine(char* text, int capacity) {
  // Cleared however the line ends, by Enter or by the program's exit.
  struct LineInput {
    bool& flag;
    explicit LineInput(bool& f) : flag(f) { flag = true; }
    ~LineInput() { flag = false; }
  } lineInput(readingLine_);
  int count = 0;
  for (;;) {
    const Key key = waitKey();
    if (key.ch == '\r') return count;
    if (key.ch == '\b') {
      if (count > 0) {
        --count;
        int row = screen_.cursorRow();
        int column = screen_.cursorColumn();
        if (column > 0) {
          --column;
        } else if (row > 0) {
          // The echo wraps at the right edge, so Backspace in column 0 goes back to the end of the
          // row above.
          --row;
          column = kTextColumns - 1;
        }
        screen_.setCursor(row, column);
        screen_.writeCharAtCursor(' ', kNormal);
      }
      continue;
    }
    if (key.ch == 0 || (key.ch < 32 && key.ch != '\t')) continue;
    // A capacity of 10 takes 9 characters; Enter and Backspace still work when full.
    if (count >= capacity - 1) {
      beep(800, 1);
      continue;
    }
    text[count++] = static_cast<char>(key.ch);
    screen_.putChar(key.ch);
  }
}

void Pc::beep(int frequencyHz, int ticks) {
  host_.logEvent("beep " + std::to_string(frequencyHz) + " " + std::to_string(ticks));
  host_.beep(frequencyHz, ticks);
}

void Pc::hookTick(TickHandler handler, void* context) {
  tickHandler_ = handler;
  tickContext_ = context;
  host_.logEvent(handler != nullptr ? "tick hooked" : "tick unhooked");
}

void Pc::waitForFlag(const volatile uint8_t& flag) {
  while (flag == 0) host_.wait(*this, WaitFor::tick);
}

void Pc::fireTick() {
  ++ticks_;
  // A held tick is counted, but its handler call is dropped and not made up later.
  if (tickHandler_ != nullptr && !ticksHeld_) tickHandler_(tickContext_);
}

void Pc::exit(int status) {
  files_.closeAll();
  host_.logEvent("exit " + std::to_string(status));
  throw ProgramExit{status};
}

void Pc::fail(FileError error) {
  const char* message = errorMessage(error);
  screen_.print(message);
  screen_.newLine();
  // Must be set before exit, which does not return.
  exitMessage_ = message;
  exit(kExitFileFailure);
}

}  // namespace pc
