# The asset generator of tools/ runs on the machine that builds. A cross build
# (Windows, the browser) builds it for that machine in a build of its own,
# asset-generator/ inside the cross build's folder, with that machine's compiler
# (no toolchain file is handed down), and copies what it makes into res/ and
# generated/ of the cross build: the target glimtor_assets, as in the native
# build. Included by cmake/windows.cmake and cmake/web.cmake.
include(ExternalProject)
ExternalProject_Add(glimtor_host_tools
  SOURCE_DIR ${CMAKE_SOURCE_DIR}/cmake/host_tools
  BINARY_DIR ${CMAKE_BINARY_DIR}/asset-generator
  CMAKE_ARGS -DGLIMTOR_ROOT=${CMAKE_SOURCE_DIR} -DCMAKE_BUILD_TYPE=Release
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  USES_TERMINAL_BUILD ON)
set(glimtor_sync ${CMAKE_SOURCE_DIR}/cmake/sync_dir.cmake)
add_custom_target(glimtor_assets ALL
  COMMAND ${CMAKE_COMMAND} -DFROM=${CMAKE_BINARY_DIR}/asset-generator/res
          -DTO=${CMAKE_BINARY_DIR}/res -P ${glimtor_sync}
  COMMAND ${CMAKE_COMMAND} -DFROM=${CMAKE_BINARY_DIR}/asset-generator/generated
          -DTO=${CMAKE_BINARY_DIR}/generated -P ${glimtor_sync}
  DEPENDS glimtor_host_tools
  COMMENT "Copying the generated pictures, sounds and icons")
# The window's small icon is compiled into the program, as the generator drew it.
add_dependencies(host glimtor_assets)
target_include_directories(host PRIVATE ${CMAKE_BINARY_DIR}/generated)
