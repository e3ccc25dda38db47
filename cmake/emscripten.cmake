# Builds the engine as WebAssembly for the web page, with Debian's
# emscripten (package emscripten):
#
#   cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake
#   cmake --build build-web
#
# scripts/web.sh does this and serves the page.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# emscripten's JavaScript optimizer, run when linking, is a Node program
# that loads the acorn parser, which Debian installs under /usr/share/nodejs.
set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
