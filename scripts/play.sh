#!/usr/bin/env bash
# Builds vornel and plays the built-in song (Escape stops it).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build --target vornel_player
exec build/player/vornel_player
