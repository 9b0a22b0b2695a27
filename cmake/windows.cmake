# The Windows program, cross-built on Debian with cmake/mingw-w64.cmake.
# Included by the top CMakeLists.txt after the portable core's libraries:
#
#   build-windows/morvex-glimtor.exe         the game (static, no DLL beside it)
#   build-windows/res/                       pictures and sounds, made by a host
#                                            build of the generator in tools/
#   cpack -G ZIP -> morvex-glimtor-<version>-win64.zip
#
# Tests (tests/platform/win32/) run the Windows programs under Wine.

# The picture and sound files and the small icon, made on this machine.
include(cmake/host_tools.cmake)

add_subdirectory(platform/headless)
add_subdirectory(platform/win32)

# The program's resources: icons 101 and 102, the manifest and the version.
set(GLIMTOR_ICON_32 ${CMAKE_BINARY_DIR}/res/icons/morvex-glimtor-32.ico)
set(GLIMTOR_ICON_16 ${CMAKE_BINARY_DIR}/res/icons/morvex-glimtor-16.ico)
set(GLIMTOR_MANIFEST ${CMAKE_SOURCE_DIR}/platform/win32/morvex-glimtor.manifest)
configure_file(${CMAKE_SOURCE_DIR}/platform/win32/morvex-glimtor.rc.in
               ${CMAKE_BINARY_DIR}/generated/morvex-glimtor.rc @ONLY)
set_source_files_properties(${CMAKE_BINARY_DIR}/generated/morvex-glimtor.rc PROPERTIES
  OBJECT_DEPENDS "${GLIMTOR_ICON_32};${GLIMTOR_ICON_16};${GLIMTOR_MANIFEST}")

add_executable(morvex-glimtor WIN32 main.cpp ${CMAKE_BINARY_DIR}/generated/morvex-glimtor.rc)
target_link_libraries(morvex-glimtor PRIVATE game platform_win32)
add_dependencies(morvex-glimtor glimtor_assets)

# ---- The ZIP: one folder holding the program, res/, the README and the
# licence as text, and a settings file to edit.
set(glimtor_text ${CMAKE_BINARY_DIR}/zip-text)
function(glimtor_windows_text source target)
  # Windows line ends, so that every editor shows the lines.
  file(READ ${source} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${glimtor_text}/${target} "${text}")
  install(FILES ${glimtor_text}/${target} DESTINATION .)
endfunction()
glimtor_windows_text(${CMAKE_SOURCE_DIR}/README.md README.txt)
if(EXISTS ${CMAKE_SOURCE_DIR}/LICENSE)
  glimtor_windows_text(${CMAKE_SOURCE_DIR}/LICENSE LICENSE.txt)
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE)
glimtor_windows_text(${CMAKE_SOURCE_DIR}/platform/win32/MORVEX_GLIMTOR_ini.txt
                     MORVEX_GLIMTOR_ini.txt)

install(TARGETS morvex-glimtor DESTINATION .)
install(DIRECTORY ${CMAKE_BINARY_DIR}/res/chr ${CMAKE_BINARY_DIR}/res/sound DESTINATION res)
install(FILES ${CMAKE_BINARY_DIR}/res/keys.txt DESTINATION res)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME morvex-glimtor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(GLIMTOR_ZIP_NAME morvex-glimtor-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_FILE_NAME ${GLIMTOR_ZIP_NAME})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)

if(GLIMTOR_TESTS)
  enable_testing()
  add_subdirectory(tests/platform/win32)
endif()
