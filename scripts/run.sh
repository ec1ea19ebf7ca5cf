#!/usr/bin/env bash
# Installs what is missing, builds into build/ and starts Vantorel. Without a display (a
# server, a container) it starts on a virtual one and says so.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build --target Vantorel

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting Vantorel on a virtual display (Xvfb)."
  exec xvfb-run -a -s "-screen 0 1600x1000x24" build/bin/Vantorel
fi
exec build/bin/Vantorel
