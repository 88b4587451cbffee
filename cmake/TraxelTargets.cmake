# How every target of the project is set up.
#
# traxel_target(TARGET)
#   Warnings on for the target's own sources, and the repository's top
#   folder as its include root: a file includes "platform/pc.h" or
#   "hosts/core/clock.h" by its place in the tree. Which folder may include
#   which is not left to the include paths: tools/check_layers.cmake reads
#   every #include line and fails on one that runs against the layers
#   (the test Layers.IncludesRunOneWay runs it).
#
# TRAXEL_ROOT is the repository's top folder; the web build sets it too.
include_guard(GLOBAL)

if(NOT DEFINED TRAXEL_ROOT)
  get_filename_component(TRAXEL_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()

function(traxel_target target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE" OR type STREQUAL "MODULE_LIBRARY")
    target_include_directories(${target} PRIVATE "${TRAXEL_ROOT}")
  else()
    target_include_directories(${target} PUBLIC "${TRAXEL_ROOT}")
  endif()
endfunction()

# traxel_program(NAME SOURCES...)
#   A program: its logic as the library traxel_NAME_logic (from SOURCES and
#   its folder's program.cpp, on the PC model and the shared route format),
#   and, natively, the program NAME on the native hosts, built at build/NAME
#   and installed as traxel-NAME, a name no other program has.
function(traxel_program name)
  add_library(traxel_${name}_logic STATIC ${ARGN} program.cpp)
  target_link_libraries(traxel_${name}_logic PUBLIC traxel_common traxel_platform)
  traxel_target(traxel_${name}_logic)
  if(NOT EMSCRIPTEN)
    add_executable(${name} "${TRAXEL_ROOT}/apps/${name}.cpp")
    target_link_libraries(${name} PRIVATE traxel_${name}_logic traxel_hosts)
    # The window module is loaded by the programs when a window opens.
    if(TARGET traxel_window_module)
      add_dependencies(${name} traxel_window_module)
    endif()
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
    traxel_target(${name})
    # A headless run loads the C library only: the C++ runtime is linked in
    # (the window module, loaded when a window opens, keeps the shared one;
    # no exception passes between them), and no library the program does
    # not call is loaded. The sanitizers keep the shared runtime, whose
    # allocation functions they replace.
    if(TRAXEL_STATIC_RUNTIME AND NOT TRAXEL_SANITIZE AND NOT TRAXEL_FUZZ)
      target_link_options(${name} PRIVATE -static-libstdc++ -static-libgcc LINKER:--as-needed LINKER:--gc-sections)
    endif()
    install(PROGRAMS $<TARGET_FILE:${name}> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME traxel-${name})
  endif()
endfunction()
