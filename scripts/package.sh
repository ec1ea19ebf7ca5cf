#!/usr/bin/env bash
# Installs what is missing, builds into build/ and makes the Debian package there:
# build/vantorel_<version>_<arch>.deb (cmake/package.cmake).
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

# A package is never made from a sanitizer build.
cmake -S . -B build -G Ninja -DVANTOREL_SANITIZE=
cmake --build build --target packaged_programs
cd build
cpack
