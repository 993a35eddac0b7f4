# SPDX-License-Identifier: GPL-3.0-or-later
# `cpack -G DEB` (scripts/package.sh) builds morvelin_<version>_amd64.deb
# from the installation of cmake/install.cmake.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME morvelin)
set(CPACK_PACKAGE_VERSION "${MORVELIN_VERSION}")
set(CPACK_PACKAGE_VENDOR "The MORVELIN developers")
set(CPACK_PACKAGE_CONTACT "The MORVELIN developers <developers@morvelin.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "chess game against the computer, played with the keyboard")
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_STRIP_FILES ON)
set(CPACK_STRIP_COMMAND "${CMAKE_STRIP}")
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/strip-notes.cmake")
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# morvelin-uci plays in xboard, which lists it from its plugin file, or in
# any xboard interface through polyglot.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xboard | polyglot")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The summary is the first line; this is the rest of the description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "MORVELIN is a single-player chess game against the computer, on a
320x200, 256-colour board in a resizable window, played with the
keyboard only. The computer plays from an opening book, looks for
forced mates and otherwise searches with a thinking time balanced
against the player's.
.
The player can hand their colour to the computer, replay its last move,
set up any position and ask for a mate in up to nine moves. A game left
in the middle is resumed at the next start, and every game is written to
a plain-text record and in PGN for other chess programs, in
~/.local/share/morvelin.
.
The package also holds morvelin-perft, morvelin-bench and morvelin-uci,
the engine's move counter, benchmark and UCI front end.")

include(CPack)
