# SPDX-License-Identifier: GPL-3.0-or-later
# Profile-guided optimisation (MORVELIN_PGO): an instrumented copy of the
# command-line tools is built in a side directory and run on the search
# benchmark, the mate benchmark and two perft counts; every object of this
# build is then compiled with that profile. The training reruns, and the
# objects are rebuilt, whenever a source changes. With a compiler that cannot
# do it the build goes on without a profile and says so.
if(NOT MORVELIN_PGO)
  return()
endif()

set(MORVELIN_PGO_TRAINING_DIR ${CMAKE_BINARY_DIR}/pgo-training)
set(MORVELIN_PGO_PROFILE_DIR ${CMAKE_BINARY_DIR}/pgo-profile)
set(MORVELIN_PGO_STAMP ${MORVELIN_PGO_PROFILE_DIR}/trained)

set(pgo_generate "")
set(pgo_use "")
set(pgo_merge "")
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 11)
  # The profile files are named after the object paths relative to each build
  # directory, so the two builds find the same names.
  set(pgo_generate "-fprofile-generate=${MORVELIN_PGO_PROFILE_DIR} -fprofile-prefix-path=${MORVELIN_PGO_TRAINING_DIR}")
  set(pgo_use -fprofile-use=${MORVELIN_PGO_PROFILE_DIR} -fprofile-prefix-path=${CMAKE_BINARY_DIR}
              -fprofile-partial-training -Wno-missing-profile)
elseif(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  string(REGEX MATCH "^[0-9]+" clang_major ${CMAKE_CXX_COMPILER_VERSION})
  find_program(MORVELIN_LLVM_PROFDATA NAMES llvm-profdata-${clang_major} llvm-profdata)
  if(MORVELIN_LLVM_PROFDATA)
    set(pgo_generate "-fprofile-generate=${MORVELIN_PGO_PROFILE_DIR}")
    set(pgo_use -fprofile-use=${MORVELIN_PGO_PROFILE_DIR}/merged.profdata
                -Wno-profile-instr-unprofiled -Wno-profile-instr-out-of-date)
    set(pgo_merge COMMAND ${CMAKE_COMMAND} -DPROFDATA=${MORVELIN_LLVM_PROFDATA}
                  -DPROFILE_DIR=${MORVELIN_PGO_PROFILE_DIR} -P ${CMAKE_SOURCE_DIR}/cmake/pgo-merge.cmake)
  endif()
endif()
if(NOT pgo_use)
  message(STATUS "MORVELIN_PGO: ${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION} cannot build with a profile here; building without one")
  return()
endif()

file(GLOB_RECURSE pgo_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp
     ${CMAKE_SOURCE_DIR}/src/*.h ${CMAKE_SOURCE_DIR}/tools/*.cpp)
set(pgo_launcher "")
if(CMAKE_CXX_COMPILER_LAUNCHER)
  set(pgo_launcher -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER})
endif()
add_custom_command(
  OUTPUT ${MORVELIN_PGO_STAMP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${MORVELIN_PGO_PROFILE_DIR}
  COMMAND ${CMAKE_COMMAND} -S ${CMAKE_SOURCE_DIR} -B ${MORVELIN_PGO_TRAINING_DIR}
          -G ${CMAKE_GENERATOR} -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
          -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER} ${pgo_launcher}
          "-DCMAKE_CXX_FLAGS=${CMAKE_CXX_FLAGS} ${pgo_generate}"
          "-DCMAKE_EXE_LINKER_FLAGS=${CMAKE_EXE_LINKER_FLAGS}"
          -DMORVELIN_PGO=OFF -DMORVELIN_TESTS=OFF -DMORVELIN_WINDOW=OFF
          -DMORVELIN_WERROR=${MORVELIN_WERROR}
  COMMAND ${CMAKE_COMMAND} --build ${MORVELIN_PGO_TRAINING_DIR} --target morvelin-bench morvelin-perft
  COMMAND ${MORVELIN_PGO_TRAINING_DIR}/morvelin-bench
  COMMAND ${MORVELIN_PGO_TRAINING_DIR}/morvelin-bench --mate
  # Each perft with the player on either colour, so that both generators
  # are trained on the last ply.
  COMMAND ${MORVELIN_PGO_TRAINING_DIR}/morvelin-perft
          "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1" 5
  COMMAND ${MORVELIN_PGO_TRAINING_DIR}/morvelin-perft --player black
          "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1" 5
  COMMAND ${MORVELIN_PGO_TRAINING_DIR}/morvelin-perft
          "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1" 4
  COMMAND ${MORVELIN_PGO_TRAINING_DIR}/morvelin-perft --player black
          "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1" 4
  ${pgo_merge}
  COMMAND ${CMAKE_COMMAND} -E touch ${MORVELIN_PGO_STAMP}
  DEPENDS ${pgo_sources} ${CMAKE_SOURCE_DIR}/CMakeLists.txt ${CMAKE_CURRENT_LIST_FILE}
  COMMENT "Training the profile-guided build on the benchmarks"
  VERBATIM)
add_custom_target(morvelin_pgo_profile DEPENDS ${MORVELIN_PGO_STAMP})

target_compile_options(morvelin_options INTERFACE ${pgo_use})
# Every object waits for the profile and is rebuilt when it is trained again.
get_property(pgo_targets DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
foreach(target ${pgo_targets})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE" OR type STREQUAL "STATIC_LIBRARY")
    get_target_property(target_sources ${target} SOURCES)
    set_property(SOURCE ${target_sources} APPEND PROPERTY OBJECT_DEPENDS ${MORVELIN_PGO_STAMP})
    add_dependencies(${target} morvelin_pgo_profile)
  endif()
endforeach()
