#!/usr/bin/env bash
# vornel_player in a terminal (a tmux pane): Escape ends the playback at
# once and an arrow key does not; Ctrl-C stops it with status 130. Each
# time the terminal's settings are afterwards what they were before.
set -euo pipefail
source "$SOURCE_DIR/tests/player/terminal_pane.sh"

# Starts the player in a new pane, its input the pane's terminal.
start_player() {
  tm new-session -d -s "$1" -x 100 -y 30 \
    "stty -a >$1.before; '$PLAYER' >$1.out 2>$1.err; echo \$? >$1.status; stty -a >$1.after"
}

check_terminal_restored() {
  wait_for "$1.status" . 5000
  wait_for "$1.after" speed 2000
  diff "$1.before" "$1.after" || fail "$1: terminal settings changed"
  [ ! -s "$1.err" ] || fail "$1: wrote on standard error: $(cat "$1.err")"
}

# Escape, after an arrow key and Alt+x that must not end it. The lead (200
# rows, about a quarter of the song) does not look at the keys, so the keys
# are sent once the program is past it.
start_player escape
wait_for escape.out '^(Rendered: ([3-9][0-9]) %|Playing: )' 60000
tm send-keys -t escape Up
tm send-keys -t escape M-x
sleep 0.4
grep -q '^Playback ended\.$' escape.out && fail "an arrow key or Alt+x ended the playback"
sent=$(now_ms)
tm send-keys -t escape Escape
wait_for escape.out '^Playback ended\.$' 2000
took=$(( $(now_ms) - sent ))
# At once, not at the song's end (many seconds away): the bound leaves room
# for a busy machine, where tmux alone can take a few hundred ms.
[ "$took" -le 1000 ] || fail "Playback ended. came $took ms after Escape"
check_terminal_restored escape
[ "$(cat escape.status)" = 0 ] || fail "exit status after Escape: $(cat escape.status)"

# Ctrl-C.
start_player interrupt
wait_for interrupt.out '^(Rendered|Playing): ' 10000
tm send-keys -t interrupt C-c
check_terminal_restored interrupt
[ "$(cat interrupt.status)" = 130 ] || fail "exit status after Ctrl-C: $(cat interrupt.status)"
grep -q '^Playback ended\.$' interrupt.out && fail "Ctrl-C ran the normal ending"
echo "Escape after $took ms; arrows ignored; Ctrl-C exits 130; terminal restored"
