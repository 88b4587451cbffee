// The PC speaker in the window: a beep is a square wave of the asked
// frequency and length, queued to the default audio device. A machine
// without sound plays nothing and the program goes on, without a word on
// the terminal: why there is no sound goes to the event log (--log) only.
#pragma once

#include <SDL_audio.h>

#include <cstdint>
#include <vector>


namespace host {

// Samples of a square wave at rate samples a second: frequencyHz for
// seconds, at the given amplitude (positive half, then negative half).
std::vector<int16_t> squareWave(int rate, int frequencyHz, double seconds, int16_t amplitude);

// The audio device is opened at the first beep and let go again once the
// speaker has been silent for a while, so a program that does not beep
// costs no sound processing at all.
// Where the speaker's event lines go: log(context, line), or nowhere when
// log is null.
struct SoundLog {
  void (*log)(void* context, const char* line) = nullptr;
  void* context = nullptr;
  void say(const char* line) const {
    if (log != nullptr) log(context, line);
  }
};

class Speaker {
 public:
  // log: where the sound system's complaints go.
  explicit Speaker(SoundLog log = {}) : log_(log) {}
  ~Speaker();
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  // Queues a beep of frequencyHz lasting seconds after what is already
  // queued; returns at once. Opens the audio device when needed.
  void beep(int frequencyHz, double seconds);
  // Called now and then: lets the device go after a second of silence.
  void settle();
  // Stops the sound and lets the audio device go.
  void close();
  bool opened() const { return device_ != 0; }

 private:
  bool open();
  void noDevice(const char* why);

  SDL_AudioDeviceID device_ = 0;
  int rate_ = 0;
  bool subsystem_ = false;
  bool noDevice_ = false;  // none could be opened: silence from then on
  uint32_t silentSince_ = 0;  // SDL ticks (ms) when the queue ran empty; 0 while it plays
  SoundLog log_;
};

}  // namespace host
