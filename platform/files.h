// The PC's file services over directories of the host. Drive 0 is the
// current drive, drives 1 to 4 are A to D; each maps to a directory (the
// working directory unless the host maps it elsewhere). They stand on three
// parts: DOS names (dos_names.h), the drive's folder (drive_folder.h) and
// replacing a file whole (atomic_replace.h). Names follow DOS:
// a base of 1 to 8 characters and an extension of up to 3, found without
// regard to ASCII case. A name that could reach outside its drive's
// directory (a path separator, a dot, a blank, a control character or any
// other character DOS forbids) is refused, and so is a symbolic link whose
// target lies outside it; a link whose target lies inside is followed.
// Only regular files (or links to them) are the programs' files: where a
// name matches several entries without regard to case, the regular file
// spelled as typed is meant, else the first in the catalogue's order.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_names.h"
#include "platform/drive_folder.h"

namespace pc {

struct DriveMap {
  // Index 0 is the current drive, 1 to 4 the drives A to D.
  std::array<std::string, 5> directory{".", ".", ".", ".", "."};
};

enum class FileError {
  none,
  badFileName,
  fileNotFound,
  diskFull,
  accessDenied,
  deviceIo,
  tooManyFiles,
};

// The platform's one-line message for a failure, e.g. "Bad file name".
const char* errorMessage(FileError error);

inline constexpr int kMaxOpenFiles = 4;

// Results of a sequential read, as DOS function 14h gives them.
inline constexpr int kReadOk = 0;
inline constexpr int kReadNoData = 1;   // the buffer is left as it was
inline constexpr int kReadPartial = 3;  // the rest of the record is zero bytes

class Files {
 public:
  explicit Files(DriveMap drives = {});
  ~Files();
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;

  const DriveMap& drives() const { return drives_; }

  // ---- Random-access record file (the builder's route file) ---------------
  // Opens "[X:]NAME.EXT", creating an empty file if none exists; an existing
  // file (found without regard to case) is opened without being emptied.
  // Records written go to new content beside it (a file without a name
  // where the file system allows, else a hidden one), holding the old
  // content with the records written over it; only closeRecordFile puts it
  // in the old file's place, in one rename. So a crash, a kill or a full
  // disk at any moment leaves either the old file or the new one whole.
  // Every refusal that rename would meet (a write-protected file or folder,
  // a shared folder with the sticky bit where the file is another user's)
  // comes here. Hidden new content that killed saves of this file left
  // behind is removed here; a live save's is not.
  FileError openRecordFile(std::string_view dosName, int& handle);
  // Writes one record as record number (from 1): the file is a row of
  // records of the length the program gives (as it tells DOS when it opens
  // a random file), each at (number - 1) x that length.
  FileError writeRecord(int handle, int32_t recordNumber, std::span<const uint8_t> record);
  // Flushes the new content to the disk and puts it in place.
  FileError closeRecordFile(int handle);

  // ---- File-control-block services (the runner) --------------------------
  // Directory search over a drive with an 11-character pattern (8 name, 3
  // extension, '?' matching any character). Matches come sorted by name
  // without regard to case (the catalogue's order), each name as stored,
  // padded with blanks to 8. Only regular files and links to them inside
  // the drive are returned, and only those with a valid DOS name.
  bool searchFirst(int drive, const char* pattern11, char* name8);
  bool searchNext(char* name8);
  // Opens drive:name.ext for sequential reads of 28-byte records. The name is
  // 8 characters padded with blanks, the extension 3. Blanks inside the name
  // and characters DOS forbids give badFileName.
  FileError openSequential(int drive, const char* name8, const char* extension3, int& handle);
  // Reads the next record, of the length of `record` (the record size the
  // program sets in its file control block): kReadOk, kReadNoData or
  // kReadPartial.
  int readSequential(int handle, std::span<uint8_t> record);

  // Closes a file. A record file closed this way keeps its old content: the
  // records written since it was opened are dropped (see closeRecordFile).
  void close(int handle);
  // Closes every open file as close() does.
  void closeAll();
  int openCount() const;

 private:
  struct OpenFile {
    bool open = false;
    bool writable = false;
    std::FILE* stream = nullptr;  // read stream
    int pendingFd = -1;           // record file: the new content, written in place
    std::string path;             // the file's own path
    std::string driveFolder;      // record file: the folder of its drive
    std::string pendingPath;      // record file: the new content's hidden name ("" while it has none)
    bool pending = false;         // record file: records written since opening
  };

  // The file drive:base.extension means (see drive_folder.h).
  FoundFile find(int drive, std::string_view base, std::string_view extension) const;

  int freeSlot() const;

  DriveMap drives_;
  OpenFile open_[kMaxOpenFiles];
  std::vector<std::string> matches_;
  size_t nextMatch_ = 0;
};

}  // namespace pc
