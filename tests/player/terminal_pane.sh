# Sourced by the tests that run a program in a terminal (a tmux pane, on a
# tmux server of the test's own): WORK_DIR made afresh and entered, ALSA's
# "default" device captured into WORK_DIR/capture.raw (see
# alsa_capture.sh), `tm` for tmux commands on that server, which is killed
# when the test exits, and `wait_for`.
source "$SOURCE_DIR/tests/player/alsa_capture.sh"
rm -rf "$WORK_DIR" && mkdir -p "$WORK_DIR" && cd "$WORK_DIR"
alsa_capture_config "$WORK_DIR"
export ALSA_CAPTURE_FILE="$WORK_DIR/capture.raw"

tmux_socket="vornel-$(basename "$0" .sh)-$$"
tm() { tmux -L "$tmux_socket" "$@"; }
trap 'tm kill-server 2>/dev/null || true' EXIT

# wait_for FILE PATTERN MS: until a line of FILE matches PATTERN.
wait_for() {
  local deadline=$(( $(now_ms) + $3 ))
  until grep -qE "$2" "$1" 2>/dev/null; do
    [ "$(now_ms)" -lt "$deadline" ] || fail "no '$2' in $1 within $3 ms"
    sleep 0.01
  done
}
