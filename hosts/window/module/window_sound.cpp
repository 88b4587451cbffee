#include "hosts/window/module/window_sound.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <string>


namespace host {

namespace {

// More queued sound than this and further beeps are dropped, so a program
// that beeps in a loop cannot pile up minutes of sound.
constexpr double kMaxQueuedSeconds = 2.0;
// Silence after which the audio device is let go.
constexpr uint32_t kIdleMilliseconds = 1000;

// ALSA's library writes its complaints ("cannot find card '0'", ...) to
// standard error unless given a handler of its own; they go to the event
// log instead, as lines "sound: ...".
const SoundLog* alsaLog = nullptr;

void alsaComplaint(const char* /*file*/, int /*line*/, const char* /*function*/, int /*err*/, const char* format,
                   ...) {
  if (alsaLog == nullptr || format == nullptr) return;
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  alsaLog->say((std::string("sound: ") + text).c_str());
}

void quietAlsa(const SoundLog* log) {
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  // Loaded here if SDL would load it; kept loaded, so the handler stays.
  static void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  alsaLog = log;
  if (alsa == nullptr) return;
  auto setHandler = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (setHandler != nullptr) setHandler(&alsaComplaint);
}

}  // namespace

std::vector<int16_t> squareWave(int rate, int frequencyHz, double seconds, int16_t amplitude) {
  std::vector<int16_t> samples;
  if (rate <= 0 || frequencyHz <= 0 || seconds <= 0) return samples;
  const auto count = static_cast<size_t>(seconds * rate + 0.5);
  samples.resize(count);
  // The phase runs in whole numbers, 0 to 2 * rate per period, so the
  // wave keeps its frequency exactly over a long beep.
  const int64_t period = 2LL * rate;
  int64_t phase = 0;
  for (size_t i = 0; i < count; ++i) {
    samples[i] = phase < rate ? amplitude : static_cast<int16_t>(-amplitude);
    phase = (phase + 2LL * frequencyHz) % period;
  }
  return samples;
}

Speaker::~Speaker() { close(); }

void Speaker::close() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  device_ = 0;
  subsystem_ = false;
  alsaLog = nullptr;
}

void Speaker::noDevice(const char* why) {
  noDevice_ = true;
  log_.say((std::string("sound: none (") + why + ")").c_str());
}

bool Speaker::open() {
  if (device_ != 0) return true;
  if (noDevice_) return false;
  if (!subsystem_) {
    quietAlsa(&log_);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      noDevice(SDL_GetError());
      return false;
    }
    subsystem_ = true;
  }
  SDL_AudioSpec want{};
  want.freq = 48000;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 1024;
  SDL_AudioSpec have{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    noDevice(SDL_GetError());
    return false;
  }
  rate_ = want.freq;
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void Speaker::beep(int frequencyHz, double seconds) {
  if (seconds <= 0 || !open()) return;
  silentSince_ = 0;
  const double queued = SDL_GetQueuedAudioSize(device_) / (2.0 * rate_);
  if (queued > kMaxQueuedSeconds) return;
  const std::vector<int16_t> wave = squareWave(rate_, frequencyHz, seconds, 6000);
  SDL_QueueAudio(device_, wave.data(), static_cast<Uint32>(wave.size() * sizeof(int16_t)));
}

}  // namespace host

namespace host {

void Speaker::settle() {
  if (device_ == 0) return;
  if (SDL_GetQueuedAudioSize(device_) > 0) {
    silentSince_ = 0;
    return;
  }
  const uint32_t now = SDL_GetTicks();
  if (silentSince_ == 0) {
    silentSince_ = now == 0 ? 1 : now;
  } else if (now - silentSince_ >= kIdleMilliseconds) {
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    silentSince_ = 0;
  }
}

}  // namespace host
