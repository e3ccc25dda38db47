#!/usr/bin/env bash
# Measures how soon `vornel play` is heard to follow the musician: a saved
# edit of the master volume and of the pattern playing (--watch), and the
# left arrow, at order entries 0, 6 and 12 of the shipped song. The sound
# goes through ALSA into a file (a null device, fed at the pace of the
# clock, 50 ms ahead); the file is compared with renders to find the first
# sample of the edited song and of the entry jumped to, and the time that
# sample was heard is set against the time of the save or the key.
#
#   scripts/measure-play.sh [VORNEL] [RUNS]
#
# VORNEL is the tool (default build/tools/vornel), RUNS the runs at each
# entry (default 3). Needs tmux and python3. Prints one line per figure:
# the median and every run, in ms.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
vornel=$(realpath "${1:-$source_dir/build/tools/vornel}")
runs=${2:-3}
work=$(mktemp -d)
socket="vornel-measure-$$"
tm() { tmux -L "$socket" "$@"; }
trap 'tm kill-server 2>/dev/null || true; [ -n "${VORNEL_MEASURE_KEEP:-}" ] || rm -rf "$work"' EXIT
cd "$work"
source "$source_dir/tests/player/alsa_capture.sh"
alsa_capture_config "$work"

# The size of the capture in samples, and the time, in ms.
samples_now() { echo $(( $(stat -c %s capture.raw 2>/dev/null || echo 0) / 2 )); }

# wait_samples N: until the capture holds N samples.
wait_samples() {
  local deadline=$(( $(now_ms) + 60000 ))
  until [ "$(samples_now)" -ge "$1" ]; do
    [ "$(now_ms)" -lt "$deadline" ] || fail "the capture stopped at $(samples_now) samples"
    sleep 0.005
  done
}

# One run at entry E: plays song.txt from E, saves the volume edit after
# 3 s, the pattern edit 3 s later, and presses the left arrow 3 s after
# that. Each event's capture size and time go into events.txt.
run() {
  local entry=$1
  cp "$source_dir/data/song.txt" song.txt
  python3 "$source_dir/scripts/measure_play_songs.py" edits song.txt "$entry"
  rm -f capture.raw events.txt
  tm new-session -d -s play -x 140 -y 12 \
    "ALSA_CAPTURE_FILE='$work/capture.raw' '$vornel' play --watch --start $entry song.txt 2>play.err"
  local at=$(( 3 * 44100 ))
  for event in volume pattern left; do
    wait_samples "$at"
    case $event in
      volume) cp song.volume.txt song.txt.new && mv song.txt.new song.txt ;;
      pattern) cp song.pattern.txt song.txt.new && mv song.txt.new song.txt ;;
      left) tm send-keys -t play Left ;;
    esac
    echo "$event $(samples_now)" >> events.txt
    at=$(( at + 3 * 44100 ))
  done
  wait_samples "$at"
  tm send-keys -t play q
  sleep 0.5
  tm kill-server 2>/dev/null || true
  python3 "$source_dir/scripts/measure_play_songs.py" heard "$vornel" "$entry" >> results.txt
}

for entry in ${VORNEL_MEASURE_ENTRIES:-0 6 12}; do
  for _ in $(seq "$runs"); do
    run "$entry"
  done
done
python3 "$source_dir/scripts/measure_play_songs.py" report results.txt
