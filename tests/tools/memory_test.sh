#!/usr/bin/env bash
# vornel play refuses a song that needs more memory than the process can
# get (here an address-space limit, ulimit -v), for its length (counting
# the stereo sides, unless --mono) or for its instruments, and vornel
# render (which streams the song through a window of a few rows, whatever
# its length) one too large for its instruments, in one line with status 1,
# before they allocate it; a song that fits still renders, however long.
# Not run under the sanitizers, whose shadow memory needs no such limit.
set -uo pipefail

: "${VORNEL:?}" "${WORK_DIR:?}"
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
rm -rf "$WORK_DIR" && mkdir -p "$WORK_DIR" && cd "$WORK_DIR" || exit 1

limited() {  # limited COMMAND...: run under a 2 GB address-space limit
    (ulimit -v 2000000 && exec "$@")
}

# Three 255-row patterns at tempo 1: 506047500 samples, about 4 GB to render.
printf 'pattern 0 rows=255\npattern 1 rows=255\npattern 2 rows=255\ntempo 1\nvolume 80\norder 0 1 2\n' > big.txt
printf 'instrument 1 = osc sine freq=440 h1=1\npattern 0 rows=4\n00 | A-4 01\ntempo 125\nvolume 80\norder 0\n' > small.txt
# A short song whose eight channels play a sum of 4^7 = 16384 oscillators
# with every harmonic: gigabytes of copies and working memory.
tree='osc sine freq=440 h1=1 h2=1 h3=1 h4=1 h5=1 h6=1 h7=1 h8=1 h9=1 h10=1 h11=1 h12=1 h13=1 h14=1 { 1: pitch }'
for _ in 1 2 3 4 5 6 7; do tree="sum gain=0.25 { 0: $tree 1: $tree 2: $tree 3: $tree }"; done
{ echo "instrument 1 = $tree"; echo 'pattern 0 rows=4'; echo '00 | A-4 01 | A-4 01 | A-4 01 | A-4 01 | A-4 01 | A-4 01 | A-4 01 | A-4 01'
  printf 'tempo 125\nvolume 80\norder 0\n'; } > wide.txt

expected() {  # expected COMMAND SONG: the start of the line that refuses it
    # play renders the stereo sides too, unless --mono.
    local bytes=20 big=10.12
    [ "$1" = "play --mono" ] && bytes=8 big=4.05
    case $1:$2 in
        play*:big.txt) echo "^big.txt: the song needs $big GB of memory to render ($bytes bytes per sample), but" ;;
        play*:wide.txt) echo "^wide.txt: the song needs .* GB of memory to render ($bytes bytes per sample and .* GB for its instruments), but" ;;
        render:wide.txt) echo "^wide.txt: the song needs .* GB of memory to render (.* for the samples in hand and .* GB for its instruments), but" ;;
    esac
}

for song in big.txt wide.txt; do
    for command in render play "play --mono"; do
        [ "$command:$song" = render:big.txt ] && continue
        args=("$song")
        [ "$command" = render ] && args+=(out/song.wav)
        mkdir -p out
        limited "$VORNEL" $command "${args[@]}" > /dev/null 2> failure.txt < /dev/null
        status=$?
        check "$command $song: status 1 (was $status)" test "$status" -eq 1
        check "$command $song: one line" test "$(wc -l < failure.txt)" -eq 1
        check "$command $song: says what it needs: $(cat failure.txt)" grep -q "$(expected "$command" "$song")" failure.txt
        check "$command $song: no file left" test -z "$(ls -A out)"
    done
done

limited "$VORNEL" render small.txt small.wav > /dev/null 2> errors.txt
check "a small song renders under the limit: $(cat errors.txt)" test -s small.wav
# Its first rows: the render needs no room for the rest of the song.
limited "$VORNEL" render --end 0:8 big.txt big.wav > /dev/null 2> errors.txt
check "the start of a song of 4 GB renders under the limit: $(cat errors.txt)" \
    test "$(stat -c %s big.wav)" -eq $((44 + 2 * 8 * 6 * 110250))

finish
