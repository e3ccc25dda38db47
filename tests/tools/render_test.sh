#!/usr/bin/env bash
# vornel render: the WAV it writes, its summary, and how it fails.
# Runs with VORNEL, SOURCE_DIR and WORK_DIR set (see CMakeLists.txt).
set -uo pipefail

songs="$SOURCE_DIR/tests/songs/render"
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
rm -rf "$WORK_DIR" && mkdir -p "$WORK_DIR" && cd "$WORK_DIR" || exit 1

u32le() {  # u32le FILE OFFSET: the unsigned 32-bit little-endian value there
    od -An -t u4 --endian=little -j "$2" -N 4 "$1" | tr -d ' '
}

tag() {  # tag FILE OFFSET: the four characters there
    dd if="$1" bs=1 skip="$2" count=4 status=none
}

# Each committed song renders to the committed checksum of its samples, so
# any change to the sound shows here. After an intended change, render the
# songs again with --raw and update checksums.sha256.
while read -r sum name; do
    "$VORNEL" render --raw "$songs/$name" "$name.raw" > /dev/null
    check "checksum of $name" test "$(sha256sum < "$name.raw" | cut -d' ' -f1)" = "$sum"
done < "$songs/checksums.sha256"

# The shipped song too, rendered as the tool renders it (both cores).
"$VORNEL" render --raw "$SOURCE_DIR/data/song.bin" shipped.raw > /dev/null
check "checksum of the shipped song" test "$(sha256sum < shipped.raw | cut -d' ' -f1)" = \
    f7cbf28f9f4ccb48a6c76975e027c25826ed16382fca144963d37087eb2935f1

# The WAV header describes n samples: sizes 2n + 36 and 2n, PCM mono 16-bit
# 44100, and the data behind it are exactly the raw samples.
song="$songs/notes.txt"
"$VORNEL" render "$song" notes.wav > summary.txt 2> errors.txt
check "render exits 0" test $? -eq 0
check "nothing on standard error" test ! -s errors.txt
n=$(( $(stat -c %s notes.txt.raw) / 2 ))
check "header size fields" test "$(u32le notes.wav 4) $(u32le notes.wav 40)" = "$((2 * n + 36)) $((2 * n))"
check "header tags" test "$(tag notes.wav 0)$(tag notes.wav 8)$(tag notes.wav 12)$(tag notes.wav 36)" = "RIFFWAVEfmt data"
check "format fields" test "$(od -An -t u2 --endian=little -j 20 -N 4 notes.wav | tr -s ' ')" = " 1 1"
check "sample rate" test "$(u32le notes.wav 24) $(u32le notes.wav 28)" = "44100 88200"
check "bits per sample" test "$(od -An -t u2 --endian=little -j 34 -N 2 notes.wav | tr -d ' ')" = "16"
check "data follows the header" cmp -s <(tail -c +45 notes.wav) notes.txt.raw
check "file length" test "$(stat -c %s notes.wav)" -eq $((2 * n + 44))

# Summary: duration, peak level, loudness, wrapped samples.
check "summary line" grep -qx "$song: 0:02.40, peak -18.2 dBFS, loudness -30.9 LUFS, 0 samples wrapped around" summary.txt
"$VORNEL" render "$songs/arrangement.txt" loud.wav > loud.txt
check "wrapped samples are counted" grep -Eq ', [1-9][0-9]* samples wrapped around$' loud.txt

# --stereo: two channels, four bytes a frame; the shipped song pans, and its
# stereo bytes are committed here as its mono ones are (the Windows build
# and the page are held to the same). A song without pan gives both sides
# equal to the mono samples.
"$VORNEL" render --raw --stereo "$SOURCE_DIR/data/song.bin" shipped-stereo.raw > /dev/null
check "stereo checksum of the shipped song" test "$(sha256sum < shipped-stereo.raw | cut -d' ' -f1)" = \
    4e2890aef866bc3d546e009d67537014cbc0bf99fee31b6144a41e448f41dd17
"$VORNEL" render --stereo "$song" stereo.wav > stereo.txt
check "stereo header sizes" test "$(u32le stereo.wav 4) $(u32le stereo.wav 40)" = "$((4 * n + 36)) $((4 * n))"
check "stereo format fields" test "$(od -An -t u2 --endian=little -j 20 -N 4 stereo.wav | tr -s ' ')" = " 1 2"
check "stereo rates" test "$(u32le stereo.wav 24) $(u32le stereo.wav 28)" = "44100 176400"
check "stereo block align" test "$(od -An -t u2 --endian=little -j 32 -N 2 stereo.wav | tr -d ' ')" = "4"
tail -c +45 stereo.wav > stereo.raw
check "without pan each side is the mono output" bash -c "paste <(od -An -v -t d2 -w2 notes.txt.raw) \
    <(od -An -v -t d2 -w4 stereo.raw) | awk '\$1 != \$2 || \$2 != \$3 { bad = 1 } END { exit bad }'"
check "frames as many as samples" test "$(stat -c %s stereo.raw)" -eq $((4 * n))
check "stereo summary line" grep -qx "$song: 0:02.40 stereo, peak -18.2 dBFS, loudness left -30.9 LUFS, right -30.9 LUFS, 0 samples wrapped around" stereo.txt

# The same song twice gives the same bytes; "-" writes to standard output
# and moves the summary to standard error; "-" reads the song from
# standard input.
"$VORNEL" render "$song" again.wav > /dev/null
check "same bytes twice" cmp -s notes.wav again.wav
"$VORNEL" render "$song" - > stdout.wav 2> stderr.txt
check "- writes to standard output" cmp -s notes.wav stdout.wav
check "summary on standard error" grep -q 'peak -18.2 dBFS' stderr.txt
"$VORNEL" render - fromstdin.wav < "$song" > /dev/null
check "song from standard input" cmp -s notes.wav fromstdin.wav

# No progress bar unless standard error is a terminal; on a terminal it is
# shown unless --quiet.
if command -v script > /dev/null; then
    script -qec "'$VORNEL' render '$song' tty.wav" /dev/null > tty.txt < /dev/null
    check "progress bar on a terminal" grep -q 'rendering \[' tty.txt
    script -qec "'$VORNEL' render --quiet '$song' tty.wav" /dev/null > quiet.txt < /dev/null
    check "--quiet hides the bar" bash -c "! grep -q 'rendering \\[' quiet.txt"
fi

# Failures: one line naming the file, status 1 (2 for wrong usage), and no
# output file, not even a temporary one.
expect_failure() {  # expect_failure NAME STATUS PATTERN ARGS...
    local name=$1 status=$2 pattern=$3
    shift 3
    mkdir -p out && rm -rf out/*
    "$VORNEL" render "$@" > /dev/null 2> failure.txt
    local actual=$?
    check "$name: status $status" test "$actual" -eq "$status"
    if [ "$status" -eq 1 ]; then
        check "$name: one line" test "$(wc -l < failure.txt)" -eq 1
        check "$name: message" grep -q -- "$pattern" failure.txt
    fi
    check "$name: no file left" test -z "$(ls -A out)"
}

printf 'tempo 0\nvolume 80\norder 0\npattern 0 rows=1\n' > tempo0.txt
printf 'pattern 0 rows=1\n00 | H-4 01\ntempo 100\nvolume 80\norder 0\n' > typo.txt
printf '\001\002' > short.bin
expect_failure "missing song" 1 "nothing.txt: " "$WORK_DIR/nothing.txt" out/x.wav
expect_failure "text with an error" 1 "typo.txt:2:" typo.txt out/x.wav
expect_failure "truncated block" 1 "short.bin: " short.bin out/x.wav
expect_failure "song beyond the limits" 1 "tempo0.txt: .*tempo" tempo0.txt out/x.wav
expect_failure "missing folder" 1 "out/none/x.wav: " "$song" out/none/x.wav
expect_failure "folder as output" 1 "out: " "$song" out
expect_failure "no output named" 2 "" "$song"
expect_failure "unknown option" 2 "" --loud "$song" out/x.wav
if [ -w /dev/full ]; then
    "$VORNEL" render "$song" - > /dev/full 2> failure.txt
    check "full disk: status 1" test $? -eq 1
    check "full disk: message" test "$(wc -l < failure.txt)" -eq 1
fi
"$VORNEL" render --help > help.txt
check "--help" grep -q -- '--raw' help.txt

finish
