// Replacing a file whole. The records a program writes go to new content
// beside the file, a copy of the old file with the records written over it;
// only when it is complete does it take the file's place, in one rename.
// So a crash, a kill or a full disk at any moment leaves either the old file
// or the new one whole. Every refusal that the rename would meet is found
// before any work is done; new content is held under a lock while a save
// runs, and what killed saves left behind is cleared away.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/files.h"

namespace pc {

// The file services' failure for a system error (errno).
FileError fromErrno(int error);

// All of `size` bytes written at `at`; a write that takes nothing is a
// full disk.
FileError writeAt(int fd, const uint8_t* bytes, size_t size, off_t at);

// Makes the directory entry of path, once made or renamed, last.
void syncDirectory(const std::string& path);

// Whether new content made in `directory` may take the place of the file
// at path there (file null: a name not yet taken).
FileError replaceable(const std::string& directory, const std::string& path, const struct stat* file);

// Removes the hidden new content of target that saves which were killed
// left behind; a live save's stays.
void removeDeadSaves(const std::string& target);

// New content for target: a copy of the old file (or empty), open as fd and
// locked. Where the file system allows it has no name until it is complete
// (hiddenPath empty); elsewhere its hidden name beside the file, which no
// directory search lists. The old file is read through a descriptor that
// follows no link and waits on nothing: a name that became a symbolic link
// since it was found meets the drive's link rule again (one that leads
// out of driveFolder is a bad file name; one inside makes target its
// file), and one that became a FIFO or a device is refused.
FileError startNewContent(std::string& target, const std::string& driveFolder, int& fd, std::string& hiddenPath);

// Puts the finished new content fd in target's place: to the disk, given a
// hidden name if it had none, renamed over the file. The caller closes fd
// afterwards, which lets its lock go.
FileError replaceWithNewContent(int fd, const std::string& target, std::string& hiddenPath);

}  // namespace pc
