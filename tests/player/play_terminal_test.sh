#!/usr/bin/env bash
# `vornel play` in a terminal (a tmux pane): the status line advances; space
# stops the time and starts it again; the right arrow jumps to the next
# order entry; a digit mutes a channel and the line shows it; 's' and a
# digit solo one; the line says stereo, or mono with --mono; q and Escape
# end with status 0 and the terminal's settings as they were; --watch picks up an edited song and shows where a
# broken edit is while playing on; on 80 columns everything shown is
# whole; and a song played to its end sounds as its render. Every wait is for a condition, with a generous limit, so a
# busy machine only makes it slower.
set -euo pipefail
source "$SOURCE_DIR/tests/player/terminal_pane.sh"

# The test song slowed down to tempo 60: a row lasts 0.25 s, an order entry
# 16 s, so the song does not move on to another entry by itself during a
# check.
sed 's/^tempo 1000$/tempo 60/' "$SOURCE_DIR/tests/player/songs/arranged.txt" > song.txt
grep -q '^tempo 60$' song.txt || fail "song.txt: no tempo line to slow down"

# start_play NAME ARGS...: vornel play in a new pane, its input and output
# the pane's terminal.
start_play() {
  local name=$1
  shift
  tm new-session -d -s "$name" -x "${PANE_WIDTH:-140}" -y 12 \
    "stty -a >$name.before; '$VORNEL' play $* 2>$name.err; echo \$? >$name.status; stty -a >$name.after"
}

# The status line shown in pane NAME (empty when there is none yet).
status_of() { tm capture-pane -p -t "$1" 2>/dev/null | grep -E '^(> |\|\|) order' | tail -1 || true; }

# wait_status NAME PATTERN MS: until the status line matches PATTERN.
wait_status() {
  local deadline=$(( $(now_ms) + $3 ))
  until status_of "$1" | grep -E -- "$2" >/dev/null; do
    [ "$(now_ms)" -lt "$deadline" ] || fail "$1: no status line matching '$2' within $3 ms; last: $(status_of "$1")"
    sleep 0.05
  done
}

# The time heard, as shown: m:ss.hh.
time_of() { status_of "$1" | grep -oE '[0-9]+:[0-9]{2}\.[0-9]{2}' | head -1; }

# The whole pane as one line, its lines joined by spaces: a message
# wrapped over lines reads as it was written.
pane_text() { tm capture-pane -p -t "$1" 2>/dev/null | tr '\n' ' ' | tr -s ' '; }

# wait_pane NAME TEXT MS: until the pane shows TEXT (a fixed string), or
# with `!` before NAME, until it no longer does.
wait_pane() {
  local want=0
  if [ "$1" = '!' ]; then want=1; shift; fi
  local deadline=$(( $(now_ms) + $3 ))
  until pane_text "$1" | grep -qF -- "$2"; [ $? -eq $want ]; do
    [ "$(now_ms)" -lt "$deadline" ] || fail "$1: the pane $( [ $want = 0 ] || echo 'still ')shows no '$2' within $3 ms: $(pane_text "$1")"
    sleep 0.05
  done
}

# wait_time_change NAME FROM MS: until the time shown is no longer FROM.
wait_time_change() {
  local deadline=$(( $(now_ms) + $3 ))
  while [ "$(time_of "$1")" = "$2" ]; do
    [ "$(now_ms)" -lt "$deadline" ] || fail "$1: the time stayed at $2 for $3 ms"
    sleep 0.05
  done
}

check_ended() {  # check_ended NAME: status 0, terminal restored, nothing on stderr
  wait_for "$1.status" . 20000
  wait_for "$1.after" . 5000
  [ "$(cat "$1.status")" = 0 ] || fail "$1: exit status $(cat "$1.status"): $(cat "$1.err")"
  diff "$1.before" "$1.after" || fail "$1: terminal settings changed"
  [ ! -s "$1.err" ] || fail "$1: wrote on standard error: $(cat "$1.err")"
}

# --- Keys.
start_play keys --loop song.txt
wait_status keys '^> +order +0/4 +pattern +0 +row +[0-9]+/64' 30000
first=$(time_of keys)
wait_time_change keys "$first" 10000

# The right arrow, early in entry 0 (entry 1 would take 16 s to come).
tm send-keys -t keys Right
wait_status keys 'order +1/4 +pattern +1 +row +[0-9]+/64' 8000

# Space stops the time; a while later it still shows the same; space
# starts it again.
tm send-keys -t keys Space
wait_status keys '^\|\| order .* paused  stereo$' 5000
paused_at=$(time_of keys)
sleep 1
[ "$(time_of keys)" = "$paused_at" ] || fail "the time moved while paused: $paused_at, then $(time_of keys)"
tm send-keys -t keys Space
wait_status keys '^> +order' 5000
wait_time_change keys "$paused_at" 10000

# Digits mute and unmute; s and a digit solo, and the mute stays set.
tm send-keys -t keys 3
wait_status keys '  mute 3  ' 5000
tm send-keys -t keys s 1
wait_status keys '  mute 3  solo 1  ' 5000
tm send-keys -t keys s 1
wait_status keys '  mute 3  \[' 5000
tm send-keys -t keys 3
wait_status keys '64  [0-9]+:[0-9]{2}\.[0-9]{2} / [0-9:.]+  \[' 5000

tm send-keys -t keys q
check_ended keys

# --- --mono: the status line says so.
start_play mono --mono song.txt
wait_status mono 'dBFS  mono$' 30000
tm send-keys -t mono q
check_ended mono

# --- Watching the song file.
start_play watch --watch song.txt
wait_status watch 'order +0/4' 30000
# An edit that lengthens the order list is heard (and shown) from the same
# place.
sed -i 's/^order 0 1 1 0$/order 0 1 1 0 1/' song.txt
wait_status watch 'order +0/5' 10000
# A broken edit: its position shows, and the last good song plays on.
printf 'pattern 2 rows=4\n00 | H-4 01\n' >> song.txt
broken_line=$(wc -l < song.txt)
wait_pane watch "song.txt:$broken_line:6: expected a note" 10000
still=$(time_of watch)
wait_time_change watch "$still" 10000
status_of watch | grep -E 'order +0/5' >/dev/null || fail "the broken edit changed the song: $(status_of watch)"
# Mended, the message goes.
sed -i '$d' song.txt
wait_pane ! watch "expected a note" 10000
wait_status watch 'order +0/5 .*dBFS  stereo$' 10000
tm send-keys -t watch Escape
check_ended watch

# --- An 80-column terminal: with channels muted the meter goes on to a
# line of its own, and a long error or a warning is shown whole above the
# status line.
sed 's/^tempo 1000$/tempo 60/' "$SOURCE_DIR/tests/player/songs/arranged.txt" > narrow.txt
PANE_WIDTH=80 start_play narrow --watch narrow.txt
wait_status narrow 'order +0/4' 30000
tm send-keys -t narrow 1 2 3
wait_pane narrow "mute 1,2,3" 5000
tm capture-pane -p -t narrow | grep -E '^\[[# ]+\] (-[0-9]+\.[0-9]|-inf) dBFS  stereo$' >/dev/null \
  || fail "80 columns, muted: no whole meter line: $(pane_text narrow)"
printf 'pattern 2 rows=4\n00 | H-4 01\n' >> narrow.txt
broken_line=$(wc -l < narrow.txt)
wait_pane narrow "narrow.txt:$broken_line:6: expected a note ('C-4', 'F#3', '===', '^^^', '...' or '---'), got 'H-4'" 10000
status_of narrow | grep -E '^> +order +0/4 +pattern' >/dev/null || fail "80 columns: no status line below the error"
tm capture-pane -p -t narrow | awk 'length > 79 { bad = 1 } END { exit bad }' || fail "80 columns: a line reaches the last column"
# Mended, the song plays, but its new pattern is in no order entry: the
# warning takes the error's place.
sed -i '$d' narrow.txt
wait_pane ! narrow "expected a note" 10000
wait_pane narrow "narrow.txt: warning: pattern 2: no order entry plays it" 10000
tm send-keys -t narrow q
check_ended narrow

# --- Played to its end on a terminal: the sound is the stereo render's.
song="$SOURCE_DIR/tests/player/songs/arranged.txt"
"$VORNEL" render --quiet --raw --stereo --start 2 --mute 3 "$song" expected.raw >/dev/null
tm new-session -d -s whole -x 140 -y 12 \
  "ALSA_CAPTURE_FILE='$WORK_DIR/whole.raw' '$VORNEL' play --start 2 --mute 3 '$song' 2>whole.err; echo \$? >whole.status"
wait_for whole.status . 30000
[ "$(cat whole.status)" = 0 ] || fail "played to the end: exit status $(cat whole.status)"
cmp expected.raw whole.raw || fail "played to the end on a terminal: the sound differs from the render"

echo "status line, keys, watch and sound as expected"
