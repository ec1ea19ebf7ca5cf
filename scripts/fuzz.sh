#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs one of them:
#   scripts/fuzz.sh [fuzz_publishnamereader|fuzz_remoterequest] [seconds, default 1800]
# It starts from the kept corpus (tests/fuzz/corpus/<target>), works in build-fuzz/corpus/<target>
# and at the end merges into the kept corpus only inputs that reach something new. A failing
# input lands in build-fuzz/crashes/<target>/: once fixed, copy it to tests/fuzz/crashes/<target>/,
# where the tst_fuzzcorpus test replays it in every ordinary build.
set -euo pipefail
cd "$(dirname "$0")/.."

target="${1:-fuzz_publishnamereader}"
seconds="${2:-1800}"
case "$target" in
  # Real publishers send their publish command within the first 4 KB, handshake included.
  fuzz_publishnamereader) max_len=16384 ;;
  # httplib's longest request target, with a few requests of ordinary length around it.
  fuzz_remoterequest) max_len=10240 ;;
  *) echo "unknown target $target: fuzz_publishnamereader or fuzz_remoterequest" >&2; exit 2 ;;
esac

./scripts/install-deps.sh clang libclang-rt-14-dev

build=build-fuzz
cmake -S . -B "$build" -G Ninja -DVANTOREL_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" --target "$target"

kept="tests/fuzz/corpus/$target"
work="$build/corpus/$target"
crashes="$build/crashes/$target"
mkdir -p "$work" "$crashes"

export UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1"
status=0
nice -n 10 "$build/bin/$target" -max_len="$max_len" -max_total_time="$seconds" -print_final_stats=1 \
  -dict="tests/fuzz/$target.dict" -artifact_prefix="$crashes/" "$work" "$kept" || status=$?
# Edges only, not how often they run: the kept corpus stays a few dozen files.
nice -n 10 "$build/bin/$target" -merge=1 -use_counters=0 -max_len="$max_len" "$kept" "$work"
echo "kept corpus: $(find "$kept" -type f | wc -l) files"
[ "$status" -eq 0 ] || echo "FINDING: see $crashes/" >&2
exit "$status"
