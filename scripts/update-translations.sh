#!/usr/bin/env bash
# Collects every visible text of the sources and forms into the translation files, keeping
# what is translated already. Run after adding or changing texts; then translate the new
# entries (Qt Linguist, or by hand) and commit the .ts files.
set -euo pipefail
cd "$(dirname "$0")/.."
lupdate -no-obsolete -locations none server addon \
  -ts server/resources/languages/app_en.ts server/resources/languages/app_de.ts
