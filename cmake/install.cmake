# SPDX-License-Identifier: GPL-3.0-or-later
# Where `cmake --install` puts the game: the player's command and the tools
# with the other games, the window executable in the game's private
# directory, the book, icons, screenshots, desktop entry, metainfo, manual
# page and the player's documents where the desktop and the manual look for
# them.
include(GNUInstallDirs)

set(MORVELIN_INSTALL_GAMESDIR "games" CACHE STRING "Commands for players, below the prefix")
set(MORVELIN_INSTALL_PRIVATEDIR "lib/games/morvelin" CACHE STRING
    "The window executable the launcher starts, below the prefix")
set(MORVELIN_INSTALL_BOOKDIR "${CMAKE_INSTALL_DATADIR}/morvelin")

# The tools players get. The others are the developers' own: the book maker
# (it needs a reference engine and the ECO lines), the speed measurements
# and the icon and screenshots drawn for this installation.
set(MORVELIN_SHIPPED_TOOLS morvelin-perft morvelin-bench morvelin-uci)
install(TARGETS ${MORVELIN_SHIPPED_TOOLS} DESTINATION "${MORVELIN_INSTALL_GAMESDIR}")

set(MORVELIN_PACKAGING_DIR "${CMAKE_SOURCE_DIR}/packaging")
set(MORVELIN_GENERATED_DIR "${CMAKE_BINARY_DIR}/packaging")
file(MAKE_DIRECTORY "${MORVELIN_GENERATED_DIR}")

if(TARGET morvelin)
  install(TARGETS morvelin DESTINATION "${MORVELIN_INSTALL_PRIVATEDIR}")
  # The launcher finds the game and the book relative to itself, so the
  # installed tree works under any prefix and from an unpacked package.
  file(RELATIVE_PATH MORVELIN_LAUNCHER_TO_GAME "/${MORVELIN_INSTALL_GAMESDIR}"
       "/${MORVELIN_INSTALL_PRIVATEDIR}/morvelin")
  file(RELATIVE_PATH MORVELIN_LAUNCHER_TO_BOOK "/${MORVELIN_INSTALL_GAMESDIR}"
       "/${MORVELIN_INSTALL_BOOKDIR}/avaukset.rnd")
  configure_file("${MORVELIN_PACKAGING_DIR}/morvelin.sh.in" "${MORVELIN_GENERATED_DIR}/morvelin" @ONLY)
  install(PROGRAMS "${MORVELIN_GENERATED_DIR}/morvelin" DESTINATION "${MORVELIN_INSTALL_GAMESDIR}")

  set(MORVELIN_LAUNCHER_PATH "${CMAKE_INSTALL_PREFIX}/${MORVELIN_INSTALL_GAMESDIR}/morvelin")
  configure_file("${MORVELIN_PACKAGING_DIR}/morvelin.desktop.in"
                 "${MORVELIN_GENERATED_DIR}/morvelin.desktop" @ONLY)
  install(FILES "${MORVELIN_GENERATED_DIR}/morvelin.desktop"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
  configure_file("${MORVELIN_PACKAGING_DIR}/morvelin.metainfo.xml.in"
                 "${MORVELIN_GENERATED_DIR}/morvelin.metainfo.xml" @ONLY)
  install(FILES "${MORVELIN_GENERATED_DIR}/morvelin.metainfo.xml"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
endif()

install(FILES "${CMAKE_SOURCE_DIR}/data/avaukset.rnd" DESTINATION "${MORVELIN_INSTALL_BOOKDIR}")
# morvelin-uci finds the book where this installation puts it, relative to
# itself, and when run from a build directory the source tree's.
file(RELATIVE_PATH MORVELIN_TOOLS_TO_BOOK "/${MORVELIN_INSTALL_GAMESDIR}"
     "/${MORVELIN_INSTALL_BOOKDIR}/avaukset.rnd")
set_source_files_properties("${CMAKE_SOURCE_DIR}/src/uci/uci_options.cpp" PROPERTIES COMPILE_DEFINITIONS
  "MORVELIN_INSTALLED_BOOK=\"${MORVELIN_TOOLS_TO_BOOK}\";MORVELIN_SOURCE_BOOK=\"${CMAKE_SOURCE_DIR}/data/avaukset.rnd\"")

# The icon is the player's knight on its board square, drawn by the game's
# own display code at every size the desktop looks for.
set(MORVELIN_ICON_FILES)
foreach(size 16 32 48 64 128 256)
  set(icon_dir "${CMAKE_BINARY_DIR}/icons/${size}x${size}/apps")
  add_custom_command(OUTPUT "${icon_dir}/morvelin.png"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${icon_dir}"
    COMMAND morvelin-icon ${size} "${icon_dir}/morvelin.png"
    DEPENDS morvelin-icon
    COMMENT "Drawing the ${size}x${size} icon"
    VERBATIM)
  list(APPEND MORVELIN_ICON_FILES "${icon_dir}/morvelin.png")
  install(FILES "${icon_dir}/morvelin.png" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
endforeach()
add_custom_target(morvelin-icons ALL DEPENDS ${MORVELIN_ICON_FILES})

# The software centre's pictures: the title screen and a game under way,
# played by the game on scripted keys and drawn by its own display code.
set(MORVELIN_SCREENSHOT_DIR "${CMAKE_BINARY_DIR}/screenshots")
set(MORVELIN_SCREENSHOTS "${MORVELIN_SCREENSHOT_DIR}/title.png" "${MORVELIN_SCREENSHOT_DIR}/board.png")
add_custom_command(OUTPUT ${MORVELIN_SCREENSHOTS}
  COMMAND morvelin-screenshots "${CMAKE_SOURCE_DIR}/data/avaukset.rnd" "${MORVELIN_SCREENSHOT_DIR}"
  DEPENDS morvelin-screenshots "${CMAKE_SOURCE_DIR}/data/avaukset.rnd"
  COMMENT "Drawing the screenshots"
  VERBATIM)
add_custom_target(morvelin-screenshot-files ALL DEPENDS ${MORVELIN_SCREENSHOTS})
install(FILES ${MORVELIN_SCREENSHOTS} DESTINATION "${MORVELIN_INSTALL_BOOKDIR}/screenshots")

# Compressed as Debian wants them: the best compression, no name or time
# stamp in the header, so the same sources give the same bytes.
function(morvelin_gzip source output)
  add_custom_command(OUTPUT "${output}"
    COMMAND sh -c "gzip -9n <\"$1\" >\"$2\"" sh "${source}" "${output}"
    DEPENDS "${source}"
    VERBATIM)
endfunction()

morvelin_gzip("${MORVELIN_PACKAGING_DIR}/morvelin.6" "${MORVELIN_GENERATED_DIR}/morvelin.6.gz")
morvelin_gzip("${MORVELIN_PACKAGING_DIR}/changelog" "${MORVELIN_GENERATED_DIR}/changelog.gz")
morvelin_gzip("${MORVELIN_PACKAGING_DIR}/README" "${MORVELIN_GENERATED_DIR}/README.gz")
add_custom_target(morvelin-compressed-docs ALL DEPENDS "${MORVELIN_GENERATED_DIR}/morvelin.6.gz"
  "${MORVELIN_GENERATED_DIR}/changelog.gz" "${MORVELIN_GENERATED_DIR}/README.gz")

# One manual page describes the game and every shipped tool; each tool's
# name leads to it.
set(MORVELIN_MAN_PAGES "${MORVELIN_GENERATED_DIR}/morvelin.6.gz")
foreach(tool ${MORVELIN_SHIPPED_TOOLS})
  file(CREATE_LINK morvelin.6.gz "${MORVELIN_GENERATED_DIR}/${tool}.6.gz" SYMBOLIC)
  list(APPEND MORVELIN_MAN_PAGES "${MORVELIN_GENERATED_DIR}/${tool}.6.gz")
endforeach()
install(FILES ${MORVELIN_MAN_PAGES} DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")

# Chess interfaces that read the plugin directory (xboard) list the UCI
# engine without being told of it.
install(FILES "${MORVELIN_PACKAGING_DIR}/morvelin.eng"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/games/plugins/uci")

# The player's README; the developers' README.md stays with the sources.
install(FILES "${MORVELIN_GENERATED_DIR}/README.gz" "${MORVELIN_PACKAGING_DIR}/copyright"
              "${MORVELIN_GENERATED_DIR}/changelog.gz"
        DESTINATION "${CMAKE_INSTALL_DOCDIR}")
