// Recording a session as an animated GIF in the adapter's colours (black,
// white and the light grey of normal text) or in those of the monitor
// chosen for the run (look.h: its unlit, bright and dim shades), 640 x 400 (each
// scan line shown twice, close to the monitor's shape): one frame for
// every timer tick in which the picture on display changed, each shown
// until the next change. Only the part that changed is stored in a frame.
//
// Each frame goes to the file as it is made. A file that cannot take it
// (a full disk, a file-size limit) ends the recording there: that is said
// at once, in one line, the program goes on, and the file is removed at the
// end rather than left torn.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/core/look.h"
#include "hosts/core/picture.h"
#include "hosts/native/session_host.h"

struct GifFileType;

namespace host {

// Hundredths of a second (the GIF's unit of delay) from the start to tick n,
// rounded; frame delays are differences of these, so they never drift.
uint64_t centisecondsAt(uint64_t tick);

// How long the last picture stays up before the recording starts again.
inline constexpr uint64_t kLastFrameCentiseconds = 200;

class GifRecorder : public PictureWatcher {
 public:
  GifRecorder() = default;
  ~GifRecorder() override;
  GifRecorder(const GifRecorder&) = delete;
  GifRecorder& operator=(const GifRecorder&) = delete;

  // Where a recording that fails while the program runs is said.
  void setFaultReport(std::function<void(std::string_view)> report) { report_ = std::move(report); }

  // Creates the GIF file in the colours of monitor; false with a one-line
  // error when it cannot.
  bool open(const std::string& path, std::string& error, Monitor monitor = Monitor::adapter);
  bool isOpen() const { return gif_ != nullptr; }

  // The picture at a wait point: a change starts a new frame at this tick
  // (a later change within the same tick replaces it).
  void pictureAt(const Picture& picture, bool changed, uint64_t tick) override;
  // The program has ended at this tick, its last picture taken: writes the
  // last frame and closes the file, a valid GIF. False when the recording
  // failed (it was said when it did, and the file is removed).
  bool finish(uint64_t tick);

  int framesWritten() const { return framesWritten_; }
  bool failed() const { return failed_; }

 private:
  static int output(GifFileType* gif, const unsigned char* bytes, int length);
  void writePending(uint64_t delayCentiseconds);
  // Writes what giflib has given so far to the file; false (and said) when
  // the file does not take it.
  bool writeOut();
  void fail();
  // Removes the file when it is the regular file this recording made.
  void removeFile();
  // The colour table entry of pixel (x, y) of a frame.
  struct Frame;
  static int colourAt(const Frame& frame, int x, int y);

  GifFileType* gif_ = nullptr;
  int fd_ = -1;
  struct stat made_ {};  // the file as it was made
  std::string path_;
  std::vector<unsigned char> unwritten_;
  std::function<void(std::string_view)> report_;
  int gifError_ = 0;
  bool failed_ = false;
  int framesWritten_ = 0;
  // A frame: the picture's pixels and the colour table entry of the lit
  // pixels of each byte.
  struct Frame {
    uint8_t bits[pc::kScreenHeight][pc::kBytesPerLine] = {};
    uint8_t shades[pc::kScreenHeight][pc::kBytesPerLine] = {};
  };
  // What the GIF shows so far, and the frame waiting for its delay (the
  // picture at the tick it came). Made when a recording opens, so a run
  // without one never touches them.
  struct Frames {
    Frame shown;
    Frame pending;
  };
  std::unique_ptr<Frames> frames_;
  uint64_t pendingTick_ = 0;
  bool havePending_ = false;
};

}  // namespace host
