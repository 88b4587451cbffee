#include "hosts/native/home.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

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

// Makes path and every missing parent; errno tells why it failed.
bool makeFolders(const std::string& path) {
  for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (!part.empty() && ::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  if (isDirectory(path)) return true;
  errno = ENOTDIR;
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
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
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

// Writes bytes to target only if no file of that name is there, and never
// leaves a half-written target: the copy is written beside it under a name
// of its own and linked into place, which fails when the name is taken.
void copyIfAbsent(const std::string& bytes, const std::string& folder, const std::string& name) {
  const std::string target = folder + "/" + name;
  const std::string partial = folder + "/." + name + "." + std::to_string(::getpid()) + ".part";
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

bool prepareHomeRouteFolder(const std::string& folder, const std::string& demoFolder, std::string& error) {
  if (!makeFolders(folder)) {
    error = "cannot make the route folder '" + folder + "': " + std::strerror(errno);
    return false;
  }
  std::vector<std::string> present;
  if (!lowerCaseNames(folder, present)) {
    error = "cannot read the route folder '" + folder + "': " + std::strerror(errno);
    return false;
  }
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
  }
  ::closedir(demos);
  return true;
}

std::string executablePath(const char* argv0) {
  char path[4096];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n > 0) return std::string(path, static_cast<size_t>(n));
  return argv0 != nullptr ? std::string(argv0) : std::string();
}

}  // namespace host
