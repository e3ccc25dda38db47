#!/usr/bin/env bash
# The library as a user gets it: installed with cmake --install into a
# fresh prefix, the example built against it with CMake (find_package) and
# with pkg-config (as C, and as C++), around a song that vornel compile
# --format c wrote; each program's WAV equals vornel render's.
set -euo pipefail
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$WORK_DIR" && mkdir -p "$WORK_DIR" && cd "$WORK_DIR"

cmake --install "$BUILD_DIR" --prefix "$PWD/prefix" >install.log
[ -f prefix/include/vornel/vornel.h ] || fail "no header installed"

song="$SOURCE_DIR/data/song.txt"
mkdir song
"$VORNEL" compile --format c "$song" song/song.h
"$VORNEL" render --quiet "$song" expected.wav >/dev/null 2>&1

cmake -S "$SOURCE_DIR/examples" -B example -G Ninja -DCMAKE_PREFIX_PATH="$PWD/prefix" -DSONG_DIR="$PWD/song" \
  -DCMAKE_C_FLAGS="-Wall -Wextra -Werror" >example.log
cmake --build example >>example.log
example/render_song cmake.wav
cmp expected.wav cmake.wav || fail "the example built with CMake renders other samples"

export PKG_CONFIG_PATH
PKG_CONFIG_PATH=$(dirname "$(find "$PWD/prefix" -name vornel.pc)")
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -Werror -Isong "$SOURCE_DIR/examples/render_song.c" $(pkg-config --cflags --libs vornel) \
  -o render_song_c
# shellcheck disable=SC2046
c++ -x c++ -Wall -Wextra -Werror -Isong "$SOURCE_DIR/examples/render_song.c" -x none \
  $(pkg-config --cflags --libs vornel) -o render_song_cxx
for program in render_song_c render_song_cxx; do
  "./$program" "$program.wav"
  cmp expected.wav "$program.wav" || fail "$program (pkg-config) renders other samples"
done

# A refused song is one line and status 1, and leaves no file.
printf 'pattern 0 rows=4\ntempo 0\nvolume 80\norder 0\n' >tempo0.txt
mkdir bad
"$VORNEL" compile --ignore-limits --format c tempo0.txt bad/song.h
cc -Wall -Werror -Ibad "$SOURCE_DIR/examples/render_song.c" $(pkg-config --cflags --libs vornel) -o render_bad
status=0
./render_bad bad.wav 2>bad.err || status=$?
[ "$status" -eq 1 ] || fail "a refused song: status $status"
[ "$(wc -l <bad.err)" -eq 1 ] && grep -q tempo bad.err || fail "a refused song: $(cat bad.err)"
[ ! -e bad.wav ] || fail "a refused song left bad.wav"
echo "installed, built with CMake and pkg-config, as C and C++: the samples of vornel render"
