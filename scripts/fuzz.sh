#!/usr/bin/env bash
# Builds the libFuzzer targets in build-fuzz/ (clang, address and undefined
# sanitizers) and runs them.
#
#   scripts/fuzz.sh build            build the targets only
#   scripts/fuzz.sh replay           run every corpus, regression and seed
#                                    input through every target
#   scripts/fuzz.sh run TARGET SECS  fuzz one target (block, text, dump or midi)
#                                    for SECS seconds from its corpus, its
#                                    regressions and the seed songs; new
#                                    inputs go to build-fuzz/found/TARGET,
#                                    faults to build-fuzz/faults/
#   scripts/fuzz.sh ci [SECS]        replay, then fuzz each target SECS
#                                    seconds (default 60)
#   scripts/fuzz.sh seeds            write the seed songs into build-fuzz/seeds
#
# The seed songs (the project's own songs, and generated ones of every shape
# a file may hold: random trees, sums of hundreds of oscillators, chains to
# the deepest level, trees of thousands of nodes) are written afresh by
# every command but build, into build-fuzz/seeds; the committed corpus
# folders are only read.
#
# Extra libFuzzer flags can be given in FUZZ_FLAGS (e.g. "-jobs=2").
# FUZZ_TIMEOUT (default 60) is the wall-clock seconds one input may take:
# raise it for long runs at low priority on a busy machine, where an input
# can wait far longer for the processor than it runs.
set -euo pipefail
cd "$(dirname "$0")/.."

targets=(block text dump midi)
build=build-fuzz
corpus=tests/fuzz/corpus
regressions=tests/fuzz/regressions
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

program() {  # program TARGET: the fuzz program of a target
  echo "$build/tests/fuzz/fuzz_song_$1"
}

seed_folder() {  # seed_folder TARGET: the seed songs in the form it reads
  case "$1" in
    text) echo "$build/seeds/text" ;;
    midi) echo "$build/seeds/midi" ;;
    *) echo "$build/seeds/block" ;;
  esac
}

build_targets() {
  cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVORNEL_FUZZ=ON -DVORNEL_WERROR=ON -DVORNEL_TESTS=OFF -DVORNEL_BENCHMARKS=OFF >/dev/null
  cmake --build "$build" -j "${FUZZ_BUILD_JOBS:-2}" --target fuzz_song_block fuzz_song_text fuzz_song_dump fuzz_song_midi \
    fuzz_seed_songs
}

write_seeds() {
  rm -rf "$build/seeds"
  "$build/tests/fuzz/fuzz_seed_songs" "$build/seeds" data/song.txt tests/songs/*.txt tests/songs/render/*.txt \
    tests/player/songs/*.txt
}

# Every input of every corpus, regression and seed folder through every
# target: the targets must not fail on anything, whatever form it is in.
replay() {
  local inputs=()
  mapfile -t inputs < <(find "$corpus" "$regressions" "$build/seeds" -type f | sort)
  for target in "${targets[@]}"; do
    echo "replaying ${#inputs[@]} inputs through fuzz_song_$target"
    "$(program "$target")" -runs=0 -timeout="${FUZZ_TIMEOUT:-60}" -rss_limit_mb=2048 "${inputs[@]}" 2>"$build/replay-$target.log" ||
      { tail -n 40 "$build/replay-$target.log"; echo "replay through fuzz_song_$target failed" >&2; return 1; }
  done
}

run() {  # run TARGET SECONDS
  local target=$1 seconds=$2 dict=() folders=() max_len=8192 largest
  mkdir -p "$build/found/$target" "$build/faults"
  [ -f "tests/fuzz/song_$target.dict" ] && dict=(-dict="tests/fuzz/song_$target.dict")
  # A target may have no regressions yet (git keeps no empty folder).
  for folder in "$build/found/$target" "$corpus/$target" "$regressions/$target" "$(seed_folder "$target")"; do
    [ -d "$folder" ] && folders+=("$folder")
  done
  # New inputs stay small, but the big seed songs are read whole (libFuzzer
  # cuts inputs longer than -max_len).
  largest=$(find "${folders[@]}" -type f -printf '%s\n' | sort -n | tail -n 1)
  [ "${largest:-0}" -gt "$max_len" ] && max_len=$largest
  # shellcheck disable=SC2086
  "$(program "$target")" -max_total_time="$seconds" -timeout="${FUZZ_TIMEOUT:-60}" -rss_limit_mb=2048 -max_len="$max_len" \
    -print_final_stats=1 -artifact_prefix="$build/faults/$target-" "${dict[@]}" ${FUZZ_FLAGS:-} "${folders[@]}"
}

case "${1:-ci}" in
  build) build_targets ;;
  replay) build_targets && write_seeds && replay ;;
  run) build_targets && write_seeds && run "${2:?target}" "${3:?seconds}" ;;
  seeds) build_targets && write_seeds ;;
  ci)
    build_targets
    write_seeds
    replay
    for target in "${targets[@]}"; do
      echo "fuzzing fuzz_song_$target for ${2:-60} s"
      run "$target" "${2:-60}" 2>"$build/run-$target.log" ||
        { tail -n 60 "$build/run-$target.log"; echo "fuzz_song_$target found a fault" >&2; exit 1; }
      grep -E "^stat::number_of_executed_units|^Done" "$build/run-$target.log" || true
    done
    ;;
  *) echo "usage: scripts/fuzz.sh [build|replay|run TARGET SECS|ci [SECS]|seeds]" >&2; exit 2 ;;
esac
