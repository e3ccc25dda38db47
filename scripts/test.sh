#!/usr/bin/env bash
# Builds vornel and runs every test: the normal build (warnings as errors,
# with the instrument plugin),
# the same tests under the address and undefined-behaviour sanitizers, what
# runs on more than one thread under ThreadSanitizer (scripts/tsan.sh), the
# fuzz targets over their whole corpus and then fuzzing for a minute each,
# the web page built as WebAssembly and tested in headless chromium, and the
# Windows programs cross-built and run under Wine.
# VORNEL_SKIP_WEB=1 and VORNEL_SKIP_WINDOWS=1 leave out the web and Windows
# parts for a quicker local loop.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=$(nproc)

echo "== build and test"
# Tests, benchmarks and the plugin on: scripts/play.sh may have configured
# build/ without them. The plugin's own hosts load the built LV2 and CLAP
# modules in the ctest run.
cmake -S . -B build -G Ninja -DVORNEL_WERROR=ON -DVORNEL_TESTS=ON -DVORNEL_BENCHMARKS=ON -DVORNEL_PLUGIN=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== sanitizer build and test"
cmake -S . -B build-asan -G Ninja -DVORNEL_WERROR=ON -DVORNEL_SANITIZE=ON -DVORNEL_BENCHMARKS=OFF
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -LE no-sanitizer

echo "== thread sanitizer: rendering on two threads, and the players' sound"
VORNEL_JOBS="$jobs" scripts/tsan.sh

echo "== fuzz targets: the corpus replayed, then a short run each"
scripts/fuzz.sh ci "${VORNEL_FUZZ_SECONDS:-60}"

if [ "${VORNEL_SKIP_WEB:-0}" != "1" ]; then
  echo "== web page build and test"
  scripts/install-web-deps.sh --test
  scripts/web.sh --build
  VORNEL_TOOL=build/tools/vornel node --test tests/web/*.test.mjs
fi

if [ "${VORNEL_SKIP_WINDOWS:-0}" != "1" ] && [ -x scripts/test-windows.sh ]; then
  echo "== Windows build and test"
  scripts/test-windows.sh
fi
