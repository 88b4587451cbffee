// The user's own route folder (--home): $XDG_DATA_HOME/traxel, or
// ~/.local/share/traxel, made on first use and given the demo routes that
// are installed beside the programs. A file already in the folder is never
// written over, nor one whose name differs from a demo route's only in case
// (the programs find route names without regard to case).
#pragma once

#include <string>

namespace host {

// The folder from the environment's XDG_DATA_HOME and HOME (either may be
// null). An XDG_DATA_HOME that is not an absolute path is ignored, as the
// XDG base directory rules say. Empty when neither gives an absolute path.
std::string homeRouteFolder(const char* xdgDataHome, const char* home);

// Where the demo routes lie for the program at executablePath: the
// installed share/traxel/routes beside its bin folder, or the build tree's
// routes folder beside the program. Empty when neither exists.
std::string demoRouteFolder(const std::string& executablePath);

// The file that marks a folder that has had its demo routes.
inline constexpr const char* kDemoMark = ".traxel-demo-routes";

// Makes folder (and its parents) if it is not there, then, the first time
// only (until the folder has the mark kDemoMark), copies into it each route
// file (NAME.RR) of demoFolder that has no file of the same name, without
// regard to case, in folder. Each copy has no name until it is whole, so a
// first use that is stopped leaves nothing half made. An empty demoFolder
// copies nothing. False with a one-line description when the folder cannot
// be made (a path that fails part way leaves no folder made on the way); a
// demo route that cannot be copied is left out. A folder that is there but
// cannot be written is no failure (the runner can read it), but warning
// says it in one line.
bool prepareHomeRouteFolder(const std::string& folder, const std::string& demoFolder, std::string& error,
                            std::string& warning);

// The path of the running program, for demoRouteFolder: /proc/self/exe where
// the system has it, else argv0 as given.
std::string executablePath(const char* argv0);

}  // namespace host
