// A drive's folder: a route file found by its DOS name without regard to
// case, the regular file meant where several entries match (the one spelled
// as typed, else the first in the catalogue's order), symbolic links
// followed while they stay inside the folder and taken for a name that
// reaches outside when they do not; and the catalogue of the folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pc {

struct FoundFile {
  bool refused = false;  // the name, or the link it names, reaches outside the folder
  bool exists = false;   // a route file was found
  std::string path;      // the file found (a link's target), or the name as given in the folder
};

// The file base.extension means in directory.
FoundFile findFile(const std::string& directory, std::string_view base, std::string_view extension);

// Where path leads, without links, when that lies inside directory (the
// link rule of findFile, for a name that became a symbolic link after it
// was found); empty when it leads outside, nowhere, or round in a loop.
std::string pathInsideFolder(const std::string& directory, const std::string& path);

// The bases of the route files in directory whose names fit the
// 11-character pattern (8 name, 3 extension, '?' for any character), each as
// stored, in the catalogue's order. Only regular files and links to them
// inside the folder are listed, and only those with a valid DOS name.
std::vector<std::string> catalogue(const std::string& directory, const char* pattern11);

}  // namespace pc
