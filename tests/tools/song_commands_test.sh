#!/usr/bin/env bash
# vornel compile, dump and info: round trips, standard input and output,
# errors and the all-or-nothing output file.
set -euo pipefail

: "${VORNEL:?}" "${SOURCE_DIR:?}" "${WORK_DIR:?}"
rm -rf "$WORK_DIR"
mkdir -p "$WORK_DIR"
cd "$WORK_DIR"

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Runs a command that must fail with status 1 and an error line containing
# the given text.
expect_error() {
    local expected=$1; shift
    local status=0
    "$@" >out.log 2>err.log || status=$?
    if [[ $status -ne 1 ]]; then fail "$* exited $status, expected 1"; fi
    if ! grep -qF -- "$expected" err.log; then fail "$*: error lacks '$expected': $(cat err.log)"; fi
    if [[ $(wc -l <err.log) -ne 1 ]]; then fail "$*: error is not one line: $(cat err.log)"; fi
}

# --help works for the tool and each command.
"$VORNEL" --help >/dev/null || fail "vornel --help"
for command in compile dump info; do
    "$VORNEL" "$command" --help | grep -q "Usage" || fail "vornel $command --help"
done
status=0; "$VORNEL" compile only-one-argument 2>/dev/null || status=$?
[[ $status -eq 2 ]] || fail "wrong usage exited $status, expected 2"
# A mistyped command is named, with the one it most likely meant.
for typed in "plya:did you mean 'play'?" "compiel:did you mean 'compile'?" \
    "xyz:the commands are compile dump info render play"; do
    status=0; "$VORNEL" "${typed%%:*}" song.txt 2>err.log || status=$?
    [[ $status -eq 2 ]] || fail "vornel ${typed%%:*} exited $status, expected 2"
    [[ $(cat err.log) == "vornel: unknown command '${typed%%:*}'; ${typed#*:}"* ]] ||
        fail "vornel ${typed%%:*}: $(cat err.log)"
done

# Every hand-written song: compile, dump and compile again give the same block.
for song in "$SOURCE_DIR"/tests/songs/*.txt; do
    name=$(basename "$song" .txt)
    "$VORNEL" compile --ignore-limits "$song" "$name.bin" || { fail "compile $name"; continue; }
    "$VORNEL" dump "$name.bin" "$name.dump.txt" || { fail "dump $name"; continue; }
    "$VORNEL" compile --ignore-limits "$name.dump.txt" "$name.again.bin" || { fail "compile dump of $name"; continue; }
    cmp -s "$name.bin" "$name.again.bin" || fail "round trip of $name changed the block"
done

# Standard input and output; dump without OUT writes to standard output.
song=$SOURCE_DIR/tests/songs/two_voices.txt
"$VORNEL" compile - - <"$song" >piped.bin
cmp -s piped.bin two_voices.bin || fail "compile - - differs from compile to a file"
"$VORNEL" dump two_voices.bin >stdout.txt
cmp -s stdout.txt two_voices.dump.txt || fail "dump to standard output differs from dump to a file"
"$VORNEL" dump - <two_voices.bin | cmp -s - two_voices.dump.txt || fail "dump - differs"
# A block without the .bin ending is still told apart from a text.
cp two_voices.bin block-without-ending
"$VORNEL" dump block-without-ending | cmp -s - two_voices.dump.txt || fail "block told by content"

# info: what a musician wants to know.
"$VORNEL" info "$song" >info.txt
for expected in "instruments: 2" "instrument 1 at byte 1 = amplify gain=0.4" "osc sine freq=440 h1=1" \
    "pattern 0 at byte" "16 rows, tracks for channels 1,2" "order (3 entries" ": 0 1 0" \
    "tempo: 125 bpm, 882 samples per tick, 5292 per row" "master volume: 200 / 255" \
    "length: 190512 samples, 0:04.32" "limits: met" "warnings: none" "pan: none"; do
    grep -qF -- "$expected" info.txt || fail "info lacks '$expected'"
done
"$VORNEL" info two_voices.bin | tail -n +2 | cmp -s - <(tail -n +2 info.txt) || fail "info of block and text differ"

# A text with an error: file:line:column: message; no output file.
printf 'pattern 0 rows=4\n00 | H-4\norder 0\ntempo 1\nvolume 1\n' >bad.txt
expect_error "bad.txt:2:6: expected a note" "$VORNEL" compile bad.txt bad.bin
[[ ! -e bad.bin ]] || fail "a failed compile left bad.bin"
# docs/song-text.md quotes that error as the parser prints it: a text
# whose line 12 has H-4 at column 15.
{ echo "instrument 1 = osc sine freq=440 h1=1 { 1: pitch }"; printf '#\n%.0s' {2..10}
  echo "pattern 0 rows=16"; echo "00 | C-4 01 | H-4 01"; echo "tempo 120"; echo "volume 100"; echo "order 0"; } >song.txt
quoted=$(grep -E "^    song.txt:12:15: " "$SOURCE_DIR/docs/song-text.md" | sed 's/^    //')
expect_error "$quoted" "$VORNEL" compile song.txt bad.bin
[[ -n $quoted && $(cat err.log) == "$quoted" ]] || fail "docs/song-text.md quotes '$quoted', the parser says '$(cat err.log)'"
# A failed compile leaves an existing output alone.
echo keep >existing.bin
expect_error "bad.txt:2:6:" "$VORNEL" compile bad.txt existing.bin
[[ $(cat existing.bin) == keep ]] || fail "a failed compile changed existing.bin"

# Broken blocks and missing files.
head -c 20 two_voices.bin >cut.bin
expect_error "cut.bin: the song block ends early" "$VORNEL" dump cut.bin
printf '\001\014\000\000\000\000' >unknown.bin
expect_error "unknown node type code 12 at byte 1" "$VORNEL" info unknown.bin
expect_error "missing.txt: No such file" "$VORNEL" info missing.txt
# A file of another kind is named as what it is, not read as a damaged song.
"$VORNEL" render --quiet "$song" sound.wav >/dev/null
expect_error "sound.wav: a WAV file, not a song block or song text" "$VORNEL" dump sound.wav
printf '\211PNG\r\n\032\n\000\000' >picture.bin
expect_error "picture.bin: a PNG image, not a song block or song text" "$VORNEL" info picture.bin
printf '\001\200\000\000' >unknown.dat
expect_error "unknown.dat: not a song block or song text (unknown node type code 128 at byte 1)" \
    "$VORNEL" info unknown.dat
: >empty.bin
expect_error "empty.bin: empty" "$VORNEL" info empty.bin

# The limits: compile refuses a song that breaks them unless told not to;
# info says which limit is broken.
printf 'pattern 0 rows=1\norder 1\ntempo 100\nvolume 1\n' >limits.txt
expect_error "order entry 0 names pattern 1" "$VORNEL" compile limits.txt limits.bin
[[ ! -e limits.bin ]] || fail "a refused song was written"
"$VORNEL" compile --ignore-limits limits.txt limits.bin || fail "--ignore-limits"
"$VORNEL" info limits.bin | grep -qF "limits: broken: order entry 0 names pattern 1" || fail "info on limits"

# A write that cannot happen is an error and leaves nothing behind.
expect_error "no-such-folder/out.bin: No such file" "$VORNEL" compile "$song" no-such-folder/out.bin
mkdir -p readonly && chmod a-w readonly
if [[ ! -w readonly ]]; then  # root can write anyway
    expect_error "readonly/out.bin:" "$VORNEL" compile "$song" readonly/out.bin
fi
chmod u+w readonly
if ls -A . | grep -q '^\.'; then fail "temporary files left: $(ls -A . | grep '^\.')"; fi

if [[ $failures -ne 0 ]]; then
    echo "$failures failed" >&2
    exit 1
fi
echo "song commands: all checks passed"
