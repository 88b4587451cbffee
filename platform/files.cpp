#include "platform/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__linux__)
#include <linux/capability.h>
#include <sys/syscall.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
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

std::string upperCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), upper);
  return text;
}

// The catalogue's order: by name without regard to case, then as stored,
// then by extension as stored.
bool catalogueBefore(const std::string& baseA, const std::string& extensionA, const std::string& baseB,
                     const std::string& extensionB) {
  const std::string a = upperCase(baseA);
  const std::string b = upperCase(baseB);
  if (a != b) return a < b;
  if (baseA != baseB) return baseA < baseB;
  return extensionA < extensionB;
}

// True when path lies inside root, both without links or dots.
bool inside(const fs::path& root, const fs::path& path) {
  auto r = root.begin();
  auto p = path.begin();
  for (; r != root.end(); ++r, ++p) {
    if (p == path.end() || *r != *p) return false;
  }
  return p != path.end();
}

// What a directory entry is to the file services.
struct EntryKind {
  enum { other, routeFile, outside } kind = other;
  fs::path file;  // a route file: the file itself, a link's target for a link
};

// Only regular files are route files. A symbolic link is followed when its
// target lies inside the drive's directory (root, without links) and is
// taken for a name that reaches outside when it does not.
EntryKind inspect(const fs::path& root, const fs::directory_entry& entry) {
  std::error_code ec;
  const fs::file_status own = entry.symlink_status(ec);
  if (ec) return {};
  if (fs::is_regular_file(own)) return {EntryKind::routeFile, entry.path()};
  if (!fs::is_symlink(own) || root.empty()) return {};
  fs::path target = fs::canonical(entry.path(), ec);
  if (ec) {
    // Dangling or looping: where it leads as far as it can be followed.
    target = entry.path();
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(target, ec)); ++hops) {
      const fs::path next = fs::read_symlink(target, ec);
      if (ec) return {EntryKind::outside, {}};
      target = next.is_absolute() ? next : target.parent_path() / next;
    }
    target = fs::weakly_canonical(target, ec);
    if (ec || !inside(root, target)) return {EntryKind::outside, {}};
    return {};
  }
  if (!inside(root, target)) return {EntryKind::outside, {}};
  if (fs::is_regular_file(target, ec)) return {EntryKind::routeFile, target};
  return {};
}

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

// Whether new content made in `directory` may take the place of `file`
// there (file null: a name not yet taken): the directory must take new
// files and let entries be replaced, and in a folder with the sticky bit
// (a shared one, such as /tmp) only the file's owner, the folder's owner
// or a user with the power over every file's owner may replace the file.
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

// A save holds a lock on its new content from the moment it has a name
// until it has taken the file's place; the lock goes with the process. So
// hidden new content of this file that nobody holds was left by a save
// that was killed, and goes; one that a live builder still writes stays.
void removeDeadSaves(const fs::path& target) {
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

Files::Found Files::find(int drive, std::string_view base, std::string_view extension) const {
  Found found;
  if (drive < 0 || drive > 4 || !validPart(base, 8, false) || !validPart(extension, 3, true)) {
    found.refused = true;
    return found;
  }
  const fs::path directory = drives_.directory[static_cast<size_t>(drive)];
  std::error_code ec;
  const fs::path root = fs::canonical(directory, ec);
  // The route file meant, of all entries whose name matches without regard
  // to case: the one spelled as typed, else the first in the catalogue.
  std::string bestBase;
  std::string bestExtension;
  int bestRank = 0;
  bool outside = false;
  for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
    std::string entryBase;
    std::string entryExtension;
    if (!splitEntryName(it->path().filename().string(), entryBase, entryExtension)) continue;
    if (!sameIgnoringCase(entryBase, base) || !sameIgnoringCase(entryExtension, extension)) continue;
    const EntryKind kind = inspect(root, *it);
    if (kind.kind == EntryKind::outside) outside = true;
    if (kind.kind != EntryKind::routeFile) continue;
    const int rank = (entryBase == base ? 0 : 2) + (entryExtension == extension ? 0 : 1);
    if (!found.exists || rank < bestRank ||
        (rank == bestRank && catalogueBefore(entryBase, entryExtension, bestBase, bestExtension))) {
      found.exists = true;
      found.path = kind.file.string();
      bestBase = entryBase;
      bestExtension = entryExtension;
      bestRank = rank;
    }
  }
  if (found.exists) return found;
  if (outside) {
    // Only a link that leads out of the drive has this name.
    found.refused = true;
    return found;
  }
  std::string name(base);
  if (!extension.empty()) name += "." + std::string(extension);
  found.path = (directory / name).string();
  return found;
}

std::string Files::hostPath(int drive, std::string_view base, std::string_view extension) const {
  const Found found = find(drive, base, extension);
  return found.refused ? std::string() : found.path;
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
  const Found found = find(name.drive, name.base, name.extension);
  if (found.refused) return FileError::badFileName;
  const std::string& path = found.path;
  const std::string directory = fs::path(path).parent_path().string();

  // Every refusal that putting the new content in the file's place will
  // meet comes here, before any record is due, as a write-protected disk's
  // does: the new content is made beside the file and renamed over it.
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode)) return FileError::accessDenied;
    if (::access(path.c_str(), W_OK) != 0) return fromErrno(errno);
    const FileError error = replaceable(directory, path, &info);
    if (error != FileError::none) return error;
  } else {
    if (errno != ENOENT) return fromErrno(errno);
    const FileError error = replaceable(directory, path, nullptr);
    if (error != FileError::none) return error;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return fromErrno(errno);
    ::close(fd);
    syncDirectory(path);
  }
  removeDeadSaves(path);
  OpenFile& f = open_[slot];
  f = OpenFile{};
  f.open = true;
  f.writable = true;
  f.path = path;
  handle = slot;
  return FileError::none;
}

FileError Files::startPending(OpenFile& f) {
  // The new content starts as a copy of the old file. Where the file
  // system allows, it is a file without a name until it is complete;
  // elsewhere it has a hidden name beside the file that no directory search
  // lists. Either way the save holds a lock on it (see removeDeadSaves).
  const fs::path target(f.path);
  const fs::path directory = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  int fd = -1;
#if defined(__linux__) && defined(O_TMPFILE)
  // Naming it later goes through /proc/self/fd.
  if (::access("/proc/self/fd", X_OK) == 0) {
    fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return fromErrno(errno);
    if (fd >= 0) ::flock(fd, LOCK_EX);
  }
#endif
  f.pendingPath.clear();
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    std::string pattern = (directory / (pendingPrefix(target) + "XXXXXX")).string();
    const int made = ::mkstemp(pattern.data());
    if (made < 0) return fromErrno(errno);
    // A save that looks for dead ones may have taken the name away before
    // the lock was on it: then another name.
    if (::flock(made, LOCK_EX) == 0 && nameLeadsTo(pattern, made)) {
      fd = made;
      f.pendingPath = pattern;
    } else {
      ::close(made);
    }
  }
  if (fd < 0) return FileError::deviceIo;
  struct stat info {};
  if (::stat(f.path.c_str(), &info) == 0) ::fchmod(fd, info.st_mode & 07777);
  const int old = ::open(f.path.c_str(), O_RDONLY | O_CLOEXEC);
  const FileError copied = old >= 0 ? copyContent(old, fd) : FileError::none;
  if (old >= 0) ::close(old);
  if (copied != FileError::none) {
    if (!f.pendingPath.empty()) ::unlink(f.pendingPath.c_str());
    ::close(fd);
    f.pendingPath.clear();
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

FileError Files::writeRecord(int handle, int32_t recordNumber, std::span<const uint8_t> record) {
  if (handle < 0 || handle >= kMaxOpenFiles || !open_[handle].open || !open_[handle].writable) {
    return FileError::deviceIo;
  }
  if (recordNumber < 1 || record.empty()) return FileError::deviceIo;
  OpenFile& f = open_[handle];
  if (!f.pending) {
    const FileError error = startPending(f);
    if (error != FileError::none) return error;
  }
  // One write in place, unbuffered: a full disk shows at the record that
  // does not fit.
  const auto at = static_cast<off_t>(recordNumber - 1) * static_cast<off_t>(record.size());
  return writeAt(f.pendingFd, record.data(), record.size(), at);
}

FileError Files::closeRecordFile(int handle) {
  if (handle < 0 || handle >= kMaxOpenFiles || !open_[handle].open) return FileError::deviceIo;
  OpenFile& f = open_[handle];
  FileError result = FileError::none;
  if (f.pending) {
    errno = 0;
    if (::fsync(f.pendingFd) != 0) result = fromErrno(errno);
    if (result == FileError::none && f.pendingPath.empty()) result = nameNewContent(f.pendingFd, f.path, f.pendingPath);
    if (result == FileError::none && std::rename(f.pendingPath.c_str(), f.path.c_str()) != 0) {
      result = fromErrno(errno);
    }
    if (result == FileError::none) {
      syncDirectory(f.path);
      f.pending = false;
    }
    // The lock goes only now that the new content has its place.
    ::close(f.pendingFd);
    f.pendingFd = -1;
  }
  close(handle);
  return result;
}

void Files::close(int handle) {
  if (handle < 0 || handle >= kMaxOpenFiles || !open_[handle].open) return;
  OpenFile& f = open_[handle];
  if (f.stream != nullptr) std::fclose(f.stream);
  if (f.pending && !f.pendingPath.empty()) ::unlink(f.pendingPath.c_str());
  if (f.pendingFd >= 0) ::close(f.pendingFd);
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
  const fs::path root = fs::canonical(directory, ec);
  std::vector<std::pair<std::string, std::string>> found;
  for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
    std::string base;
    std::string extension;
    if (!splitEntryName(it->path().filename().string(), base, extension)) continue;
    if (!fitsPattern(base, pattern11, 8) || !fitsPattern(extension, pattern11 + 8, 3)) continue;
    if (inspect(root, *it).kind == EntryKind::routeFile) found.emplace_back(base, extension);
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    return catalogueBefore(a.first, a.second, b.first, b.second);
  });
  for (auto& [base, extension] : found) matches_.push_back(std::move(base));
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
  const Found found = find(drive, base, extension);
  if (found.refused) return FileError::badFileName;
  const std::string& path = found.path;
  // Non-blocking so that a FIFO can't hold the open; only a regular file is
  // read, and a link only as found (its target inside the drive).
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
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

int Files::readSequential(int handle, std::span<uint8_t> record) {
  if (handle < 0 || handle >= kMaxOpenFiles || !open_[handle].open || open_[handle].writable || record.empty()) {
    return kReadNoData;
  }
  // A read that finds no data leaves the record as it was: its first byte
  // is taken alone before any byte of the record is written.
  std::FILE* stream = open_[handle].stream;
  const int first = std::fgetc(stream);
  if (first == EOF) return kReadNoData;
  record[0] = static_cast<uint8_t>(first);
  const size_t got = 1 + std::fread(record.data() + 1, 1, record.size() - 1, stream);
  std::memset(record.data() + got, 0, record.size() - got);
  return got == record.size() ? kReadOk : kReadPartial;
}

}  // namespace pc
