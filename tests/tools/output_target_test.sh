#!/usr/bin/env bash
# Output files that are not plain files: a pipe named as OUT is written
# into as it is (a file renamed over it would replace it, as it would
# replace /dev/null). Render is checked, and compile, which writes through
# the same writeOutputFile as dump.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
rm -rf "$WORK_DIR" && mkdir -p "$WORK_DIR" && cd "$WORK_DIR" || exit 1

song="$SOURCE_DIR/tests/songs/render/notes.txt"
"$VORNEL" render --quiet "$song" expected.wav > /dev/null
"$VORNEL" compile "$song" expected.bin

mkfifo pipe
for command in "render --quiet $song" "compile $song"; do
    name=${command%% *}
    timeout 30 cat pipe > "$name.got" &
    reader=$!
    timeout 30 $VORNEL $command pipe > /dev/null 2> "$name.err"
    status=$?
    wait "$reader"
    check "$name into a pipe: status 0" test "$status" -eq 0
    check "$name into a pipe: it is still a pipe" test -p pipe
    check "$name into a pipe: no temporary file left" test -z "$(ls -A | grep '^\.pipe')"
done
check "render into a pipe: the WAV came through" cmp -s render.got expected.wav
check "compile into a pipe: the block came through" cmp -s compile.got expected.bin

finish
