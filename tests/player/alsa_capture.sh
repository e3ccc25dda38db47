# Sourced by the end-to-end tests: points ALSA's "default" device at a file
# (through a null device, so no sound card is needed; it does not pace).
# Usage: alsa_capture_config DIR; then run with ALSA_CAPTURE_FILE=FILE.
alsa_capture_config() {
  cat >"$1/asound.conf" <<'CONF'
pcm.!default { type file slave { pcm { type null } } file { @func getenv vars [ ALSA_CAPTURE_FILE ] default "capture.raw" } format "raw" truncate true }
CONF
  export ALSA_CONFIG_PATH="$1/asound.conf"
}

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

fail() { echo "FAIL: $*" >&2; exit 1; }
