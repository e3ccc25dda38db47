#!/usr/bin/env bash
# The library as a user gets it. The README's install lines, run as written
# in a fresh clone of the committed sources (with ~ a scratch home); then,
# against that prefix, every example of the README and of the headers,
# built with CMake (find_package) and with pkg-config, as C and as C++,
# each program's samples equal to vornel render's; the example program
# (examples/) with its error path; songs written by vornel compile --format
# c under names C takes badly; the installed archive without debugging
# information; and a stripped program that renders a song, with its size.
set -euo pipefail
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$WORK_DIR" && mkdir -p "$WORK_DIR" && cd "$WORK_DIR"
work=$PWD

# --- The README's lines, from a fresh clone.
git clone --quiet "$SOURCE_DIR" clone
mkdir home
awk '/<!-- library-install/ { take = 1; next } take && /^    / { sub(/^    /, ""); print; next } take { exit }' \
  "$SOURCE_DIR/README.md" >install-lines.sh
[ "$(wc -l <install-lines.sh)" -ge 3 ] || fail "no install lines found in README.md"
(cd clone && HOME="$work/home" bash -euo pipefail "$work/install-lines.sh") >install.log 2>&1 \
  || fail "the README's install lines failed: $(tail -5 install.log)"
prefix=$work/home/vornel
for file in include/vornel/vornel.h include/vornel/vornel.hpp; do
  [ -f "$prefix/$file" ] || fail "$file not installed"
done
archive=$(find "$prefix" -name libvornel.a)
[ -n "$archive" ] || fail "no libvornel.a installed"
if objdump -h "$archive" | grep -q '\.debug_info'; then
  fail "the installed libvornel.a carries debugging information"
fi

export PKG_CONFIG_PATH
PKG_CONFIG_PATH=$(dirname "$(find "$prefix" -name vornel.pc)")
header_version=$(awk '/#define VORNEL_VERSION_(MAJOR|MINOR|PATCH) / { v = v (v == "" ? "" : ".") $3 } END { print v }' \
  "$prefix/include/vornel/vornel.h")
[ "$(pkg-config --modversion vornel)" = "$header_version" ] || fail "vornel.pc's version is not the header's"
[ "$("$VORNEL" --version)" = "vornel $header_version" ] || fail "vornel --version: $("$VORNEL" --version)"

# --- The songs, as C arrays.
song="$SOURCE_DIR/data/song.txt"
mkdir song
"$VORNEL" compile --format c --name block "$song" song/song.h
"$VORNEL" render --quiet --raw "$song" expected.raw >/dev/null 2>&1
"$VORNEL" render --quiet "$song" expected.wav >/dev/null 2>&1

# --- The examples of the README (```c and ```cpp) and of the headers (the
# indented lines of their first comments, put in a main()).
awk '/^```c$/ { take = 1; next } /^```/ { take = 0 } take' "$SOURCE_DIR/README.md" >readme.c
awk '/^```cpp$/ { take = 1; next } /^```/ { take = 0 } take' "$SOURCE_DIR/README.md" >readme.cpp
{
  printf '#include <stdio.h>\n#include <vornel/vornel.h>\n#include "song.h"\nint main(void)\n{\n    FILE* out = stdout;\n'
  awk '/^ \*     / { sub(/^ \*     /, "    "); print; found = 1; next } found { exit }' \
    "$SOURCE_DIR/include/vornel/vornel.h"
  printf '    return 0;\n}\n'
} >header.c
{
  printf '#include <array>\n#include <iostream>\n#include <vornel/vornel.hpp>\n#include "song.h"\n'
  printf 'int main()\n{\n    std::ostream& out = std::cout;\n'
  awk '/^\/\/     / { sub(/^\/\/     /, "    "); print; found = 1; next } found { exit }' \
    "$SOURCE_DIR/include/vornel/vornel.hpp"
  printf '}\n'
} >header.cpp
for example in readme.c readme.cpp header.c header.cpp; do
  [ "$(grep -c vornel_ "$example")" -gt 0 ] || grep -q 'vornel::' "$example" || fail "$example: no example found"
done

# With pkg-config.
cflags=(-Wall -Wextra -Werror)
# shellcheck disable=SC2046
cc -std=c99 -pedantic "${cflags[@]}" -Isong readme.c $(pkg-config --cflags --libs vornel) -o readme_c
# shellcheck disable=SC2046
c++ -std=c++20 "${cflags[@]}" -Isong readme.cpp $(pkg-config --cflags --libs vornel) -o readme_cxx
# shellcheck disable=SC2046
cc -std=c99 "${cflags[@]}" -Isong header.c $(pkg-config --cflags --libs vornel) -o header_c
# shellcheck disable=SC2046
c++ -std=c++20 "${cflags[@]}" -Isong header.cpp $(pkg-config --cflags --libs vornel) -o header_cxx
# With CMake.
cat >CMakeLists.txt <<EOF
cmake_minimum_required(VERSION 3.16)
project(examples C CXX)
set(CMAKE_CXX_STANDARD 20)
find_package(vornel $header_version REQUIRED)
foreach(example readme_c:readme.c readme_cxx:readme.cpp)
  string(REPLACE ":" ";" parts \${example})
  list(GET parts 0 name)
  list(GET parts 1 source)
  add_executable(cmake_\${name} \${source})
  target_include_directories(cmake_\${name} PRIVATE song)
  target_link_libraries(cmake_\${name} PRIVATE vornel::vornel)
endforeach()
EOF
cmake -S . -B examples-cmake -G Ninja -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_FLAGS="${cflags[*]}" \
  -DCMAKE_CXX_FLAGS="${cflags[*]}" >examples-cmake.log
cmake --build examples-cmake >>examples-cmake.log
for program in readme_c readme_cxx header_c header_cxx examples-cmake/cmake_readme_c examples-cmake/cmake_readme_cxx; do
  "./$program" >"$(basename "$program").raw"
  cmp expected.raw "$(basename "$program").raw" || fail "$program renders other samples"
done

# --- The example program, with CMake and with pkg-config, as C and C++.
cmake -S "$SOURCE_DIR/examples" -B example -G Ninja -DCMAKE_PREFIX_PATH="$prefix" -DSONG_DIR="$PWD/song" \
  -DCMAKE_C_FLAGS="${cflags[*]}" >example.log
cmake --build example >>example.log
example/render_song cmake.wav
cmp expected.wav cmake.wav || fail "the example built with CMake renders other samples"
# shellcheck disable=SC2046
cc -std=c99 "${cflags[@]}" -Isong "$SOURCE_DIR/examples/render_song.c" $(pkg-config --cflags --libs vornel) \
  -o render_song_c
# shellcheck disable=SC2046
c++ -x c++ "${cflags[@]}" -Isong "$SOURCE_DIR/examples/render_song.c" -x none \
  $(pkg-config --cflags --libs vornel) -o render_song_cxx
for program in render_song_c render_song_cxx; do
  "./$program" "$program.wav"
  cmp expected.wav "$program.wav" || fail "$program (pkg-config) renders other samples"
done

# A refused song is one line and status 1, and leaves no file.
printf 'pattern 0 rows=4\ntempo 0\nvolume 80\norder 0\n' >tempo0.txt
mkdir bad
"$VORNEL" compile --ignore-limits --format c --name block tempo0.txt bad/song.h
# shellcheck disable=SC2046
cc -Wall -Werror -Ibad "$SOURCE_DIR/examples/render_song.c" $(pkg-config --cflags --libs vornel) -o render_bad
status=0
./render_bad bad.wav 2>bad.err || status=$?
[ "$status" -eq 1 ] || fail "a refused song: status $status"
[ "$(wc -l <bad.err)" -eq 1 ] && grep -q tempo bad.err || fail "a refused song: $(cat bad.err)"
[ ! -e bad.wav ] || fail "a refused song left bad.wav"

# --- The size-first library: a transcript of every call the same as the
# library's, on a short song, linked without the C++ library; its render
# the same as vornel render's; the ALSA player of the examples (the shipped
# song) within 32 kB.
mkdir short
"$VORNEL" compile --format c --name block "$SOURCE_DIR/tests/songs/two_voices.txt" short/song.h
"$VORNEL" render --quiet "$SOURCE_DIR/tests/songs/two_voices.txt" short.wav >/dev/null 2>&1
for library in vornel vornel_tiny; do
  # shellcheck disable=SC2046
  cc -std=c99 "${cflags[@]}" -Ishort "$SOURCE_DIR/tests/libvornel/api_transcript.c" \
    $(pkg-config --cflags --libs $library) -o "transcript_$library"
  "./transcript_$library" >"transcript_$library.txt" || fail "transcript_$library: $(tail -1 "transcript_$library.txt")"
done
diff transcript_vornel.txt transcript_vornel_tiny.txt >transcript.diff \
  || fail "libvornel_tiny answers otherwise than libvornel: $(head -5 transcript.diff)"
if nm -D transcript_vornel_tiny 2>/dev/null | grep -q 'GLIBCXX\|CXXABI' || ldd transcript_vornel_tiny | grep -q stdc++; then
  fail "a C program of libvornel_tiny needs the C++ library"
fi
# shellcheck disable=SC2046
cc -std=c99 "${cflags[@]}" -Ishort "$SOURCE_DIR/examples/render_song.c" $(pkg-config --cflags --libs vornel_tiny) \
  -o render_song_tiny
./render_song_tiny tiny.wav
cmp short.wav tiny.wav || fail "libvornel_tiny renders other samples than vornel render"
[ -x example/play_song_tiny ] || fail "examples/ built no play_song_tiny"
tiny_size=$(stat -c %s example/play_song_tiny)
[ "$tiny_size" -le 32768 ] || fail "play_song_tiny is $tiny_size bytes, over 32768"

# --- Array names from file names a C compiler takes badly, all in one
# program, as C and C++; and --name.
mkdir names
tiny='pattern 0 rows=1\ntempo 125\nvolume 80\norder 0\n'
printf "$tiny" >tiny.txt
for name in int.h 2nd-song.h "$(printf 'd\xc3\xbc\xc3\x9fel-\xe6\x9b\xb2.h')" __x.h; do
  "$VORNEL" compile --format c tiny.txt "names/$name" 2>/dev/null
done
"$VORNEL" compile --format c --name intro tiny.txt names/other.h 2>/dev/null
if "$VORNEL" compile --format c --name int tiny.txt names/refused.h 2>/dev/null; then
  fail "--name int was taken"
fi
[ ! -e names/refused.h ] || fail "a refused --name left a file"
{
  for header in names/*.h; do printf '#include "%s"\n' "$header"; done
  printf 'int main(void)\n{\n    return (int)(vornel_song_int_length + vornel_song_2nd_song_length + '
  printf 'vornel_song_d_el_length + vornel_song_x_length + intro_length) - 5 * (int)sizeof vornel_song_int\n'
  printf '           + vornel_song_int[0] + vornel_song_2nd_song[0] + vornel_song_d_el[0] + vornel_song_x[0]'
  printf ' - 4 * intro[0];\n}\n'
} >names.c
cc -std=c99 -pedantic "${cflags[@]}" names.c -o names_c || fail "the arrays' names do not compile as C"
c++ -x c++ "${cflags[@]}" names.c -o names_cxx || fail "the arrays' names do not compile as C++"
./names_c && ./names_cxx || fail "the arrays' lengths"

# --- A stripped program that renders one song, linked with --gc-sections.
# shellcheck disable=SC2046
cc -Os -Isong readme.c -Wl,--gc-sections -s $(pkg-config --cflags --libs vornel) -o render_gc
echo "a stripped program that renders a song (--gc-sections): $(stat -c %s render_gc) bytes;" \
  "libvornel.a $(stat -c %s "$archive") bytes; play_song_tiny $tiny_size bytes"
echo "installed from a fresh clone as the README says; its examples and the headers' built with CMake and" \
  "pkg-config, as C and C++: the samples of vornel render"
