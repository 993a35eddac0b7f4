# SPDX-License-Identifier: GPL-3.0-or-later
# Run by CPack on the staged files before it packs them: the executables,
# already stripped, also lose the compiler's .comment and .note sections,
# as Debian's own packaging tools do.
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(path ${staged})
  if(IS_SYMLINK "${path}")
    continue()
  endif()
  file(READ "${path}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    execute_process(COMMAND "${CPACK_STRIP_COMMAND}" --remove-section=.comment --remove-section=.note "${path}"
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "cannot strip ${path}")
    endif()
  endif()
endforeach()
