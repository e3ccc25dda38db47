#!/usr/bin/env bash
# Builds vornel with ThreadSanitizer in build-tsan/ and runs what works on
# more than one thread: generated songs (of every shape, with live mute
# fades) and the shipped song rendered by blocks on two threads, the
# players' entry point on the fake platform (the lead rendered on two
# threads), an edit chased on two threads, memory running out on either
# thread, and both programs playing songs through ALSA into a file (the
# sound's thread reads the WAV image while the row steps write it, at a
# tempo whose lead is shorter than the sound's run-ahead). ThreadSanitizer
# must report nothing. scripts/test.sh runs this.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${VORNEL_JOBS:-$(nproc)}
build=build-tsan
cmake -S . -B "$build" -G Ninja -DVORNEL_WERROR=ON -DVORNEL_SANITIZE=thread -DVORNEL_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target test_sequencer test_shipped_song_paths test_player test_libvornel_memory \
  vornel vornel_embed vornel_player
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"

"$build/tests/test_sequencer" --gtest_brief=1 \
  --gtest_filter='BlockRendering.TwoThreadsSoundAsOne:BlockRendering.LiveMuteFadesSoundAsSampleBySample:BlockRendering.WideDeepAndHugeTreesOnTwoThreadsSoundAsSampleBySample:Edits/ChaseAnEdit.*'
# Memory running out on either thread while two render.
"$build/tests/libvornel/test_libvornel_memory" --gtest_brief=1
"$build/tests/data/test_shipped_song_paths" --gtest_brief=1 \
  --gtest_filter='ShippedSongPaths.TwoThreadsGiveTheCommittedSamples'
"$build/tests/player/test_player" --gtest_brief=1
# The players built around the short songs with the same sanitizer.
ctest --test-dir "$build" --output-on-failure -R 'player\.(capture_test|play_capture_test)'
