#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace pc {

namespace fs = std::filesystem;

const char* errorMessage(FileError error) {
  switch (error) {
    case FileError::none: return "";
    case FileError::badFileName: return "Bad file name";
    case FileError::fileNotFound: return "File not found";
    case FileError::diskFull: return "Disk full";
    case FileError::accessDenied: return "Path/File access error";
    case FileError::deviceIo: return "Device I/O error";
    case FileError::tooManyFiles: return "Too many files";
  }
  return "Device I/O error";
}

bool validNameChar(uint8_t ch) {
  if (ch <= 0x20 || ch >= 0x7F) return false;
  return std::strchr("\"*+,./:;<=>?[\\]|", ch) == nullptr;
}

namespace {

bool validPart(std::string_view part, size_t maxLength, bool mayBeEmpty) {
  if (part.size() > maxLength || (part.empty() && !mayBeEmpty)) return false;
  return std::all_of(part.begin(), part.end(),
                     [](char c) { return validNameChar(static_cast<uint8_t>(c)); });
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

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

std::string trimBlanks(const char* text, int length) {
  std::string s(text, static_cast<size_t>(length));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Splits a directory entry's name into a DOS base and extension; false when
// it is no valid DOS name.
bool splitEntryName(const std::string& name, std::string& base, std::string& extension) {
  const size_t dot = name.find('.');
  base = name.substr(0, dot);
  extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  if (dot != std::string::npos && extension.empty()) return false;
  return validPart(base, 8, false) && validPart(extension, 3, true);
}

bool fitsPattern(const std::string& field, const char* pattern, int width) {
  for (int i = 0; i < width; ++i) {
    const char have = i < static_cast<int>(field.size()) ? field[static_cast<size_t>(i)] : ' ';
    if (pattern[i] != '?' && upper(pattern[i]) != upper(have)) return false;
  }
  return true;
}

void syncDirectory(const std::string& path) {
  const std::string directory = fs::path(path).parent_path().string();
  const int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// All of `size` bytes written at `at`; a write that takes nothing is a
// full disk.
FileError writeAt(int fd, const uint8_t* bytes, size_t size, off_t at) {
  for (size_t done = 0; done < size;) {
    const ssize_t put = ::pwrite(fd, bytes + done, size - done, at + static_cast<off_t>(done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return fromErrno(put < 0 ? errno : ENOSPC);
    done += static_cast<size_t>(put);
  }
  return FileError::none;
}

}  // namespace

bool parseDosName(std::string_view text, DosName& out) {
  out = DosName{};
  if (text.size() >= 2 && text[1] == ':') {
    const char letter = upper(text[0]);
    if (letter < 'A' || letter > 'D') return false;
    out.drive = letter - 'A' + 1;
    text.remove_prefix(2);
  }
  const size_t dot = text.find('.');
  const std::string_view base = text.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  if (!validPart(base, 8, false) || !validPart(extension, 3, true)) return false;
  out.base = std::string(base);
  out.extension = std::string(extension);
  return true;
}

Files::Files(DriveMap drives) : drives_(std::move(drives)) {}

Files::~Files() { closeAll(); }

std::string Files::hostPath(int drive, std::string_view base, std::string_view extension) const {
  if (drive < 0 || drive > 4) return {};
  if (!validPart(base, 8, false) || !validPart(extension, 3, true)) return {};
  const fs::path directory = drives_.directory[static_cast<size_t>(drive)];
  std::error_code ec;
  for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::string entryBase;
    std::string entryExtension;
    if (!splitEntryName(name, entryBase, entryExtension)) continue;
    if (sameIgnoringCase(entryBase, base) && sameIgnoringCase(entryExtension, extension)) {
      return (directory / name).string();
    }
  }
  std::string name(base);
  if (!extension.empty()) name += "." + std::string(extension);
  return (directory / name).string();
}

int Files::freeSlot() const {
  for (int i = 0; i < kMaxOpenFiles; ++i) {
    if (!open_[i].open) return i;
  }
  return -1;
}

int Files::openCount() const {
  return static_cast<int>(std::count_if(std::begin(open_), std::end(open_),
                                        [](const OpenFile& f) { return f.open; }));
}

FileError Files::openRecordFile(std::string_view dosName, int& handle) {
  DosName name;
  if (!parseDosName(dosName, name)) return FileError::badFileName;
  const int slot = freeSlot();
  if (slot < 0) return FileError::tooManyFiles;
  const std::string path = hostPath(name.drive, name.base, name.extension);
  if (path.empty()) return FileError::badFileName;

  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode)) return FileError::accessDenied;
    if (::access(path.c_str(), W_OK) != 0) return fromErrno(errno);
    // The new content is made beside the file and put in its place, so the
    // directory must take it too: refused here, before any record is due,
    // as a write-protected disk is.
    const std::string directory = fs::path(path).parent_path().string();
    if (::access(directory.empty() ? "." : directory.c_str(), W_OK | X_OK) != 0) return fromErrno(errno);
  } else {
    if (errno != ENOENT) return fromErrno(errno);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0) return fromErrno(errno);
    ::close(fd);
    syncDirectory(path);
  }
  OpenFile& f = open_[slot];
  f = OpenFile{};
  f.open = true;
  f.writable = true;
  f.path = path;
  handle = slot;
  return FileError::none;
}

FileError Files::startPending(OpenFile& f) {
  // The new content starts as a copy of the old file, in a hidden file
  // beside it that no directory search lists.
  const fs::path target(f.path);
  std::string pattern = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) return fromErrno(errno);
  f.pendingPath = pattern;
  struct stat info {};
  if (::stat(f.path.c_str(), &info) == 0) ::fchmod(fd, info.st_mode & 07777);
  const int old = ::open(f.path.c_str(), O_RDONLY);
  const FileError copied = old >= 0 ? copyContent(old, fd) : FileError::none;
  if (old >= 0) ::close(old);
  if (copied != FileError::none) {
    ::close(fd);
    ::unlink(f.pendingPath.c_str());
    return copied;
  }
  f.pendingFd = fd;
  f.pending = true;
  return FileError::none;
}

FileError Files::copyContent(int from, int to) {
  // Only the parts of the old file that hold data are copied; its holes
  // stay holes and the length is set at the end, so a huge file that is
  // mostly holes costs neither time nor room on the disk.
  struct stat info {};
  if (::fstat(from, &info) != 0) return fromErrno(errno);
  const off_t size = info.st_size;
  static thread_local char chunk[1 << 16];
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
      const auto want = static_cast<size_t>(std::min<off_t>(hole - pos, static_cast<off_t>(sizeof chunk)));
      const ssize_t got = ::pread(from, chunk, want, pos);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return FileError::deviceIo;
      if (got == 0) {
        hole = pos;  // the file got shorter while it was copied
        break;
      }
      const FileError put = writeAt(to, reinterpret_cast<const uint8_t*>(chunk), static_cast<size_t>(got), pos);
      if (put != FileError::none) return put;
      pos += got;
    }
    at = hole > data ? hole : data + 1;
  }
  if (::ftruncate(to, size) != 0) return fromErrno(errno);
  return FileError::none;
}

FileError Files::writeRecord(int handle, int32_t recordNumber, const uint8_t* bytes) {
  if (handle < 0 || handle >= kMaxOpenFiles || !open_[handle].open || !open_[handle].writable) {
    return FileError::deviceIo;
  }
  if (recordNumber < 1) return FileError::deviceIo;
  OpenFile& f = open_[handle];
  if (!f.pending) {
    const FileError error = startPending(f);
    if (error != FileError::none) return error;
  }
  // One write in place, unbuffered: a full disk shows at the record that
  // does not fit.
  return writeAt(f.pendingFd, bytes, kRecordSize, static_cast<off_t>(recordNumber - 1) * kRecordSize);
}

FileError Files::closeRecordFile(int handle) {
  if (handle < 0 || handle >= kMaxOpenFiles || !open_[handle].open) return FileError::deviceIo;
  OpenFile& f = open_[handle];
  FileError result = FileError::none;
  if (f.pending) {
    errno = 0;
    if (::fsync(f.pendingFd) != 0) result = fromErrno(errno);
    if (::close(f.pendingFd) != 0 && result == FileError::none) result = fromErrno(errno);
    f.pendingFd = -1;
    if (result == FileError::none && std::rename(f.pendingPath.c_str(), f.path.c_str()) != 0) {
      result = fromErrno(errno);
    }
    if (result == FileError::none) {
      syncDirectory(f.path);
      f.pending = false;
    }
  }
  close(handle);
  return result;
}

void Files::close(int handle) {
  if (handle < 0 || handle >= kMaxOpenFiles || !open_[handle].open) return;
  OpenFile& f = open_[handle];
  if (f.stream != nullptr) std::fclose(f.stream);
  if (f.pendingFd >= 0) ::close(f.pendingFd);
  if (f.pending) ::unlink(f.pendingPath.c_str());
  f = OpenFile{};
}

void Files::closeAll() {
  for (int i = 0; i < kMaxOpenFiles; ++i) close(i);
}

bool Files::searchFirst(int drive, const char* pattern11, char* name8) {
  matches_.clear();
  nextMatch_ = 0;
  if (drive < 0 || drive > 4) return false;
  std::error_code ec;
  const fs::path directory = drives_.directory[static_cast<size_t>(drive)];
  for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) continue;
    std::string base;
    std::string extension;
    if (!splitEntryName(it->path().filename().string(), base, extension)) continue;
    if (fitsPattern(base, pattern11, 8) && fitsPattern(extension, pattern11 + 8, 3)) {
      matches_.push_back(base);
    }
  }
  std::sort(matches_.begin(), matches_.end(), [](const std::string& a, const std::string& b) {
    std::string ua(a);
    std::string ub(b);
    std::transform(ua.begin(), ua.end(), ua.begin(), upper);
    std::transform(ub.begin(), ub.end(), ub.begin(), upper);
    return ua != ub ? ua < ub : a < b;
  });
  return searchNext(name8);
}

bool Files::searchNext(char* name8) {
  if (nextMatch_ >= matches_.size()) return false;
  const std::string& base = matches_[nextMatch_++];
  std::memset(name8, ' ', 8);
  std::memcpy(name8, base.data(), std::min<size_t>(base.size(), 8));
  return true;
}

FileError Files::openSequential(int drive, const char* name8, const char* extension3, int& handle) {
  const std::string base = trimBlanks(name8, 8);
  const std::string extension = trimBlanks(extension3, 3);
  if (drive < 0 || drive > 4) return FileError::badFileName;
  if (base.empty()) return FileError::fileNotFound;
  if (!validPart(base, 8, false) || !validPart(extension, 3, true)) return FileError::badFileName;
  const int slot = freeSlot();
  if (slot < 0) return FileError::tooManyFiles;
  const std::string path = hostPath(drive, base, extension);
  // Non-blocking so that a FIFO can't hold the open; only a regular file is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return fromErrno(errno);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return FileError::fileNotFound;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* stream = ::fdopen(fd, "rb");
  if (stream == nullptr) {
    ::close(fd);
    return FileError::deviceIo;
  }
  OpenFile& f = open_[slot];
  f = OpenFile{};
  f.open = true;
  f.stream = stream;
  f.path = path;
  handle = slot;
  return FileError::none;
}

int Files::readSequential(int handle, uint8_t* bytes) {
  if (handle < 0 || handle >= kMaxOpenFiles || !open_[handle].open || open_[handle].writable) {
    return kReadNoData;
  }
  uint8_t record[kRecordSize];
  const size_t got = std::fread(record, 1, kRecordSize, open_[handle].stream);
  if (got == 0) return kReadNoData;
  std::memset(record + got, 0, kRecordSize - got);
  std::memcpy(bytes, record, kRecordSize);
  return got == static_cast<size_t>(kRecordSize) ? kReadOk : kReadPartial;
}

}  // namespace pc
