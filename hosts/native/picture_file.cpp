/*
 * Chooses the folder and name for a saved picture and creates its file. The caller takes a folder
 * from picturesFolder and a name from pictureFileName and hands both to savePictureFile, which
 * makes a new file and lets a callback fill it. An empty folder carries the "none found" case from
 * the first step to the last, where it becomes an error.
 */
#include "hosts/native/picture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace host {

namespace {

// A variable that is unset (null) or empty counts as not absolute.
bool absolute(const char* path) { return path != nullptr && path[0] == '/'; }

bool isFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// XDG_PICTURES_DIR="$HOME/Pictures" in the user's folders file: the path,
// or "" when the file does not name one.
std::string picturesInUserDirs(const std::string& file, const char* home) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const std::string key = "XDG_PICTURES_DIR=";
    // rfind from position 0 matches only at the start of the line, so a line commented out with #
    // is passed over. The first line that matches decides.
    if (line.rfind(key, 0) != 0) continue;
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (value.rfind("$HOME", 0) == 0) {
      if (!absolute(home)) return {};
      // "$HOME" is 5 characters: with a home of /home/me, "$HOME/Pictures" becomes
      // "/home/me/Pictures".
      value = std::string(home) + value.substr(5);
    }
    return value.empty() || value.front() != '/' ? std::string() : value;
  }
  return {};
}

}  // namespace

std::string picturesFolder(const char* xdgPicturesDir, const char* xdgConfigHome, const char* home) {
  if (absolute(xdgPicturesDir)) return xdgPicturesDir;
  std::string userDirs;
  if (absolute(xdgConfigHome)) {
    userDirs = std::string(xdgConfigHome) + "/user-dirs.dirs";
  } else if (absolute(home)) {
    userDirs = std::string(home) + "/.config/user-dirs.dirs";
  }
  if (!userDirs.empty()) {
    const std::string named = picturesInUserDirs(userDirs, home);
    if (!named.empty() && isFolder(named)) return named;
  }
  return absolute(home) ? std::string(home) : std::string();
}

std::string pictureFileName(std::string_view program, std::string_view route, const std::tm& time) {
  std::string name = "traxel-" + std::string(program);
  const size_t colon = route.rfind(':');
  if (colon != std::string_view::npos) route.remove_prefix(colon + 1);
  std::string kept;
  for (const char c : route) {
    // Slashes and dots are dropped as well, so the route cannot add a folder to the name:
    // "C:WEB-1.RR" gives "WEB1RR".
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) kept += c;
  }
  if (!kept.empty()) name += "-" + kept;
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "-%04d%02d%02d-%02d%02d%02d.png", time.tm_year + 1900, time.tm_mon + 1,
                time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec);
  return name + stamp;
}

bool savePictureFile(const std::string& folder, const std::string& name, const PictureWriter& write,
                     std::string& path, std::string& error) {
  if (folder.empty()) {
    error = "no folder for pictures (HOME is not set)";
    return false;
  }
  // With no dot, stem is the whole name and the number goes at its end.
  const size_t dot = name.rfind('.');
  const std::string stem = name.substr(0, dot);
  const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
  int fd = -1;
  std::string tried;
  for (int n = 1; n <= 100 && fd < 0; ++n) {
    tried = folder + "/" + (n == 1 ? name : stem + "-" + std::to_string(n) + extension);
    // A new file only, never one already there (nor through a link).
    fd = ::open(tried.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    // Only a taken name is worth another try; other failures end the search with their errno kept
    // for the message.
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    error = "cannot save the picture in " + folder + ": " + std::strerror(errno);
    return false;
  }
  std::string why;
  // The callback must leave fd open, as it is synced and closed below.
  bool written = write(fd, why);
  // EINVAL and EROFS mean the file does not support syncing, not that the picture was lost.
  if (written && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
    why = std::strerror(errno);
    written = false;
  }
  // close comes first in the condition so that it runs even after a failed write, whose reason is
  // then kept.
  if (::close(fd) != 0 && written) {
    why = std::strerror(errno);
    written = false;
  }
  if (!written) {
    ::unlink(tried.c_str());
    error = "cannot save the picture as " + tried + ": " + why;
    return false;
  }
  path = tried;
  return true;
}

}  // namespace host
