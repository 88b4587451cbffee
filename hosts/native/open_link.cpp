/*
 * Stores a shared file in a folder, asking before it replaces a different file of that name.
 * storeSharedRoute lists the entries whose names match in any case and compares the first with the
 * new data. On a difference the caller's ask function can choose to replace it, to use a free
 * numbered name or to store nothing. The data is written to a temporary file that is then renamed
 * into place.
 */
#include "hosts/native/open_link.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace host {

namespace {

bool sameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Folds ASCII letters only: 'a' (97) becomes 'A' (65), and other bytes must match exactly.
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

// The entries of folder whose names are name without regard to case; the
// one spelled as name first.
std::vector<std::string> entriesNamed(const std::string& folder, const std::string& name) {
  std::vector<std::string> found;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return found;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string entryName = entry->d_name;
    if (!sameName(entryName, name)) continue;
    if (entryName == name) found.insert(found.begin(), entryName);
    else found.push_back(entryName);
  }
  ::closedir(dir);
  return found;
}

bool readWhole(const std::string& path, std::vector<uint8_t>& bytes, size_t most) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  bytes.clear();
  uint8_t piece[4096];
  for (;;) {
    const ssize_t got = ::read(fd, piece, sizeof piece);
    if (got < 0 && errno == EINTR) continue;
    // With most at 5000, a first piece of 4096 leaves room for 904 bytes. A longer file gives
    // false, as a read error does; true needs the end of the file within the limit.
    if (got <= 0 || bytes.size() + static_cast<size_t>(got) > most) {
      ::close(fd);
      return got == 0;
    }
    bytes.insert(bytes.end(), piece, piece + got);
  }
}

bool isRegularFile(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Writes data under a hidden name in folder and renames it to name there,
// so that the file of that name is the old one or the whole new one.
bool writeWhole(const std::string& folder, const std::string& name, const std::vector<uint8_t>& data,
                std::string& error) {
  // The temporary file lies in the same folder because a rename cannot cross file systems.
  std::string temporary = folder + "/." + name + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    error = "cannot write in '" + folder + "'";
    return false;
  }
  bool ok = true;
  for (size_t done = 0; ok && done < data.size();) {
    const ssize_t put = ::write(fd, data.data() + done, data.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) ok = false;
    else done += static_cast<size_t>(put);
  }
  // mkstemp gives access to the owner alone, hence the new mode. fsync comes before the rename, so
  // that the name is not moved to data still unwritten.
  ok = ok && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && std::rename(temporary.c_str(), (folder + "/" + name).c_str()) == 0;
  if (!ok) {
    ::unlink(temporary.c_str());
    error = "cannot write '" + name + "' in '" + folder + "'";
  }
  return ok;
}

}  // namespace

// The name must contain a dot, or the second substr throws. The number takes room from the base to
// keep it within 8 characters: STATIONS.RR gives STATION2.RR and, at 10, STATIO10.RR. Empty when 2
// to 999 are all taken.
std::string freeRouteName(const std::string& folder, const std::string& name) {
  const size_t dot = name.rfind('.');
  const std::string base = name.substr(0, dot);
  const std::string extension = name.substr(dot);
  for (int n = 2; n < 1000; ++n) {
    const std::string suffix = std::to_string(n);
    const std::string candidate = base.substr(0, 8 - suffix.size()) + suffix + extension;
    if (entriesNamed(folder, candidate).empty()) return candidate;
  }
  return {};
}

bool storeSharedRoute(const std::string& folder, const SharedRoute& route,
                      const std::function<ClashAnswer(const std::string& question)>& ask, StoredRoute& stored,
                      std::string& error) {
  const std::vector<std::string> there = entriesNamed(folder, route.name);
  std::string target = route.name;
  if (!there.empty()) {
    const std::string& old = there.front();
    std::vector<uint8_t> bytes;
    if (isRegularFile(folder + "/" + old) && readWhole(folder + "/" + old, bytes, route.data.size()) &&
        bytes == route.data) {
      stored = {old, "This very file is already in " + folder + " as " + old + ".", false};
      return true;
    }
    const std::string other = freeRouteName(folder, route.name);
    const bool replaceable = isRegularFile(folder + "/" + old);
    // Stands when the old entry is no regular file, such as a folder or a symbolic link: ask is
    // not called then.
    ClashAnswer answer = ClashAnswer::keepBoth;
    if (replaceable) {
      answer = ask("A different " + old + " is already in " + folder + ". Replace it" +
                   (other.empty() ? std::string() : ", or keep both (this one as " + other + ")") + "?");
    }
    if (answer == ClashAnswer::keepBoth && other.empty()) answer = ClashAnswer::storeNothing;
    if (answer == ClashAnswer::storeNothing) {
      stored = {"", "Nothing has been stored.", false};
      return true;
    }
    // Replacing keeps the old entry's spelling, so no second file differing only in case appears
    // beside it.
    target = answer == ClashAnswer::replace ? old : other;
  }
  if (!writeWhole(folder, target, route.data, error)) return false;
  stored = {target, target + " is stored in " + folder + ".", true};
  return true;
}

}  // namespace host
