#!/usr/bin/env bash
# vornel render and play refuse a song that needs more memory than the
# process can get (here an address-space limit, ulimit -v) in one line with
# status 1, before they allocate it; a song that fits still renders.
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

for command in render play; do
    args=(big.txt)
    [ "$command" = render ] && args+=(out/big.wav)
    mkdir -p out
    limited "$VORNEL" "$command" "${args[@]}" > /dev/null 2> failure.txt < /dev/null
    status=$?
    check "$command: status 1 (was $status)" test "$status" -eq 1
    check "$command: one line" test "$(wc -l < failure.txt)" -eq 1
    check "$command: says what it needs: $(cat failure.txt)" \
        grep -q "^big.txt: the song needs 4.05 GB of memory to render" failure.txt
    check "$command: no file left" test -z "$(ls -A out)"
done

limited "$VORNEL" render small.txt small.wav > /dev/null 2> errors.txt
check "a small song renders under the limit: $(cat errors.txt)" test -s small.wav

finish
