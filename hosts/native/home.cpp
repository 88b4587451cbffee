#include "hosts/native/home.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "hosts/core/shown_text.h"
#include "hosts/native/stop_signals.h"

// Plain POSIX calls: this file is part of every quick build of the programs
// (tools/start.sh), and <filesystem> would cost it most of its compile time.
namespace host {

namespace {

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  }
  return out;
}

bool isDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isRegularFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool isRouteFileName(std::string_view name) {
  return name.size() > 3 && lowered(name.substr(name.size() - 3)) == ".rr";
}

// True when the system can take path as a whole and each of its names.
bool pathFits(const std::string& path) {
  if (path.size() >= PATH_MAX) return false;
  size_t start = 0;
  while (start < path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end - start > NAME_MAX) return false;
    start = end + 1;
  }
  return true;
}

// Makes path and every missing parent; errno tells why it failed. A path
// that fails part way leaves none of the folders this call made.
bool makeFolders(const std::string& path) {
  if (!pathFits(path)) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::vector<std::string> made;
  const auto undo = [&made] {
    const int why = errno;
    for (auto it = made.rbegin(); it != made.rend(); ++it) ::rmdir(it->c_str());
    errno = why;
  };
  for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (!part.empty()) {
      if (::mkdir(part.c_str(), 0755) == 0) {
        made.push_back(part);
      } else if (errno != EEXIST) {
        undo();
        return false;
      }
    }
    if (slash == std::string::npos) break;
  }
  if (isDirectory(path)) return true;
  errno = ENOTDIR;
  undo();
  return false;
}

// The entries of a folder, in lower case; false when it cannot be read.
bool lowerCaseNames(const std::string& folder, std::vector<std::string>& names) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return false;
  while (const dirent* entry = ::readdir(dir)) names.push_back(lowered(entry->d_name));
  ::closedir(dir);
  return true;
}

bool readAll(const std::string& path, std::string& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat kind {};
  if (::fstat(fd, &kind) != 0 || !S_ISREG(kind.st_mode)) {
    ::close(fd);
    return false;
  }
  char buffer[4096];
  ssize_t n = 0;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
    if (n > 0) bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return n == 0;
}

bool writeAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The name a copy has while it is written, where it cannot be written
// without one.
std::string partialName(const std::string& name, pid_t pid) {
  return "." + name + "." + std::to_string(pid) + ".part";
}

// Writes bytes to target only if no file of that name is there, and never
// leaves a half-written target, nor anything else, whenever the program is
// stopped: the copy is written with no name at all and linked into place
// once whole, which fails when the name is taken.
bool copyUnnamed(const std::string& bytes, const std::string& folder, const std::string& target) {
#if defined(O_TMPFILE)
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  ::fchmod(fd, 0644);
  bool placed = false;
  if (writeAll(fd, bytes) && ::fsync(fd) == 0) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    placed = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0 || errno == EEXIST;
  }
  ::close(fd);
  return placed;
#else
  (void)bytes;
  (void)folder;
  (void)target;
  return false;
#endif
}

// Where a file system cannot make unnamed files: beside the target under
// a name of its own, linked into place.
void copyIfAbsent(const std::string& bytes, const std::string& folder, const std::string& name) {
  const std::string target = folder + "/" + name;
  if (copyUnnamed(bytes, folder, target)) return;
  const std::string partial = folder + "/" + partialName(name, ::getpid());
  const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
  ::close(fd);
  if (written && ::link(partial.c_str(), target.c_str()) != 0 && errno != EEXIST) {
    // A file system without hard links: create the target only if it is
    // absent, and remove it again when it cannot be written whole.
    const int direct = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (direct >= 0) {
      const bool whole = writeAll(direct, bytes);
      ::close(direct);
      if (!whole) ::unlink(target.c_str());
    }
  }
  ::unlink(partial.c_str());
}

// Copies that a stopped first use left under their partial names (by a
// process that is gone) go.
void removeDeadPartials(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> dead;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    constexpr std::string_view kEnd = ".part";
    if (name.size() < 8 || name[0] != '.' || name.substr(name.size() - kEnd.size()) != kEnd) continue;
    const std::string_view rest = name.substr(0, name.size() - kEnd.size());
    const size_t dot = rest.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == rest.size()) continue;
    const std::string digits(rest.substr(dot + 1));
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) continue;
    const auto pid = static_cast<pid_t>(std::stol(digits));
    if (pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
    dead.emplace_back(name);
  }
  ::closedir(dir);
  for (const std::string& name : dead) ::unlink((folder + "/" + name).c_str());
}

}  // namespace

std::string homeRouteFolder(const char* xdgDataHome, const char* home) {
  if (xdgDataHome != nullptr && xdgDataHome[0] == '/') return std::string(xdgDataHome) + "/traxel";
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/share/traxel";
  return {};
}

std::string demoRouteFolder(const std::string& executablePath) {
  const size_t slash = executablePath.rfind('/');
  const std::string bin = slash == std::string::npos ? "." : executablePath.substr(0, slash);
  for (const std::string& candidate : {bin + "/../share/traxel/routes", bin + "/routes"}) {
    if (isDirectory(candidate)) return candidate;
  }
  return {};
}

bool prepareHomeRouteFolder(const std::string& folder, const std::string& demoFolder, std::string& error,
                            std::string& warning) {
  warning.clear();
  if (!makeFolders(folder)) {
    error = "cannot make the route folder '" + shownText(folder) + "': " + std::strerror(errno);
    return false;
  }
  std::vector<std::string> present;
  if (!lowerCaseNames(folder, present)) {
    error = "cannot read the route folder '" + shownText(folder) + "': " + std::strerror(errno);
    return false;
  }
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    warning = "the route folder '" + shownText(folder) + "' cannot be written (" + std::strerror(errno) +
              "): no demo routes are put there, and no layout can be saved there";
    return true;
  }
  removeDeadPartials(folder);
  // The demo routes are given once: a route the person has deleted since
  // stays deleted.
  const std::string mark = folder + "/" + kDemoMark;
  struct stat marked {};
  if (::lstat(mark.c_str(), &marked) == 0) return true;
  DIR* demos = demoFolder.empty() ? nullptr : ::opendir(demoFolder.c_str());
  if (demos == nullptr) return true;
  while (const dirent* entry = ::readdir(demos)) {
    const std::string name = entry->d_name;
    const std::string path = demoFolder + "/" + name;
    if (!isRouteFileName(name) || !isRegularFile(path)) continue;
    bool taken = false;
    for (const std::string& p : present) taken = taken || p == lowered(name);
    std::string bytes;
    if (!taken && readAll(path, bytes)) copyIfAbsent(bytes, folder, name);
    // A stop signal ends the first use between two copies; the mark is
    // not made, so the next start gives the rest.
    if (stopRequested()) break;
  }
  ::closedir(demos);
  if (!stopRequested()) {
    const int fd = ::open(mark.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
      static constexpr char kText[] = "The demo routes were put in this folder; they are not put here again.\n";
      writeAll(fd, kText);
      ::close(fd);
    }
  }
  return true;
}

std::string executablePath(const char* argv0) {
  char path[4096];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n > 0) return std::string(path, static_cast<size_t>(n));
  return argv0 != nullptr ? std::string(argv0) : std::string();
}

}  // namespace host
