// --open LINK: a share link's route file stored in the route folder (the
// current drive), never replacing a different file of the same name without
// being asked.
#pragma once

#include <functional>
#include <string>

#include "hosts/native/share_link.h"

namespace host {

// What to do with a link's file when a different file of its name is in
// the folder.
enum class ClashAnswer { replace, keepBoth, storeNothing };

struct StoredRoute {
  std::string name;     // the file's name in the folder ("" when nothing was stored)
  std::string said;     // a line for the person: what was done
  bool written = false;  // false when the very file was there already, or nothing was stored
};

// A free name for a second file of this name: the base cut to make room for
// a number (webtest.rr, then webtest2.rr, ..., webte999.rr), as the page
// chooses one; empty when every one is taken.
std::string freeRouteName(const std::string& folder, const std::string& name);

// Stores route in folder. A file there of the same name without regard to
// case that holds the very bytes is kept as it is; a different one is
// replaced only when ask (given the question) answers replace. False with
// the reason when the file cannot be written.
bool storeSharedRoute(const std::string& folder, const SharedRoute& route,
                      const std::function<ClashAnswer(const std::string& question)>& ask, StoredRoute& stored,
                      std::string& error);

}  // namespace host
