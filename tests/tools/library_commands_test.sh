#!/usr/bin/env bash
# vornel new, vornel library, and songs that take instruments from the
# library: where the library is found, what compile and dump make of them.
# Runs with VORNEL, SOURCE_DIR and WORK_DIR set (see CMakeLists.txt).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
rm -rf "$WORK_DIR" && mkdir -p "$WORK_DIR" && cd "$WORK_DIR" || exit 1
library="$SOURCE_DIR/library"

# new: the template by default, an example by name; never over a file.
"$VORNEL" new first.txt > out.txt 2> err.txt
check "new writes the template" cmp -s first.txt "$library/templates/start.txt"
check "new says how to hear it" grep -q 'vornel play --watch --loop first.txt' out.txt
"$VORNEL" new chase.txt --from chip-chase > /dev/null
check "new --from an example" cmp -s chase.txt "$library/songs/chip-chase.txt"
echo "my song" > mine.txt
"$VORNEL" new mine.txt --from still-water > /dev/null 2> err.txt
check "new refuses an existing file" test $? -eq 1
check "and leaves it alone" test "$(cat mine.txt)" = "my song"
check "saying why" grep -q '^mine.txt: already exists' err.txt
"$VORNEL" new other.txt --from no-such-song > /dev/null 2> err.txt
check "new refuses an unknown name" test $? -eq 1
check "naming it" grep -q '^no-such-song: no example song or template of that name' err.txt
check "and writes nothing" test ! -e other.txt
"$VORNEL" new - --from effect-tour > stdout.txt
check "new to standard output" cmp -s stdout.txt "$library/songs/effect-tour.txt"

# library: lists what is there.
"$VORNEL" library > list.txt
check "library names its folder" grep -qx "library: $library" list.txt
check "library lists instruments" grep -Eq '^  kick-808 +drums +a long, deep' list.txt
check "library lists songs" grep -Eq '^  chip-chase +song ' list.txt
check "library lists templates" grep -Eq '^  start +template ' list.txt

# A song that takes its instruments from the library compiles to the block
# of the same song with the trees written out, which dump gives back.
cat > uses.txt <<'SONG'
instrument 1 = library "kick-808"
instrument 2 = amplify gain=0.5 { 0: library "bell" }
pattern 0 rows=16
00 | A-4 01 | E-5 02
tempo 120
volume 200
order 0
SONG
check "compile a song with library instruments" "$VORNEL" compile uses.txt uses.bin
"$VORNEL" dump uses.bin dumped.txt
check "dump writes the trees out" test "$(grep -c library dumped.txt)" -eq 0
"$VORNEL" compile dumped.txt again.bin
check "compile(dump) gives the same block" cmp -s uses.bin again.bin

# VORNEL_LIBRARY comes first; an instrument it has not falls through to
# the built-in library.
mkdir -p mine/instruments
printf 'instrument 1 = amplify gain=0.25\npattern 0 rows=1\ntempo 1\nvolume 1\norder 0\n' > mine/instruments/bell.txt
VORNEL_LIBRARY="$PWD/mine" "$VORNEL" info uses.txt > info.txt
check "VORNEL_LIBRARY wins" grep -A1 '^  instrument 2' info.txt | grep -q '0: amplify gain=0.25'
check "the rest from the built-in library" grep -A1 '^  instrument 1' info.txt | grep -q 'adsr'
sed 's/kick-808/kick-000/' uses.txt > unknown.txt
"$VORNEL" compile unknown.txt unknown.bin 2> err.txt
check "an unknown library instrument is refused" test $? -eq 1
check "at its name" grep -q '^unknown.txt:1:24: library instrument "kick-000": no such instrument in the library' err.txt
check "and nothing is written" test ! -e unknown.bin

# Each example song renders to its committed checksum, so any change to
# its sound (an engine change, or an edit of a library instrument it
# takes) shows here; and its stereo sides (--stereo, which hear the pan
# the mono output does not) to theirs. After an intended change, render the
# songs again with --raw (and --stereo --raw) and update
# tests/library/checksums.sha256 (and stereo_checksums.sha256).
# check_checksums FILE [OPTIONS...]: the songs FILE lists, rendered with
# the options.
check_checksums() {
    local sums=$1 sum name
    shift
    while read -r sum name; do
        "$VORNEL" render --quiet --raw "$@" "$library/songs/$name" "$name.raw" > /dev/null
        check "checksum of $name $*" test "$(sha256sum < "$name.raw" | cut -d' ' -f1)" = "$sum"
    done < "$SOURCE_DIR/tests/library/$sums"
}
check_checksums checksums.sha256
check_checksums stereo_checksums.sha256 --stereo

# Every example song renders clean, and the summary gives its loudness.
for song in "$library"/songs/*.txt; do
    "$VORNEL" render --quiet "$song" song.wav > summary.txt
    check "$(basename "$song") renders with 0 wraps" grep -Eq 'loudness -1[5-7]\.[0-9] LUFS, 0 samples wrapped around$' summary.txt
done

finish
