#!/usr/bin/env bash
# vornel import and vornel export --midi on MIDI files nobody here wrote:
# abcmidi's example tunes made into MIDI files by abc2midi. Each imports,
# compiles, renders without wrapped samples and as long as the file within
# a row; the summary's counts are those of the file (counted by abcmidi's
# own mftext) and of the song (exported and counted); the export imported
# again keeps every note. Then the commands' errors and their refusal to
# write over files.
set -euo pipefail

: "${VORNEL:?}" "${SOURCE_DIR:?}" "${WORK_DIR:?}"
source "$SOURCE_DIR/tests/support/checks.sh"
rm -rf "$WORK_DIR"
mkdir -p "$WORK_DIR"
cd "$WORK_DIR"

examples=/usr/share/doc/abcmidi/examples
if ! command -v abc2midi >/dev/null || ! command -v mftext >/dev/null || [ ! -d "$examples" ]; then
    echo "FAILED: abc2midi, mftext and the abcmidi examples are needed (scripts/install-deps.sh installs abcmidi)"
    exit 1
fi

# The note-ons of a MIDI file, as mftext reads them.
note_ons() { mftext "$1" | grep 'Note on' | grep -vc 'vol=0$' || true; }
# A figure of midistats' account of a file: FIELD's first value.
stat_of() { midistats "$1" | awk -v field="$2" '$1 == field { print $2; exit }'; }
# "kept K of N notes" from a summary line: K and N.
kept_of() { sed -n 's/.*kept \([0-9,]*\) of \([0-9,]*\) notes.*/\1 \2/p' "$1" | tr -d ,; }

for tune in demo coleraine drums araber baym_rebin detune; do
    abc2midi "$examples/$tune.abc" -o "$tune.mid" >/dev/null 2>&1
    check "abc2midi made $tune.mid" test -s "$tune.mid"
    check "import $tune" "$VORNEL" import "$tune.mid" "$tune.txt" 2>"$tune.log"
    grep -v ': warning: ' "$tune.log" | sed "s/^/    /"
    read -r kept total < <(kept_of "$tune.log")
    check "$tune: the summary counts the file's notes ($total)" test "$total" -eq "$(note_ons "$tune.mid")"
    check "$tune compiles" "$VORNEL" compile "$tune.txt" "$tune.bin" 2>/dev/null
    "$VORNEL" render "$tune.bin" "$tune.wav" >"$tune.render" 2>&1
    check "$tune renders without wrapped samples" grep -q ", 0 samples wrapped around" "$tune.render"

    # As long as the file within a row: in rows always, in seconds where the
    # file keeps one tempo.
    ppqn=$(stat_of "$tune.mid" ppqn)
    pulses=$(stat_of "$tune.mid" npulses)
    rows=$(sed -n 's/.*; \([0-9,]*\) rows, .*/\1/p' "$tune.log" | tr -d ,)
    check "$tune: $rows rows for $pulses ticks of $ppqn a beat" \
        awk -v r="$rows" -v p="$pulses" -v q="$ppqn" 'BEGIN { d = r - p * 4 / q; exit !(d <= 1 && d >= -1) }'
    if [ "$(stat_of "$tune.mid" tempocmds)" = 1 ]; then
        bpm=$(midistats "$tune.mid" | awk '$1 == "tempo" { print $2; exit }')
        samples=$("$VORNEL" info "$tune.bin" | sed -n 's/^length: \([0-9]*\) samples.*/\1/p')
        check "$tune lasts as long as the file within a row" \
            awk -v s="$samples" -v p="$pulses" -v q="$ppqn" -v b="$bpm" \
            'BEGIN { file = p / q * 60 / b; song = s / 44100; row = 60 / b / 4; d = song - file; exit !(d <= row && d >= -row) }'
    fi

    # The song holds the notes kept, and its export imported again keeps them all.
    check "export $tune" "$VORNEL" export --midi "$tune.txt" "$tune.out.mid" 2>/dev/null
    check "$tune: the song plays the $kept notes kept" test "$kept" -eq "$(note_ons "$tune.out.mid")"
    check "import the export of $tune" "$VORNEL" import "$tune.out.mid" "$tune.again.txt" 2>"$tune.again.log"
    check "$tune: the export imported again keeps every note" test "$(kept_of "$tune.again.log")" = "$kept $kept"
done

# Bad files: one line naming what and where, status 1, nothing written.
expect_refusal() {  # NAME EXPECTED FILE
    local status=0
    "$VORNEL" import "$3" out.txt 2>err.log || status=$?
    check "$1: status 1" test "$status" -eq 1
    check "$1: one line naming '$2'" grep -qF -- "$2" err.log
    check "$1: one line" test "$(wc -l <err.log)" -eq 1
    check "$1: nothing written" test ! -e out.txt
}
head -c 40 demo.mid >cut.mid
expect_refusal "a cut file" "cut.mid: byte 14: a chunk of" cut.mid
printf 'MThd\0\0\0\6\0\2\0\1\0\140' >format2.mid
expect_refusal "format 2" "format2.mid: byte 8: format 2" format2.mid
printf 'MThd\0\0\0\6\0\1\0\1\347\50' >smpte.mid
expect_refusal "SMPTE time" "smpte.mid: byte 12: time in SMPTE frames is not supported" smpte.mid
expect_refusal "a song text" "byte 0: not a MIDI file" "$SOURCE_DIR/data/song.txt"
status=0; "$VORNEL" import demo.mid out.txt --instrument 3=no-such-thing 2>err.log || status=$?
check "an unknown instrument is refused" test "$status" -eq 1
check "an unknown instrument is named" grep -q "no-such-thing" err.log
status=0; "$VORNEL" import demo.mid out.txt --channels 17 2>err.log || status=$?
check "channel 17 is refused" test "$status" -eq 1

# Options: channels, and a chosen instrument written at the top.
"$VORNEL" import drums.mid chosen.txt --instrument 10=bell 2>/dev/null
check "--instrument 10=bell plays channel 10 as notes" grep -q '^# MIDI channel 10 (program 1) -> bell (chosen)' chosen.txt
check "--instrument 10=bell takes the bell" grep -q '^instrument 1 = library "bell"' chosen.txt
"$VORNEL" import coleraine.mid rows.txt --rows-per-beat 2 --rows-per-pattern 32 2>/dev/null
check "--rows-per-pattern 32" grep -q '^pattern 0 rows=32' rows.txt

# No song over an existing file without --force; no MIDI file over a text.
rm -f out.txt
echo "my song" >mine.txt
status=0; "$VORNEL" import demo.mid mine.txt 2>err.log || status=$?
check "import refuses an existing file" test "$status" -eq 1
check "the existing file is kept" test "$(cat mine.txt)" = "my song"
check "import --force replaces it" "$VORNEL" import --force demo.mid mine.txt 2>/dev/null
check "--force wrote the song" grep -q '^order' mine.txt
status=0; "$VORNEL" export --midi demo.txt demo.txt 2>/dev/null || status=$?
check "export refuses to write over its song" test "$status" -eq 1
status=0; "$VORNEL" export --midi demo.bin mine.txt 2>/dev/null || status=$?
check "export refuses to write over a text" test "$status" -eq 1
check "import to standard output" bash -c "'$VORNEL' import demo.mid - 2>/dev/null | grep -q '^tempo 127'"
for command in import export; do
    check "vornel $command --help" bash -c "'$VORNEL' $command --help | grep -q Usage"
done

finish
