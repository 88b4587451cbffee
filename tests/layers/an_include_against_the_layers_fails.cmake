# Runs the layer check on a small tree (upward/) whose files include
# against the layers, each in another way, beside a file whose includes
# keep to them: the check must fail and name every fault, and only those.
#   cmake -DCHECK=tools/check_layers.cmake -P an_include_against_the_layers_fails.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_CURRENT_LIST_DIR}/upward -P ${CHECK}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(status EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with includes against the layers:\n${out}")
endif()
set(expected
  "platform/screen.h: includes \"runner/state.h\""
  "builder/editing/sketch_editor.cpp: includes \"hosts/native/session.h\""
  "runner/shell/menu.cpp: includes \"builder/state.h\""
  "hosts/core/clock.h: includes \"builder/state.h\""
  "hosts/window/module/window_sdl.cpp: includes \"hosts/core/picture.h\""
  "common/route_records.cpp: includes \"../runner/state.h\""
  "common/route_records.cpp: includes \"platform/pc.h\""
  "7 include(s) run against the layers")
foreach(line IN LISTS expected)
  string(FIND "${out}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the check did not say: ${line}\nIt said:\n${out}")
  endif()
endforeach()
foreach(allowed IN ITEMS "runner/railway/motion.cpp:" "includes \"platform/font8x8.h\""
                         "includes \"builder/editing/editing.h\"" "includes \"platform/timer.h\""
                         "includes \"hosts/window/window_module.h\"" "includes \"platform/adapter.h\"")
  string(FIND "${out}" "${allowed}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the check refused an include that keeps to the layers (${allowed}):\n${out}")
  endif()
endforeach()
