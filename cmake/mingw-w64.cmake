# Cross-building the Windows program on Debian with mingw-w64:
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
#
# The -posix compilers, because the game's threads and locks are std::thread
# and std::mutex (the -win32 thread model has neither). Everything is linked
# statically, so the program needs no DLL beside it. Programs built here run
# under Wine when CMake or ctest must run one (tests/platform/win32/wine-run.sh).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(GLIMTOR_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${GLIMTOR_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${GLIMTOR_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${GLIMTOR_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${GLIMTOR_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tests/platform/win32/wine-run.sh)
