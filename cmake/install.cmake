# Installing the game like any other program, and packaging it as a .deb.
# The folders are those Debian gives games, under any prefix:
#
#   PREFIX/games/morvex-glimtor                  launcher: runs the game in the player's own
#                                                folder (see dist/morvex-glimtor.in)
#   PREFIX/libexec/morvex-glimtor/               the program itself
#   PREFIX/share/games/morvex-glimtor/res/       pictures and sounds
#   PREFIX/share/applications/ID.desktop         the desktop entry (Games menu)
#   PREFIX/share/metainfo/ID.metainfo.xml        the entry for software centres
#   PREFIX/share/icons/hicolor/{16x16,32x32}/apps/ID.png
#   PREFIX/share/man/man6/morvex-glimtor.6.gz    the manual page
#   PREFIX/share/doc/morvex-glimtor/             copyright, changelog.gz, changelog.Debian.gz
#
# The version is the project's; the change logs and the AppStream release list
# are made from CHANGELOG.md. The desktop entry and the manual page name the
# folders of the install, so they are filled in when installing, for the prefix
# that install uses (cmake --install --prefix, or /usr for the .deb).
include(GNUInstallDirs)
set(GLIMTOR_APP_ID io.github.morvex.glimtor)
set(GLIMTOR_HOMEPAGE "https://github.com/morvex/glimtor" CACHE STRING "The game's home page")
set(GLIMTOR_SCREENSHOTS "https://raw.githubusercontent.com/morvex/glimtor/main/docs/screenshots"
    CACHE STRING "Where the screenshots of docs/screenshots are published")
set(GLIMTOR_MAINTAINER "The MORVEX GLIMTOR developers <dev@morvex.example>")
set(GLIMTOR_GAMES_DIR games)
set(GLIMTOR_DATA_DIR ${CMAKE_INSTALL_DATADIR}/games/morvex-glimtor)
set(GLIMTOR_PROGRAM_DIR ${CMAKE_INSTALL_LIBEXECDIR}/morvex-glimtor)
set(GLIMTOR_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/morvex-glimtor)
set(dist ${CMAKE_SOURCE_DIR}/dist)
set(made ${CMAKE_BINARY_DIR}/dist)

# ---- Made when configuring, again whenever CHANGELOG.md or a template changes.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/CHANGELOG.md
             ${dist}/changelog.sh)
function(glimtor_changelog variable)
  execute_process(COMMAND sh ${dist}/changelog.sh ${ARGN} OUTPUT_VARIABLE text
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "dist/changelog.sh ${ARGV1} failed on CHANGELOG.md (see above)")
  endif()
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()
function(glimtor_gzip from to)  # as Debian wants it: best compression, no name or time stamp
  execute_process(COMMAND gzip -9nc ${from} OUTPUT_FILE ${to} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${from} failed")
  endif()
endfunction()

glimtor_changelog(GLIMTOR_DATE date ${CMAKE_SOURCE_DIR}/CHANGELOG.md ${PROJECT_VERSION})
glimtor_changelog(GLIMTOR_RELEASES appstream ${CMAKE_SOURCE_DIR}/CHANGELOG.md)
glimtor_changelog(debian_changelog debian ${CMAKE_SOURCE_DIR}/CHANGELOG.md morvex-glimtor
                  ${PROJECT_VERSION} "${GLIMTOR_MAINTAINER}")
file(WRITE ${made}/changelog.Debian "${debian_changelog}\n")
glimtor_gzip(${made}/changelog.Debian ${made}/changelog.Debian.gz)
glimtor_gzip(${CMAKE_SOURCE_DIR}/CHANGELOG.md ${made}/changelog.gz)
configure_file(${dist}/morvex-glimtor.metainfo.xml.in ${made}/${GLIMTOR_APP_ID}.metainfo.xml @ONLY)
configure_file(${dist}/morvex-glimtor.in ${made}/morvex-glimtor @ONLY)

# ---- Installed.
install(TARGETS morvex-glimtor DESTINATION ${GLIMTOR_PROGRAM_DIR})
install(PROGRAMS ${made}/morvex-glimtor DESTINATION ${GLIMTOR_GAMES_DIR})
install(DIRECTORY ${CMAKE_BINARY_DIR}/res/chr ${CMAKE_BINARY_DIR}/res/sound
        DESTINATION ${GLIMTOR_DATA_DIR}/res)
install(FILES ${CMAKE_BINARY_DIR}/res/keys.txt DESTINATION ${GLIMTOR_DATA_DIR}/res)
install(FILES ${made}/${GLIMTOR_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 32)
  install(FILES ${CMAKE_BINARY_DIR}/res/icons/morvex-glimtor-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${GLIMTOR_APP_ID}.png)
endforeach()
install(FILES ${dist}/copyright ${made}/changelog.gz ${made}/changelog.Debian.gz
        DESTINATION ${GLIMTOR_DOC_DIR})
install(FILES ${dist}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME morvex-glimtor)
# The desktop entry and the manual page, filled in for the install's prefix.
install(CODE "
  set(GLIMTOR_SOURCE_DIR \"${CMAKE_SOURCE_DIR}\")
  set(GLIMTOR_WORK_DIR \"${CMAKE_BINARY_DIR}/installing\")
  set(GLIMTOR_APP_ID \"${GLIMTOR_APP_ID}\")
  set(GLIMTOR_VERSION \"${PROJECT_VERSION}\")
  set(GLIMTOR_DATE \"${GLIMTOR_DATE}\")
  set(GLIMTOR_LAUNCHER_DIR \"${GLIMTOR_GAMES_DIR}\")
  set(GLIMTOR_DATA_DIR \"${GLIMTOR_DATA_DIR}\")
  set(GLIMTOR_PROGRAM_DIR \"${GLIMTOR_PROGRAM_DIR}\")
  set(GLIMTOR_DESKTOP_DIR \"${CMAKE_INSTALL_DATADIR}/applications\")
  set(GLIMTOR_MAN_DIR \"${CMAKE_INSTALL_MANDIR}/man6\")")
install(SCRIPT ${CMAKE_SOURCE_DIR}/cmake/install_for_prefix.cmake)

# ---- The .deb: cpack -G DEB in the build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME morvex-glimtor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "first-person maze game on the screen of a pocket computer")
set(CPACK_PACKAGE_DESCRIPTION
    "MORVEX GLIMTOR shows a small pocket computer in a window. On its\n"
    "liquid-crystal screen you walk three mazes in first person, with a map of\n"
    "where you are beside the corridor ahead. Each stage is scored against its\n"
    "shortest route and the time spent standing still.\n"
    "\n"
    "Every dot and character on the screen is copied from a picture file, so\n"
    "each player can give the game a look of their own.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGE_CONTACT "${GLIMTOR_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${GLIMTOR_HOMEPAGE}")
# The libraries the program links are found by dpkg-shlibdeps; SDL2_image is
# opened only when a JPEG picture is met, so it is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-image-2.0-0")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/cpack_checks.cmake)
include(CPack)
