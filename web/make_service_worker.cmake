# Writes PAGE/sw.js from TEMPLATE: the list of every file of the page (the
# page's folder as built, the service worker itself left out) and a version
# made from their names and contents.
#   cmake -DPAGE=DIR -DTEMPLATE=sw.js.in -P make_service_worker.cmake
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${PAGE}" "${PAGE}/*")
list(REMOVE_ITEM files sw.js)
list(SORT files)
set(contents "")
set(PAGE_FILES "")
foreach(file IN LISTS files)
  file(SHA256 "${PAGE}/${file}" hash)
  string(APPEND contents "${file} ${hash}\n")
  # Names of demo routes may hold any character DOS allows but " and \.
  string(APPEND PAGE_FILES "\n  \"${file}\",")
endforeach()
string(SHA256 hash "${contents}")
string(SUBSTRING "${hash}" 0 16 PAGE_VERSION)
configure_file("${TEMPLATE}" "${PAGE}/sw.js" @ONLY)
list(LENGTH files count)
message(STATUS "Service worker: version ${PAGE_VERSION}, ${count} files")
