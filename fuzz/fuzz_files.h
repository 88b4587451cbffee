// A directory of this process's own for the files a fuzz target writes and
// reads: on the memory file system when there is one, so that the route
// file's flush to the disk costs nothing; removed when the process ends.
// Several fuzzing processes at once each get their own.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace fuzz_support {

inline std::filesystem::path& directoryPath() {
  static std::filesystem::path path;
  return path;
}

inline void removeDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(directoryPath(), ignored);
}

inline const std::filesystem::path& fuzzDirectory() {
  std::filesystem::path& path = directoryPath();
  if (path.empty()) {
    std::error_code error;
    const bool memory = std::filesystem::is_directory("/dev/shm", error) && ::access("/dev/shm", W_OK) == 0;
    std::string pattern =
        ((memory ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path()) /
         "traxel-fuzz-XXXXXX")
            .string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern;
    std::atexit(removeDirectory);
  }
  return path;
}

// Removes every entry of the directory, so that each input starts afresh.
inline void emptyDirectory(const std::filesystem::path& dir) {
  std::error_code error;
  for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    std::error_code ignored;
    std::filesystem::remove_all(it->path(), ignored);
  }
}

}  // namespace fuzz_support
