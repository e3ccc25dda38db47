#!/usr/bin/env bash
# Builds the web page into build-web/web/ (the engine as WebAssembly, with
# Debian's emscripten) and serves it on http://127.0.0.1:8000/ until
# Ctrl-C. --build only builds. VORNEL_WEB_PORT chooses another port.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-web-deps.sh
cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORNEL_WERROR=ON \
  -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake >/dev/null
cmake --build build-web -j "$(nproc)"
[ "${1:-}" = "--build" ] && exit 0
exec node web/serve.mjs build-web/web "${VORNEL_WEB_PORT:-8000}"
