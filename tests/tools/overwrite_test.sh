#!/usr/bin/env bash
# A mistyped command never costs the musician a song text: no command
# writes over the song it reads (under any name), and compile and render
# write no block, WAV or stem over a file that holds text, unless --force
# is given. Each refusal is one line naming --force, exit status 1, every
# file as it was and nothing left behind; dump may still replace another
# song text.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
rm -rf "$WORK_DIR" && mkdir -p "$WORK_DIR" && cd "$WORK_DIR" || exit 1

cp "$SOURCE_DIR/tests/songs/two_voices.txt" first.txt
"$VORNEL" compile first.txt first.bin
cp first.txt other.txt
echo "# notes on the song, not a song" > notes.md
ln first.txt linked.txt
mkdir stems sub && cp other.txt stems/channel-2.wav
snapshot() { sha256sum first.txt first.bin other.txt notes.md stems/*; }
snapshot > before

# refused NAME COMMAND...: exit 1, one line that names --force, the files
# unchanged, no temporary file.
refused() {
    local name=$1; shift
    "$@" > out.log 2> err.log
    local status=$?
    check "$name: exit status 1 (was $status)" test "$status" -eq 1
    check "$name: one line naming --force: $(cat err.log)" \
        test "$(wc -l < err.log)" -eq 1 -a -n "$(grep -F -- '--force' err.log)"
    check "$name: the files are unchanged" sha256sum --quiet -c before
    check "$name: no temporary file left" test -z "$(find . -name '.*.??????')"
}

refused "compile with its arguments swapped" "$VORNEL" compile first.bin first.txt
refused "compile over its own input" "$VORNEL" compile first.txt first.txt
refused "compile over its input under another name" "$VORNEL" compile first.txt ./sub/../first.txt
refused "compile over a hard link to its input" "$VORNEL" compile first.txt linked.txt
refused "compile from standard input over the same file" "$VORNEL" compile - first.txt < first.txt
refused "compile over another text" "$VORNEL" compile first.txt notes.md
refused "render over its own input" "$VORNEL" render --quiet first.txt first.txt
refused "render over a song text" "$VORNEL" render --quiet first.bin other.txt
refused "render --raw over a song text" "$VORNEL" render --quiet --raw first.bin other.txt
refused "render a stem over a song text" "$VORNEL" render --quiet --stems stems first.txt
check "a refused stem writes no other stem" test ! -e stems/channel-1.wav
refused "render OUT and stems, one of them over a text" "$VORNEL" render --quiet --stems stems first.txt song.wav
check "a refused stem writes no OUT either" test ! -e song.wav
refused "dump over its own input" "$VORNEL" dump first.txt first.txt
refused "dump over a hard link to its input" "$VORNEL" dump first.txt linked.txt
check "the refusal says the file is the song being read" grep -qF "is the song being read" err.log

# What stays allowed: dump over another song text, and anything with --force.
check "dump over another song text" "$VORNEL" dump first.bin other.txt
check "  which now holds the dump" cmp -s other.txt <("$VORNEL" dump first.bin)
check "compile --force over a text" "$VORNEL" compile --force first.txt notes.md
check "  which now holds the block" cmp -s notes.md first.bin
check "render --force over its input" "$VORNEL" render --quiet --force linked.txt first.txt > /dev/null
check "  which is now a WAV" test "$(head -c 4 first.txt)" = RIFF
check "render over a WAV, no --force needed" "$VORNEL" render --quiet first.bin first.txt > /dev/null

finish
