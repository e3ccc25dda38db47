#!/usr/bin/env bash
# Installs the Debian packages that vornel needs, those that are missing
# (see install-packages.sh):
#   scripts/install-deps.sh play     what building and playing need
#   scripts/install-deps.sh plugin   that and what the plugin needs (-DVORNEL_PLUGIN=ON)
#   scripts/install-deps.sh          all of that and what the tests need
set -euo pipefail

play_packages=(g++ cmake ninja-build libasound2-dev libcli11-dev)
# The plugin framework's sources (DPF), and LV2's headers and host library,
# which the plugin's LV2 test loads it with.
plugin_packages=(dpf-source liblilv-dev lv2-dev)
test_packages=(
  pkg-config xz-utils libgtest-dev libgmock-dev libbenchmark-dev
  alsa-utils tmux
  abcmidi
  g++-mingw-w64-x86-64 wine wine64
  clang libclang-rt-14-dev
)

case "${1:-all}" in
  play) purpose="building and playing"; packages=("${play_packages[@]}") ;;
  plugin) purpose="building the plugin"; packages=("${play_packages[@]}" "${plugin_packages[@]}") ;;
  all) purpose="building, playing and testing"
       packages=("${play_packages[@]}" "${plugin_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 [play|plugin]" >&2; exit 2 ;;
esac

exec "$(dirname "$0")/install-packages.sh" "$purpose" "${packages[@]}"
