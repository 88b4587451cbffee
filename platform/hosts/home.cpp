#include "platform/hosts/home.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

namespace host {

namespace fs = std::filesystem;

namespace {

std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return text;
}

bool isRouteFileName(const fs::path& name) { return lowered(name.extension().string()) == ".rr"; }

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
void copyIfAbsent(const std::string& bytes, const fs::path& target) {
  const fs::path partial = target.parent_path() / ("." + target.filename().string() + "." +
                                                   std::to_string(::getpid()) + ".part");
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
  if (xdgDataHome != nullptr && xdgDataHome[0] == '/') return (fs::path(xdgDataHome) / "traxel").string();
  if (home != nullptr && home[0] == '/') return (fs::path(home) / ".local/share/traxel").string();
  return {};
}

std::string demoRouteFolder(const std::string& executablePath) {
  const fs::path bin = fs::path(executablePath).parent_path();
  std::error_code ec;
  for (const fs::path& candidate : {bin / ".." / "share" / "traxel" / "routes", bin / "routes"}) {
    if (fs::is_directory(candidate, ec)) return candidate.lexically_normal().string();
  }
  return {};
}

bool prepareHomeRouteFolder(const std::string& folder, const std::string& demoFolder, std::string& error) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (!fs::is_directory(folder, ec)) {
    error = "cannot make the route folder '" + folder + "'" + (ec ? ": " + ec.message() : "");
    return false;
  }
  if (demoFolder.empty()) return true;

  std::set<std::string> present;  // the folder's names, in lower case
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    present.insert(lowered(it->path().filename().string()));
  }
  if (ec) {
    error = "cannot read the route folder '" + folder + "': " + ec.message();
    return false;
  }
  for (fs::directory_iterator it(demoFolder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path name = it->path().filename();
    if (!isRouteFileName(name) || !it->is_regular_file(ec)) continue;
    if (!present.insert(lowered(name.string())).second) continue;
    std::ifstream in(it->path(), std::ios::binary);
    if (!in.is_open()) continue;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.bad()) copyIfAbsent(bytes, fs::path(folder) / name);
  }
  return true;
}

std::string executablePath(const char* argv0) {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) return self.string();
  return argv0 != nullptr ? std::string(argv0) : std::string();
}

}  // namespace host
