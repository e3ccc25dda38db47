#!/usr/bin/env bash
# Installs what the web page needs, when any of it is missing: Debian's
# emscripten to build it, Node.js and npm to serve and test it, and (with
# --test) Debian's chromium to run the browser tests in; then, with --test,
# the tests' pinned npm packages (tests/web/package-lock.json). Runs as
# root, or through sudo when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(emscripten)
testing=0
if [ "${1:-}" = "--test" ]; then
  testing=1
  packages+=(chromium)
fi
# Node.js may come from elsewhere than Debian: only its commands count.
command -v node >/dev/null || packages+=(nodejs)
[ "$testing" -eq 0 ] || command -v npm >/dev/null || packages+=(npm)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq "${missing[@]}"
fi

pinned_version_installed() {
  node -e "
    const pinned = require('./tests/web/package-lock.json').packages['node_modules/playwright-core'].version;
    const installed = require('./tests/web/node_modules/playwright-core/package.json').version;
    process.exit(pinned === installed ? 0 : 1);" 2>/dev/null
}
if [ "$testing" -eq 1 ] && ! pinned_version_installed; then
  # No install scripts: nothing may fetch a browser of its own.
  npm ci --prefix tests/web --ignore-scripts --no-audit --no-fund
fi
