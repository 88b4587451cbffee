/*
 * Turns a screen or a picture into a PBM image or text in memory, and puts both forms of a screen
 * on disk. The two image builders share one header and append raw pixel bytes to it. writeSnapshot
 * has each file's contents ready before its writer opens, checks, empties and fills that file.
 */
#include "hosts/headless/snapshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "hosts/native/stop_signals.h"

#include "hosts/core/screen_text.h"

namespace host {

namespace {

constexpr char kPbmHeader[] = "P4\n640 200\n";

}  // namespace

std::string screenPbm(const pc::Screen& screen) {
  std::string out = kPbmHeader;
  const uint8_t* bytes = screen.bytes();
  for (int y = 0; y < pc::kScreenHeight; ++y) {
    out.append(reinterpret_cast<const char*>(bytes + pc::lineOffset(y)), pc::kBytesPerLine);
  }
  return out;
}

std::string picturePbm(const Picture& picture) {
  std::string out = kPbmHeader;
  out.append(reinterpret_cast<const char*>(picture.bits), sizeof picture.bits);
  return out;
}

std::string screenText(const pc::Screen& screen) {
  std::string out;
  for (int row = 0; row < pc::kTextRows; ++row) {
    out += rowText(screen, row);
    out += '\n';
  }
  return out;
}

namespace {

// Writes bytes as the regular file at path; false with the reason.
bool writeRegularFile(const std::string& path, const std::string& bytes, std::string& why) {
  // Without O_TRUNC nothing is emptied before fstat has shown what was opened. O_NONBLOCK makes a
  // FIFO without a reader fail at once with ENXIO.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    why = errno == ELOOP ? "a symbolic link" : errno == ENXIO ? "a FIFO that nobody reads" : std::strerror(errno);
    return false;
  }
  struct stat kind {};
  if (::fstat(fd, &kind) != 0 || !S_ISREG(kind.st_mode)) {
    ::close(fd);
    why = "not a regular file";
    return false;
  }
  bool whole = ::ftruncate(fd, 0) == 0;
  for (size_t done = 0; whole && done < bytes.size();) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    // An interrupted write is tried again, unless a stop was requested: then it counts as a
    // failure.
    if (put < 0 && errno == EINTR && !stopRequested()) continue;
    if (put <= 0) {
      why = put < 0 ? std::strerror(errno) : "disk full";
      whole = false;
      break;
    }
    done += static_cast<size_t>(put);
  }
  if (::close(fd) != 0 && whole) {
    why = std::strerror(errno);
    whole = false;
  }
  return whole;
}

}  // namespace

bool writeSnapshot(const pc::Screen& screen, const std::string& name, std::string* why) {
  std::string reason;
  // A failed image skips the text file, so reason tells of the first failure; an image already
  // written stays when the text fails.
  const bool written = writeRegularFile(name + ".pbm", screenPbm(screen), reason) &&
                       writeRegularFile(name + ".txt", screenText(screen), reason);
  if (!written && why != nullptr) *why = reason;
  return written;
}

}  // namespace host
