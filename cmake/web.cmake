# SPDX-License-Identifier: GPL-3.0-or-later
# The game as a web page and the search benchmark for the web, built with
# emscripten (emcmake cmake; scripts/web.sh does it all): the same core,
# the web backend in place of the window.
#
# The game's loops wait and poll through the backend, and there the page
# takes control back: Asyncify turns those calls into returns to the page
# and back. The run-time error trap needs C++ exceptions.
target_compile_options(morvelin_options INTERFACE -fexceptions)
target_link_options(morvelin_options INTERFACE -fexceptions)

# The page has no UCI engine to find a book for; its book lies in the
# game's own directory.
set_source_files_properties("${CMAKE_SOURCE_DIR}/src/uci/uci_options.cpp" PROPERTIES COMPILE_DEFINITIONS
  "MORVELIN_INSTALLED_BOOK=\"avaukset.rnd\";MORVELIN_SOURCE_BOOK=\"avaukset.rnd\"")

add_library(platform_web STATIC src/platform/web_backend.cpp)
target_include_directories(platform_web PUBLIC src)
target_link_libraries(platform_web PUBLIC morvelin_options)
set_property(TARGET platform_web APPEND PROPERTY INTERFACE_LINK_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/platform/web_page.js)
target_link_options(platform_web INTERFACE
  --js-library=${CMAKE_SOURCE_DIR}/src/platform/web_page.js
  -sASYNCIFY
  # The search's recursion is saved whole at every return to the page.
  -sASYNCIFY_STACK_SIZE=262144
  "-sASYNCIFY_IMPORTS=['web_sleep','web_open_storage','web_keep_file']"
  -sALLOW_MEMORY_GROWTH=1
  "-sEXPORTED_FUNCTIONS=['_main','_WebKeyDown','_WebKeyBuffer','_WebRequestQuit','_WebPictureLayout']"
  "-sEXPORTED_RUNTIME_METHODS=['FS']")

# morvelin.js and morvelin.wasm, loaded by our own page (web/index.html).
add_executable(morvelin-web apps/morvelin_web.cpp)
target_link_libraries(morvelin-web PRIVATE morvelin_core platform_web)
set_target_properties(morvelin-web PROPERTIES OUTPUT_NAME morvelin SUFFIX .js)
target_link_options(morvelin-web PRIVATE -sENVIRONMENT=web)

# The search benchmark with the same backend and code generation, for Node.
add_executable(morvelin-bench tools/bench.cpp)
target_link_libraries(morvelin-bench PRIVATE morvelin_core platform_web)
set_target_properties(morvelin-bench PROPERTIES SUFFIX .js)
target_link_options(morvelin-bench PRIVATE -sENVIRONMENT=node -sNODERAWFS=1)
