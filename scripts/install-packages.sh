#!/usr/bin/env bash
# Installs those of the Debian packages named that are missing, saying in
# one line which and what for; apt's own account is shown only when it
# fails. Runs as root, or through sudo when there is one.
#   scripts/install-packages.sh PURPOSE PACKAGE...
set -euo pipefail
purpose=$1
shift

missing=()
for package in "$@"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing for $purpose: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
log=$(mktemp)
if ! { $sudo apt-get update -qq && $sudo apt-get install -y -qq "${missing[@]}"; } >"$log" 2>&1; then
  cat "$log" >&2
  rm -f "$log"
  echo "Installing failed: ${missing[*]}" >&2
  exit 1
fi
rm -f "$log"
