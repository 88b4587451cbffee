#include "platform/atomic_replace.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#if defined(__linux__)
#include <linux/capability.h>
#include <sys/syscall.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <system_error>

#include "platform/drive_folder.h"

namespace pc {

namespace fs = std::filesystem;

FileError fromErrno(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return FileError::diskFull;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: return FileError::accessDenied;
    case ENOENT:
    case ENOTDIR: return FileError::fileNotFound;
    case EMFILE:
    case ENFILE: return FileError::tooManyFiles;
    default: return FileError::deviceIo;
  }
}

FileError writeAt(int fd, const uint8_t* bytes, size_t size, off_t at) {
  for (size_t done = 0; done < size;) {
    const ssize_t put = ::pwrite(fd, bytes + done, size - done, at + static_cast<off_t>(done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return fromErrno(put < 0 ? errno : ENOSPC);
    done += static_cast<size_t>(put);
  }
  return FileError::none;
}

void syncDirectory(const std::string& path) {
  const std::string directory = fs::path(path).parent_path().string();
  const int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

namespace {

// ---- Refusals that replacing a file will meet, found before any work.

#if defined(__linux__)
bool hasCapability(int capability) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  return ((data[capability / 32].effective >> (capability % 32)) & 1) != 0;
}

// True when the file's attributes forbid replacing it (append-only or
// immutable), as rename would find.
bool attributesForbidReplacing(const std::string& path) {
  struct statx info {};
  if (::statx(AT_FDCWD, path.c_str(), 0, 0, &info) != 0) return false;
  const uint64_t forbidding = STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE;
  return (info.stx_attributes & info.stx_attributes_mask & forbidding) != 0;
}
#endif

}  // namespace

// The directory must take new files and let entries be replaced, and in a
// folder with the sticky bit (a shared one, such as /tmp) only the file's
// owner, the folder's owner or a user with the power over every file's
// owner may replace the file.
FileError replaceable(const std::string& directory, const std::string& path, const struct stat* file) {
  const char* dir = directory.empty() ? "." : directory.c_str();
  if (::access(dir, W_OK | X_OK) != 0) return fromErrno(errno);
  struct stat folder {};
  if (::stat(dir, &folder) != 0) return fromErrno(errno);
#if defined(__linux__)
  if (attributesForbidReplacing(dir)) return FileError::accessDenied;
  if (file != nullptr && attributesForbidReplacing(path)) return FileError::accessDenied;
  if (file != nullptr && (folder.st_mode & S_ISVTX) != 0) {
    const uid_t me = ::geteuid();
    if (file->st_uid != me && folder.st_uid != me && !hasCapability(CAP_FOWNER)) return FileError::accessDenied;
  }
#else
  (void)path;
  (void)file;
#endif
  return FileError::none;
}

namespace {

// ---- New content beside the file, and what killed saves left of it.

// The hidden names of new content: ".NAME.EXT." and six characters.
constexpr size_t kUniqueLength = 6;

std::string pendingPrefix(const fs::path& target) { return "." + target.filename().string() + "."; }

bool isPendingName(const std::string& name, const std::string& prefix) {
  return name.size() == prefix.size() + kUniqueLength && name.compare(0, prefix.size(), prefix) == 0;
}

// True when the name still leads to the file open as fd.
bool nameLeadsTo(const std::string& path, int fd) {
  struct stat named {};
  struct stat open {};
  return ::lstat(path.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 && named.st_dev == open.st_dev &&
         named.st_ino == open.st_ino;
}

}  // namespace

// A save holds a lock on its new content from the moment it has a name
// until it has taken the file's place; the lock goes with the process. So
// hidden new content of this file that nobody holds was left by a save
// that was killed, and goes; one that a live builder still writes stays.
void removeDeadSaves(const std::string& file) {
  const fs::path target(file);
  const fs::path directory = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  const std::string prefix = pendingPrefix(target);
  std::error_code ec;
  for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!isPendingName(name, prefix)) continue;
    const std::string path = (directory / name).string();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        nameLeadsTo(path, fd)) {
      ::unlink(path.c_str());
    }
    ::close(fd);
  }
}

namespace {

#if defined(__linux__)
std::string uniqueSuffix() {
  static std::minstd_rand random(static_cast<unsigned>(::getpid()) ^
                                 static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix;
  for (size_t i = 0; i < kUniqueLength; ++i) suffix += kLetters[random() % (sizeof kLetters - 1)];
  return suffix;
}
#endif

// Gives the finished, unnamed new content (fd) a hidden name beside the
// target, from which one rename puts it in place.
FileError nameNewContent(int fd, const fs::path& target, std::string& named) {
#if defined(__linux__)
  const fs::path directory = target.parent_path();
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path = (directory / (pendingPrefix(target) + uniqueSuffix())).string();
    int linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
    if (linked != 0 && errno == ENOENT) linked = ::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH);
    if (linked == 0) {
      named = path;
      return FileError::none;
    }
    if (errno != EEXIST) return fromErrno(errno);
  }
  return FileError::deviceIo;
#else
  (void)fd;
  (void)target;
  (void)named;
  return FileError::deviceIo;
#endif
}

FileError copyContent(int from, int to) {
  // Only the parts of the old file that hold data are copied; its holes
  // stay holes and the length is set at the end, so a huge file that is
  // mostly holes costs neither time nor room on the disk.
  struct stat info {};
  if (::fstat(from, &info) != 0) return fromErrno(errno);
  const off_t size = info.st_size;
  // Made only when a file is copied: a static buffer (thread-local or not)
  // would be set up or paged in at every start of the programs.
  constexpr size_t kChunkBytes = 1 << 16;
  const std::unique_ptr<char[]> chunk(new char[kChunkBytes]);
  off_t at = 0;
  while (at < size) {
#if defined(SEEK_DATA) && defined(SEEK_HOLE)
    off_t data = ::lseek(from, at, SEEK_DATA);
    if (data < 0 && errno == ENXIO) break;  // nothing but a hole up to the end
    if (data < 0) data = at;                // no holes known here: copy it all
    off_t hole = ::lseek(from, data, SEEK_HOLE);
    if (hole < 0 || hole > size) hole = size;
#else
    // A file system that cannot tell holes from data (the browser's) is
    // copied whole.
    off_t data = at;
    off_t hole = size;
#endif
    for (off_t pos = data; pos < hole;) {
      const auto want = static_cast<size_t>(std::min<off_t>(hole - pos, static_cast<off_t>(kChunkBytes)));
      const ssize_t got = ::pread(from, chunk.get(), want, pos);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return FileError::deviceIo;
      if (got == 0) {
        hole = pos;  // the file got shorter while it was copied
        break;
      }
      const FileError put = writeAt(to, reinterpret_cast<const uint8_t*>(chunk.get()), static_cast<size_t>(got), pos);
      if (put != FileError::none) return put;
      pos += got;
    }
    at = hole > data ? hole : data + 1;
  }
  if (::ftruncate(to, size) != 0) return fromErrno(errno);
  return FileError::none;
}

}  // namespace

namespace {

// The old content of target, open for reading (-1 when there is none), by
// the rules of startNewContent.
FileError openOldContent(std::string& target, const std::string& driveFolder, int& old) {
  old = ::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (old < 0 && errno == ELOOP) {
    // A symbolic link put at the name since it was found.
    const std::string inside = pathInsideFolder(driveFolder, target);
    if (inside.empty()) return FileError::badFileName;
    target = inside;
    old = ::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  }
  if (old < 0) return errno == ENOENT ? FileError::none : fromErrno(errno);
  struct stat info {};
  if (::fstat(old, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(old);
    old = -1;
    return FileError::accessDenied;
  }
  return FileError::none;
}

}  // namespace

FileError startNewContent(std::string& path, const std::string& driveFolder, int& newFd, std::string& hiddenPath) {
  hiddenPath.clear();
  int old = -1;
  const FileError opened = openOldContent(path, driveFolder, old);
  if (opened != FileError::none) return opened;
  const fs::path target(path);
  const fs::path directory = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  int fd = -1;
  FileError made = FileError::none;
#if defined(__linux__) && defined(O_TMPFILE)
  // Naming it later goes through /proc/self/fd.
  if (::access("/proc/self/fd", X_OK) == 0) {
    fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) made = fromErrno(errno);
    if (fd >= 0) ::flock(fd, LOCK_EX);
  }
#endif
  for (int attempt = 0; made == FileError::none && fd < 0 && attempt < 100; ++attempt) {
    std::string pattern = (directory / (pendingPrefix(target) + "XXXXXX")).string();
    const int unique = ::mkstemp(pattern.data());
    if (unique < 0) {
      made = fromErrno(errno);
      break;
    }
    // A save that looks for dead ones may have taken the name away before
    // the lock was on it: then another name.
    if (::flock(unique, LOCK_EX) == 0 && nameLeadsTo(pattern, unique)) {
      fd = unique;
      hiddenPath = pattern;
    } else {
      ::close(unique);
    }
  }
  if (made == FileError::none && fd < 0) made = FileError::deviceIo;
  if (made != FileError::none) {
    if (old >= 0) ::close(old);
    return made;
  }
  // The old file's mode, as read through its own descriptor; where the old
  // file has gone, the mode any new file gets.
  struct stat info {};
  if (old >= 0 && ::fstat(old, &info) == 0) {
    ::fchmod(fd, info.st_mode & 07777);
  } else if (old < 0) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
  }
  const FileError copied = old >= 0 ? copyContent(old, fd) : FileError::none;
  if (old >= 0) ::close(old);
  if (copied != FileError::none) {
    if (!hiddenPath.empty()) ::unlink(hiddenPath.c_str());
    ::close(fd);
    hiddenPath.clear();
    return copied;
  }
  newFd = fd;
  return FileError::none;
}

FileError replaceWithNewContent(int fd, const std::string& target, std::string& hiddenPath) {
  errno = 0;
  FileError result = FileError::none;
  if (::fsync(fd) != 0) result = fromErrno(errno);
  if (result == FileError::none && hiddenPath.empty()) result = nameNewContent(fd, target, hiddenPath);
  if (result == FileError::none && std::rename(hiddenPath.c_str(), target.c_str()) != 0) result = fromErrno(errno);
  if (result == FileError::none) syncDirectory(target);
  return result;
}

}  // namespace pc
