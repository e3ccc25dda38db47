# Cross-builds the Windows programs with Debian's mingw-w64 compiler
# (package g++-mingw-w64-x86-64):
#
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
#   cmake --build build-windows
#
# The embedded song is checked by tools that run on the build machine: those
# of a host build given with -DVORNEL_HOST_TOOLS=build, or else a host build
# that the cross build makes for itself.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triplet x86_64-w64-mingw32)
# The POSIX thread model, for std::thread (the renderer's helper thread);
# the programs link its runtime statically.
set(CMAKE_C_COMPILER ${triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${triplet}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Lets the build run the programs it makes (and `ctest`) through Wine.
find_program(VORNEL_WINE wine)
if(VORNEL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VORNEL_WINE})
endif()
