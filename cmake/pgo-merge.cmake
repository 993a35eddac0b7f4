# SPDX-License-Identifier: GPL-3.0-or-later
# Merges the raw profiles of a clang training run into the one file that
# -fprofile-use reads. Run with -DPROFDATA=<llvm-profdata> -DPROFILE_DIR=<dir>.
file(GLOB raw_profiles ${PROFILE_DIR}/*.profraw)
if(NOT raw_profiles)
  message(FATAL_ERROR "no raw profiles in ${PROFILE_DIR}")
endif()
execute_process(COMMAND ${PROFDATA} merge -o ${PROFILE_DIR}/merged.profdata ${raw_profiles}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "llvm-profdata failed")
endif()
