#include "hosts/native/recorder.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "hosts/core/shown_text.h"
#include "hosts/native/stop_signals.h"
#include "platform/timer.h"

namespace host {

namespace {

constexpr int kGifWidth = pc::kScreenWidth;
constexpr int kGifHeight = 2 * pc::kScreenHeight;
// The colour table's entries: the adapter's black, white and light grey,
// and one that is never shown: it marks the pixels a frame leaves as they
// were, which compress better than the pixels themselves.
constexpr int kBlack = 0;
constexpr int kWhite = 1;
constexpr int kUnchanged = 2;  // the transparent colour index
constexpr int kLightGrey = 3;

GifColorType rgb(uint32_t colour) {
  return {static_cast<GifByteType>(colour >> 16), static_cast<GifByteType>(colour >> 8),
          static_cast<GifByteType>(colour)};
}

}  // namespace

uint64_t centisecondsAt(uint64_t tick) {
  return pc::tickTimeIn(tick, 100);
}

GifRecorder::~GifRecorder() {
  // A recording never finished (its run ended by an exception) is not left torn.
  if (gif_ != nullptr) {
    EGifCloseFile(gif_, &gifError_);
    removeFile();
  }
  if (fd_ >= 0) ::close(fd_);
}

int GifRecorder::output(GifFileType* gif, const unsigned char* bytes, int length) {
  // Kept until the frame is whole; writeOut takes it to the file.
  auto* recorder = static_cast<GifRecorder*>(gif->UserData);
  if (!recorder->failed_) recorder->unwritten_.insert(recorder->unwritten_.end(), bytes, bytes + length);
  return length;
}

bool GifRecorder::writeOut() {
  if (failed_) return false;
  size_t done = 0;
  while (done < unwritten_.size()) {
    const ssize_t put = ::write(fd_, unwritten_.data() + done, unwritten_.size() - done);
    if (put < 0 && errno == EINTR && !stopRequested()) continue;
    if (put <= 0) break;
    done += static_cast<size_t>(put);
  }
  const bool whole = done == unwritten_.size();
  unwritten_.clear();
  return whole;
}

void GifRecorder::fail() {
  if (failed_) return;
  failed_ = true;
  unwritten_.clear();
  // After a stop signal a write that waited gave up: the program is
  // ending, and its status says why.
  if (report_ && !stopRequested()) report_("cannot write recording '" + shownText(path_) + "'");
}

void GifRecorder::removeFile() {
  // Only the regular file this recording made: never a device or a pipe
  // it was asked to write to, nor a file put in its place since.
  struct stat named {};
  if (S_ISREG(made_.st_mode) && ::stat(path_.c_str(), &named) == 0 && named.st_dev == made_.st_dev &&
      named.st_ino == made_.st_ino) {
    ::unlink(path_.c_str());
  }
}

bool GifRecorder::open(const std::string& path, std::string& error, Monitor monitor) {
  path_ = path;
  frames_ = std::make_unique<Frames>();
  // Made as any other file is (giflib's own open would make it private),
  // and without waiting: a FIFO that nobody reads is refused at once.
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
  const bool nobodyReads = fd_ < 0 && errno == ENXIO;
  if (fd_ >= 0 && ::fstat(fd_, &made_) != 0) made_ = {};
  if (fd_ >= 0) ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  gif_ = fd_ >= 0 ? EGifOpen(this, &GifRecorder::output, &gifError_) : nullptr;
  if (gif_ == nullptr) {
    if (fd_ >= 0) {
      removeFile();
      ::close(fd_);
      fd_ = -1;
    }
    error = "cannot write recording '" + shownText(path) + "'";
    if (nobodyReads) error += ": a FIFO that nobody reads";
    return false;
  }
  EGifSetGifVersion(gif_, true);
  GifColorType colours[4];
  colours[kBlack] = rgb(monitorColour(monitor, pc::kBlackRgb));
  colours[kWhite] = rgb(monitorColour(monitor, pc::kWhiteRgb));
  colours[kUnchanged] = rgb(monitorColour(monitor, pc::kBlackRgb));
  colours[kLightGrey] = rgb(monitorColour(monitor, pc::kLightGreyRgb));
  ColorMapObject* map = GifMakeMapObject(4, colours);
  bool ok = map != nullptr && EGifPutScreenDesc(gif_, kGifWidth, kGifHeight, 1, 0, map) == GIF_OK;
  GifFreeMapObject(map);
  // Loop for ever, as a picture on a web page should.
  static const unsigned char kNetscape[] = "NETSCAPE2.0";
  static const unsigned char kLoop[] = {1, 0, 0};
  ok = ok && EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
       EGifPutExtensionBlock(gif_, 11, kNetscape) == GIF_OK &&
       EGifPutExtensionBlock(gif_, 3, kLoop) == GIF_OK && EGifPutExtensionTrailer(gif_) == GIF_OK;
  ok = ok && writeOut();
  if (!ok) {
    error = "cannot write recording '" + shownText(path) + "'";
    EGifCloseFile(gif_, &gifError_);
    gif_ = nullptr;
    removeFile();
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  return true;
}

void GifRecorder::pictureAt(const Picture& picture, bool changed, uint64_t tick) {
  if (gif_ == nullptr) return;
  if (havePending_ && !changed) return;
  if (havePending_ && tick > pendingTick_) {
    writePending(centisecondsAt(tick) - centisecondsAt(pendingTick_));
    pendingTick_ = tick;
  }
  if (!havePending_) {
    pendingTick_ = tick;
    havePending_ = true;
  }
  // The picture as the adapter shows it: the pixels, and the colour of the
  // lit ones in each byte.
  Frame& pending = frames_->pending;
  std::memcpy(pending.bits, picture.bits, sizeof pending.bits);
  for (int y = 0; y < pc::kScreenHeight; ++y) {
    for (int column = 0; column < pc::kBytesPerLine; ++column) {
      pending.shades[y][column] = picture.litColour(y, column) == pc::kWhiteRgb ? kWhite : kLightGrey;
    }
  }
}

int GifRecorder::colourAt(const Frame& frame, int x, int y) {
  return ((frame.bits[y][x / 8] >> (7 - x % 8)) & 1) != 0 ? frame.shades[y][x / 8] : kBlack;
}

void GifRecorder::writePending(uint64_t delayCentiseconds) {
  if (failed_) return;
  // The rectangle that differs from what the GIF shows; the first frame is whole.
  int left = 0, top = 0, right = kGifWidth - 1, bottom = pc::kScreenHeight - 1;
  if (framesWritten_ > 0) {
    left = kGifWidth;
    top = pc::kScreenHeight;
    right = -1;
    bottom = -1;
    for (int y = 0; y < pc::kScreenHeight; ++y) {
      for (int b = 0; b < pc::kBytesPerLine; ++b) {
        // Pixels that changed, and lit pixels whose colour changed.
        const uint8_t pending = frames_->pending.bits[y][b];
        const uint8_t shown = frames_->shown.bits[y][b];
        uint8_t diff = pending ^ shown;
        if (frames_->pending.shades[y][b] != frames_->shown.shades[y][b]) diff |= pending & shown;
        if (diff == 0) continue;
        top = std::min(top, y);
        bottom = y;
        for (int bit = 0; bit < 8; ++bit) {
          if ((diff & (0x80 >> bit)) == 0) continue;
          left = std::min(left, b * 8 + bit);
          right = std::max(right, b * 8 + bit);
        }
      }
    }
    if (right < 0) left = right = top = bottom = 0;  // nothing differs: one pixel carries the delay
  }
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  control.DelayTime = static_cast<int>(std::min<uint64_t>(delayCentiseconds, 65535));
  control.TransparentColor = framesWritten_ > 0 ? kUnchanged : NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  EGifGCBToExtension(&control, extension);
  const int width = right - left + 1;
  const int height = bottom - top + 1;
  bool ok = EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK &&
            EGifPutImageDesc(gif_, left, 2 * top, width, 2 * height, false, nullptr) == GIF_OK;
  std::vector<GifPixelType> row(static_cast<size_t>(width));
  for (int y = top; ok && y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      const int pixel = colourAt(frames_->pending, x, y);
      const bool same = framesWritten_ > 0 && pixel == colourAt(frames_->shown, x, y);
      row[static_cast<size_t>(x - left)] = static_cast<GifPixelType>(same ? kUnchanged : pixel);
    }
    // Each scan line twice.
    ok = EGifPutLine(gif_, row.data(), width) == GIF_OK && EGifPutLine(gif_, row.data(), width) == GIF_OK;
  }
  if (!ok) {
    fail();
    return;
  }
  if (!writeOut()) {
    fail();
    return;
  }
  frames_->shown = frames_->pending;
  ++framesWritten_;
}

bool GifRecorder::finish(uint64_t tick) {
  if (gif_ == nullptr) return !failed_;
  if (havePending_) {
    writePending(std::max(centisecondsAt(tick) - centisecondsAt(pendingTick_), kLastFrameCentiseconds));
  }
  // The trailer that makes the file a whole GIF.
  if (EGifCloseFile(gif_, &gifError_) != GIF_OK) fail();
  gif_ = nullptr;
  if (!writeOut()) fail();
  if (::close(fd_) != 0) fail();
  fd_ = -1;
  if (failed_) removeFile();
  return !failed_;
}

}  // namespace host
