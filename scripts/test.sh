#!/usr/bin/env bash
# Installs what is missing, builds into build/ and runs every test.
# VANTOREL_SANITIZE=address|thread builds into build-<sanitizer>/ with that sanitizer instead.
# VANTOREL_TEST_LABELS runs only the tests of those folders, e.g. '^(engine|front)$'.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

sanitize="${VANTOREL_SANITIZE:-}"
build=build
[ -n "$sanitize" ] && build="build-$sanitize"

cmake -S . -B "$build" -G Ninja -DVANTOREL_SANITIZE="$sanitize"
if [ -n "${VANTOREL_TEST_LABELS:-}" ]; then
  # Only those tests' programs, with the translations and dashboard files tests may load.
  mapfile -t targets < <(cd "$build" && ctest -N -L "$VANTOREL_TEST_LABELS" | sed -n 's/^ *Test *#[0-9]*: //p')
  cmake --build "$build" --target "${targets[@]}" translations web
else
  cmake --build "$build"
fi

case "$sanitize" in
  # Qt and FFmpeg are built without the sanitizer: their own memory traffic, ordered by locks
  # the sanitizer cannot see, is not checked; our code and its use of theirs is.
  thread) export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ignore_noninstrumented_modules=1 suppressions=$PWD/tests/tsan.supp" ;;
  address) export UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1" ASAN_OPTIONS="detect_leaks=1" \
             LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp" ;;
esac
cd "$build"
labels=()
[ -n "${VANTOREL_TEST_LABELS:-}" ] && labels=(-L "$VANTOREL_TEST_LABELS")
# The Debian package is made from the normal build only.
[ -n "$sanitize" ] && labels+=(-LE '^package$')
echo "file descriptor limit: soft $(ulimit -Sn), hard $(ulimit -Hn)"
if ! ctest --output-on-failure --timeout 600 "${labels[@]}"; then
  # The failures once more at the very end, where a log cut short still shows them.
  grep -E -A4 '^FAIL!|^QFATAL|GLib-ERROR|Received signal|ERROR: AddressSanitizer|WARNING: ThreadSanitizer|runtime error:' \
    Testing/Temporary/LastTest.log | tail -40 || true
  exit 1
fi
