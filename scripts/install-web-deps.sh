#!/usr/bin/env bash
# Installs what the web page needs, when any of it is missing: Debian's
# emscripten to build it, Node.js and npm to serve and test it, and (with
# --test) Debian's chromium to run the browser tests in; then, with --test,
# the tests' pinned npm packages (tests/web/package-lock.json). The Debian
# packages go through install-packages.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(emscripten)
purpose="building and serving the web page"
testing=0
if [ "${1:-}" = "--test" ]; then
  testing=1
  packages+=(chromium)
  purpose="building, serving and testing the web page"
fi
# Node.js may come from elsewhere than Debian: only its commands count.
command -v node >/dev/null || packages+=(nodejs)
[ "$testing" -eq 0 ] || command -v npm >/dev/null || packages+=(npm)

scripts/install-packages.sh "$purpose" "${packages[@]}"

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
