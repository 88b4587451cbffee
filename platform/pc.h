// The PC both programs run on: the colour graphics adapter's screen, the
// keyboard buffer, the timer tick, the speaker, the files and program exit.
// The programs' logic reaches the machine only through this class; a Host
// (headless, window, web) presents it and makes time pass while it waits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/event_log.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

namespace pc {

inline constexpr int kKeyBufferSize = 15;

// How a program ends, as its process's exit status.
enum ExitStatus : int {
  kExitNormal = 0,        // as the program means to end (Q, Esc in the sketch, a route written)
  kExitFileFailure = 1,   // the builder ended on a failure of the file services
  kExitHostFault = 2,     // a fault of the host options, the key script or the host itself
  kExitScriptEnded = 3,   // the key script ended while the program still waited
};
// A program ended by a signal ends with 128 + the signal's number.
inline constexpr int kExitBySignal = 128;

// Thrown by Pc::exit and caught by runProgram (platform/program.h) alone:
// the program has ended with this exit status. The programs' logic never
// catches it.
struct ProgramExit {
  int status;
};

// Why the program is waiting, passed to the host at a wait point.
enum class WaitFor { key, tick };

class Pc;

// The presenter of the PC. At a wait point the PC calls wait() again and
// again until what it waits for has come; each call may move keys into the
// buffer (Pc::pushKey) and let one timer tick pass (Pc::fireTick). A host
// that has nothing more to give ends the program with Pc::exit.
class Host : public EventLog {
 public:
  virtual ~Host() = default;
  virtual void wait(Pc& pc, WaitFor what) = 0;
  virtual void beep(int frequencyHz, int ticks) = 0;
};

// The user timer tick's handler: it runs when a tick fires while hooked.
using TickHandler = void (*)(void* context);

class Pc {
 public:
  explicit Pc(Host& host, DriveMap drives = {});

  Host& host() { return host_; }

  // ---- Video -------------------------------------------------------------
  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }

  // ---- Keyboard ----------------------------------------------------------
  // True when a key waits in the buffer; never lets time pass.
  bool keyWaiting() const { return keyCount_ > 0; }
  // The next key, waiting for one if the buffer is empty (a wait point).
  Key waitKey();
  // Line input at the cursor with echo and Backspace, ended by Enter (which
  // is not stored and not echoed). At most capacity - 1 characters are
  // taken; a further character is refused with a short beep. Characters
  // below 32 other than Tab, and keys without a character, are ignored.
  // Returns the number of characters stored in text (no terminator added).
  int readLine(char* text, int capacity);
  // True while readLine waits for its line: a host may then offer a text
  // field for it (the page on a touch screen does).
  bool readingLine() const { return readingLine_; }
  // Host side: put a key into the buffer; false when the buffer is full.
  bool pushKey(Key key);
  int keysBuffered() const { return keyCount_; }

  // ---- Speaker -----------------------------------------------------------
  void beep(int frequencyHz, int ticks);

  // ---- Timer -------------------------------------------------------------
  // Ticks are held off between holdTicks() and allowTicks(); the handler may
  // be changed only then.
  void holdTicks() { ticksHeld_ = true; }
  void allowTicks() { ticksHeld_ = false; }
  // Points the user timer tick at handler; null sets back the BIOS's own
  // handler that only returns.
  void hookTick(TickHandler handler, void* context);
  bool tickHooked() const { return tickHandler_ != nullptr; }
  // Waits until flag is nonzero (a wait point: time passes, ticks fire).
  void waitForFlag(const volatile uint8_t& flag);
  // Host side: one timer tick has passed.
  void fireTick();
  uint64_t ticksElapsed() const { return ticks_; }

  // ---- Files -------------------------------------------------------------
  Files& files() { return files_; }

  // ---- Program exit ------------------------------------------------------
  // Ends the program: closes every open file and leaves with the status.
  [[noreturn]] void exit(int status);
  // Ends the program on a failure of the file services: the message is
  // written at the cursor, files are closed and the exit status is 1. The
  // video mode is left as it is so the message stays visible.
  [[noreturn]] void fail(FileError error);

  // Host side: log an event line through the host.
  void log(std::string_view line) { host_.logEvent(line); }
  // Why the program last ended with a failure status, for the host to report.
  const std::string& exitMessage() const { return exitMessage_; }
  void setExitMessage(std::string message) { exitMessage_ = std::move(message); }

 private:
  Host& host_;
  Screen screen_;
  Files files_;
  Key keys_[kKeyBufferSize] = {};
  int keyHead_ = 0;
  int keyCount_ = 0;
  TickHandler tickHandler_ = nullptr;
  void* tickContext_ = nullptr;
  bool ticksHeld_ = false;
  bool readingLine_ = false;
  uint64_t ticks_ = 0;
  std::string exitMessage_;
};

}  // namespace pc
