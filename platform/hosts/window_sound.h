// The PC speaker in the window: a beep is a square wave of the asked
// frequency and length, queued to the default audio device. A machine
// without sound plays nothing and the program goes on.
#pragma once

#include <SDL_audio.h>

#include <cstdint>
#include <vector>

namespace host {

// Samples of a square wave at rate samples a second: frequencyHz for
// seconds, at the given amplitude (positive half, then negative half).
std::vector<int16_t> squareWave(int rate, int frequencyHz, double seconds, int16_t amplitude);

class Speaker {
 public:
  Speaker() = default;
  ~Speaker();
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  // Opens the audio device; false (and silence from then on) when there is none.
  bool open();
  bool opened() const { return device_ != 0; }
  // Stops the sound and lets the audio device go.
  void close();
  // Queues a beep of frequencyHz lasting ticks timer ticks after what is
  // already queued; returns at once.
  void beep(int frequencyHz, int ticks);

 private:
  SDL_AudioDeviceID device_ = 0;
  int rate_ = 0;
  bool subsystem_ = false;
};

}  // namespace host
