# Installing the game like any other program, and packaging it as a .deb.
#
#   PREFIX/bin/morvex-glimtor                 launcher: runs the game in its data folder
#   PREFIX/libexec/morvex-glimtor/            the program itself
#   PREFIX/share/morvex-glimtor/res/          pictures and sounds (and the settings file, when
#                                             the player puts it in PREFIX/share/morvex-glimtor)
#   PREFIX/share/applications/                the desktop entry
#   PREFIX/share/icons/hicolor/{16x16,32x32}/apps/
include(GNUInstallDirs)
set(GLIMTOR_DATA_DIR ${CMAKE_INSTALL_DATADIR}/morvex-glimtor)
set(GLIMTOR_PROGRAM_DIR ${CMAKE_INSTALL_LIBEXECDIR}/morvex-glimtor)
configure_file(${CMAKE_SOURCE_DIR}/dist/morvex-glimtor.in ${CMAKE_BINARY_DIR}/launcher/morvex-glimtor
               @ONLY)

install(TARGETS morvex-glimtor DESTINATION ${GLIMTOR_PROGRAM_DIR})
install(PROGRAMS ${CMAKE_BINARY_DIR}/launcher/morvex-glimtor DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_BINARY_DIR}/res/chr ${CMAKE_BINARY_DIR}/res/sound
        DESTINATION ${GLIMTOR_DATA_DIR}/res)
install(FILES ${CMAKE_SOURCE_DIR}/dist/morvex-glimtor.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16 32)
  install(FILES ${CMAKE_BINARY_DIR}/res/icons/morvex-glimtor-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME morvex-glimtor.png)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME morvex-glimtor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "First-person maze game on the screen of a pocket computer")
set(CPACK_PACKAGE_DESCRIPTION
    "Walk three mazes in first person on the liquid-crystal screen of an imitated pocket\n computer. Every stage is scored against its shortest route and the time spent idle.")
set(CPACK_PACKAGE_CONTACT "MORVEX GLIMTOR developers <dev@morvex.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libsdl2-2.0-0 (>= 2.0.18), libsdl2-image-2.0-0, libx11-6, libc6, libstdc++6")
include(CPack)
