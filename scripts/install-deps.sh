#!/usr/bin/env bash
# Installs the Debian packages that vornel needs, those that are missing,
# and says in one line which:
#   scripts/install-deps.sh play   what building and playing need
#   scripts/install-deps.sh        that and what the tests need
# Runs as root, or through sudo when there is one.
set -euo pipefail

play_packages=(g++ cmake ninja-build libasound2-dev libcli11-dev)
test_packages=(
  pkg-config libgtest-dev libgmock-dev libbenchmark-dev
  alsa-utils tmux
  g++-mingw-w64-x86-64 wine wine64
  clang libclang-rt-14-dev
)

case "${1:-all}" in
  play) purpose="building and playing"; packages=("${play_packages[@]}") ;;
  all) purpose="building, playing and testing"; packages=("${play_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 [play]" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing for $purpose: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
# apt's own account goes to a log, shown only when something fails.
log=$(mktemp)
if ! { $sudo apt-get update -qq && $sudo apt-get install -y -qq "${missing[@]}"; } >"$log" 2>&1; then
  cat "$log" >&2
  rm -f "$log"
  echo "Installing failed: ${missing[*]}" >&2
  exit 1
fi
rm -f "$log"
