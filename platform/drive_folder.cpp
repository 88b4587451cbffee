#include "platform/drive_folder.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/dos_names.h"

namespace pc {

namespace fs = std::filesystem;

namespace {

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

}  // namespace

FoundFile findFile(const std::string& folder, std::string_view base, std::string_view extension) {
  FoundFile found;
  if (!validBase(base) || !validExtension(extension)) {
    found.refused = true;
    return found;
  }
  const fs::path directory = folder;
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

std::string pathInsideFolder(const std::string& folder, const std::string& path) {
  std::error_code ec;
  const fs::path root = fs::canonical(folder, ec);
  if (ec) return {};
  const fs::path target = fs::canonical(path, ec);
  if (ec || !inside(root, target)) return {};
  return target.string();
}

std::vector<std::string> catalogue(const std::string& folder, const char* pattern11) {
  std::error_code ec;
  const fs::path directory = folder;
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
  std::vector<std::string> bases;
  for (auto& [base, extension] : found) bases.push_back(std::move(base));
  return bases;
}

}  // namespace pc
