/*
 * Keeps a small table of open files whose handles are slot indices, shared by record files being
 * written and streams being read. A record file passes through three steps: opening checks and
 * takes a slot, the first record written starts the new content, and closeRecordFile puts that
 * content in place. Plain close() drops it instead. Directory searches use one match list for the
 * whole object, so a new searchFirst ends the search before it.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/atomic_replace.h"
#include "platform/dos_names.h"
#include "platform/drive_folder.h"

namespace pc {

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

Files::Files(DriveMap drives) : drives_(std::move(drives)) {}

// A record file still open here loses the records written to it, because closeAll() never puts new
// content in place.
Files::~Files() { closeAll(); }

FoundFile Files::find(int drive, std::string_view base, std::string_view extension) const {
  // The drive is an index into five directories, so it is checked before use. A bad one counts as
  // refused, which both open methods turn into badFileName.
  if (drive < 0 || drive > 4) return FoundFile{true, false, {}};
  return findFile(drives_.directory[static_cast<size_t>(drive)], base, extension);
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
  // The slot is looked for before the file, so a full table fails without creating anything on
  // disk.
  const int slot = freeSlot();
  if (slot < 0) return FileError::tooManyFiles;
  const FoundFile found = find(name.drive, name.base, name.extension);
  if (found.refused) return FileError::badFileName;
  const std::string& path = found.path;
  const std::string directory = std::filesystem::path(path).parent_path().string();

  // Every refusal that putting the new content in the file's place will
  // meet comes here, before any record is due, as a write-protected disk's
  // does: the new content is made beside the file and renamed over it.
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    // When no regular file matches, find() returns the name as typed, so a directory of that name
    // is caught here.
    if (!S_ISREG(info.st_mode)) return FileError::accessDenied;
    if (::access(path.c_str(), W_OK) != 0) return fromErrno(errno);
    const FileError error = replaceable(directory, path, &info);
    if (error != FileError::none) return error;
  } else {
    if (errno != ENOENT) return fromErrno(errno);
    const FileError error = replaceable(directory, path, nullptr);
    if (error != FileError::none) return error;
    // O_EXCL makes this fail if an entry of that name has turned up since the stat, or if the name
    // is a dangling link, which stat also reports as absent. The empty file made here stays even
    // if no record is ever written.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return fromErrno(errno);
    ::close(fd);
    syncDirectory(path);
  }
  removeDeadSaves(path);
  // freeSlot() reserves nothing. The slot is filled only after the last step that can fail, so an
  // error leaves the table and the caller's handle as they were.
  OpenFile& f = open_[slot];
  f = OpenFile{};
  f.open = true;
  f.writable = true;
  f.path = path;
  f.driveFolder = drives_.directory[static_cast<size_t>(name.drive)];
  handle = slot;
  return FileError::none;
}

FileError Files::writeRecord(int handle, int32_t recordNumber, std::span<const uint8_t> record) {
  if (handle < 0 || handle >= kMaxOpenFiles || !open_[handle].open || !open_[handle].writable) {
    return FileError::deviceIo;
  }
  if (recordNumber < 1 || record.empty()) return FileError::deviceIo;
  OpenFile& f = open_[handle];
  // The new content is started by the first record, so a file opened and closed without a write is
  // not replaced. If starting it fails, pending stays false and the next record tries again.
  if (!f.pending) {
    const FileError error = startNewContent(f.path, f.driveFolder, f.pendingFd, f.pendingPath);
    if (error != FileError::none) return error;
    f.pending = true;
  }
  // One write in place, unbuffered: a full disk shows at the record that
  // does not fit.
  const auto at = static_cast<off_t>(recordNumber - 1) * static_cast<off_t>(record.size());
  // Record 3 of 28 bytes goes to offset 2 x 28 = 56. The offset comes from this record's own
  // length, so each write to a handle must pass the same length. Both factors are widened to off_t
  // before the multiplication.
  return writeAt(f.pendingFd, record.data(), record.size(), at);
}

FileError Files::closeRecordFile(int handle) {
  if (handle < 0 || handle >= kMaxOpenFiles || !open_[handle].open) return FileError::deviceIo;
  OpenFile& f = open_[handle];
  FileError result = FileError::none;
  if (f.pending) {
    result = replaceWithNewContent(f.pendingFd, f.path, f.pendingPath);
    // After a failure pending stays set, so that close() below removes the hidden file if it has a
    // name.
    if (result == FileError::none) f.pending = false;
    // The lock goes only now that the new content has its place.
    ::close(f.pendingFd);
    // Without this, close() would close the same descriptor number again, which might by then
    // belong to another file.
    f.pendingFd = -1;
  }
  // The slot is freed whatever the result, so the handle can't be used to try again.
  close(handle);
  return result;
}

void Files::close(int handle) {
  // An unused or already closed handle is ignored, which lets closeAll() visit each slot without
  // checking it.
  if (handle < 0 || handle >= kMaxOpenFiles || !open_[handle].open) return;
  OpenFile& f = open_[handle];
  // fclose also closes the descriptor the stream was made from, so only pendingFd needs its own
  // close.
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
  // The list is taken once: files added or removed later don't change what searchNext returns.
  matches_ = catalogue(drives_.directory[static_cast<size_t>(drive)], pattern11);
  return searchNext(name8);
}

bool Files::searchNext(char* name8) {
  if (nextMatch_ >= matches_.size()) return false;
  const std::string& base = matches_[nextMatch_++];
  // name8 gets exactly 8 bytes and no terminating zero. When there is no further match it is left
  // untouched.
  std::memset(name8, ' ', 8);
  std::memcpy(name8, base.data(), std::min<size_t>(base.size(), 8));
  return true;
}

FileError Files::openSequential(int drive, const char* name8, const char* extension3, int& handle) {
  const std::string base = trimBlanks(name8, 8);
  const std::string extension = trimBlanks(extension3, 3);
  if (drive < 0 || drive > 4) return FileError::badFileName;
  // Tested before validBase, which would turn an all-blank name into badFileName.
  if (base.empty()) return FileError::fileNotFound;
  if (!validBase(base) || !validExtension(extension)) return FileError::badFileName;
  const int slot = freeSlot();
  if (slot < 0) return FileError::tooManyFiles;
  const FoundFile found = find(drive, base, extension);
  if (found.refused) return FileError::badFileName;
  const std::string& path = found.path;
  // Non-blocking so that a FIFO can't hold the open; only a regular file is
  // read, and a link only as found (its target inside the drive).
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return fromErrno(errno);
  struct stat info {};
  // The check is made on the open descriptor, not the path, so it holds for the very file that
  // will be read even if the name is replaced meanwhile.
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
  // A record file has no read stream, so writable handles are turned away here. An empty record
  // has no room for the first byte.
  if (handle < 0 || handle >= kMaxOpenFiles || !open_[handle].open || open_[handle].writable || record.empty()) {
    return kReadNoData;
  }
  // A read that finds no data leaves the record as it was: its first byte
  // is taken alone before any byte of the record is written.
  std::FILE* stream = open_[handle].stream;
  const int first = std::fgetc(stream);
  if (first == EOF) return kReadNoData;
  record[0] = static_cast<uint8_t>(first);
  // With 10 bytes left and a 28-byte record, fread asks for 27 and gets 9, so got is 10, the last
  // 18 bytes become zero and the result is kReadPartial. The next call returns kReadNoData.
  const size_t got = 1 + std::fread(record.data() + 1, 1, record.size() - 1, stream);
  std::memset(record.data() + got, 0, record.size() - got);
  return got == record.size() ? kReadOk : kReadPartial;
}

}  // namespace pc
