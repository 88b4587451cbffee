# Keeps the layers of the source apart: reads every #include "..." line of
# the layered folders and fails on one that runs against them, then draws
# the house the includes make.
#
#   cmake -P tools/check_layers.cmake              the repository
#   cmake -DROOT=DIR -P tools/check_layers.cmake   another tree laid out alike
#
# Every target's include root is the repository's top folder (see
# cmake/TraxelTargets.cmake), so the compiler finds any header; this check
# is what keeps the arrows one way. From the bottom up:
#
#   platform/        the PC model: includes only itself
#   common/          the route format; of the PC model only the constants of
#                    platform/adapter.h
#   builder/ runner/ the programs' logic: common/ and platform/, never a host
#                    and never the other program
#   hosts/core/      what every host shares: the PC model only
#   hosts/...        the hosts: the core, each other and the PC model, never
#                    a program; the window module (hosts/window/module/) is
#                    a display, keyboard and speaker behind a plain C
#                    interface and sees only that interface and the PC's
#                    scan codes
#   composition roots (apps/builder.cpp, apps/runner.cpp, web/web_main.cpp)
#                    put a program on a host; apps/builder_facts.h and
#                    apps/runner_facts.h turn a program's view into the
#                    facts that the host core's announcements say
#
# tests/, bench/ and fuzz/ may include anything. Exits with status 1 and one
# line a fault when an include breaks the order.
cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED ROOT)
  get_filename_component(ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()

# name | where (a path prefix; the first rule that fits a file is its
# layer) | what its files may include (path prefixes; * for anything).
set(rules
  "roots|apps/builder.cpp|builder/program.h builder/view.h apps/builder_facts.h common/route_check.h hosts/native/host_main.h"
  "roots|apps/runner.cpp|runner/program.h runner/view.h apps/runner_facts.h common/route_check.h hosts/native/host_main.h"
  "roots|apps/builder_facts.h|builder/view.h hosts/core/announcer.h"
  "roots|apps/runner_facts.h|runner/view.h hosts/core/announcer.h"
  "roots|web/web_main.cpp|*"
  "platform|platform/|platform/"
  "common|common/|common/ platform/adapter.h"
  "builder|builder/|builder/ common/ platform/"
  "runner|runner/|runner/ common/ platform/"
  "host core|hosts/core/|hosts/core/ platform/"
  "window interface|hosts/window/window_module.h|"
  "window module|hosts/window/module/|hosts/window/module/ hosts/window/window_module.h platform/keyboard.h"
  "web host|hosts/web/|hosts/web/ hosts/core/ platform/"
  "native hosts|hosts/|hosts/core/ hosts/native/ hosts/headless/ hosts/window/window platform/")

# The rule whose prefix fits path: its name and what it allows.
function(layer_of path name_var allowed_var)
  set(${name_var} "" PARENT_SCOPE)
  set(${allowed_var} "" PARENT_SCOPE)
  foreach(rule IN LISTS rules)
    string(REPLACE "|" ";" parts "${rule}")
    list(GET parts 0 name)
    list(GET parts 1 prefix)
    list(GET parts 2 allowed)
    string(FIND "${path}" "${prefix}" at)
    if(at EQUAL 0)
      string(REPLACE " " ";" allowed "${allowed}")
      set(${name_var} "${name}" PARENT_SCOPE)
      set(${allowed_var} "${allowed}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${ROOT}"
     "${ROOT}/apps/*" "${ROOT}/platform/*" "${ROOT}/common/*" "${ROOT}/builder/*" "${ROOT}/runner/*" "${ROOT}/hosts/*"
     "${ROOT}/web/*.cpp" "${ROOT}/web/*.h")
list(FILTER files INCLUDE REGEX "\\.(cpp|h)$")
list(SORT files)

set(faults "")
set(edges "")
set(checked 0)
foreach(file IN LISTS files)
  layer_of("${file}" layer allowed)
  if(layer STREQUAL "")
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  file(STRINGS "${ROOT}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" included "${line}")
    set(ok FALSE)
    foreach(prefix IN LISTS allowed)
      string(FIND "${included}" "${prefix}" at)
      if(prefix STREQUAL "*" OR at EQUAL 0)
        set(ok TRUE)
        break()
      endif()
    endforeach()
    # A path that climbs out of its folder hides where it leads.
    if(included MATCHES "(^|/)\\.\\.(/|$)")
      set(ok FALSE)
    endif()
    if(NOT ok)
      string(REPLACE ";" " " may "${allowed}")
      list(APPEND faults "${file}: includes \"${included}\", but ${layer} may include only ${may}")
      continue()
    endif()
    layer_of("${included}" target unused)
    if(NOT target STREQUAL "" AND NOT target STREQUAL layer)
      list(APPEND edges "${layer} -> ${target}")
    endif()
  endforeach()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "no source files of the layered folders under ${ROOT}")
endif()

list(REMOVE_DUPLICATES edges)
list(SORT edges)
set(house "")
foreach(layer IN ITEMS roots "native hosts" "web host" "window module" "window interface" "host core" builder runner
                      common platform)
  set(below "")
  foreach(edge IN LISTS edges)
    if(edge MATCHES "^${layer} -> (.*)$")
      list(APPEND below "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  string(REPLACE ";" ", " below "${below}")
  if(below STREQUAL "")
    set(below "(nothing of the others)")
  endif()
  string(APPEND house "  ${layer}: ${below}\n")
endforeach()

if(faults)
  foreach(fault IN LISTS faults)
    message("${fault}")
  endforeach()
  list(LENGTH faults count)
  message(FATAL_ERROR "${count} include(s) run against the layers")
endif()
message("${checked} files, every include runs one way. Each layer includes:\n${house}")
