#!/usr/bin/env bash
# Runs the NDI sending benchmark over its matrix on the real runtime, each run in a network
# namespace with only loopback up: engine against floor with 1 and 4 lines at 1280x720 and 1 and
# 2 lines at 1920x1080, then how many lines hold at each size; 30 fps.
#   BUILD_DIR  build folder (default: build)
#   SECONDS_PER_RUN  how long each phase or step streams (default: 20)
#   MAX_LINES  where the search for how many lines hold stops (default: 12)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
seconds=${SECONDS_PER_RUN:-20}
max_lines=${MAX_LINES:-12}
bench=$build/bin/ndisendbench

cmake --build "$build" --target ndisendbench
out=$build/ndisendbench-results/$(date +%Y%m%d-%H%M%S)
mkdir -p "$out"

# One run into its log; a failed run is kept in its log and left out of the summary.
run() {
    local log=$out/$1.txt
    shift
    if ! "$root/tests/support/loopbackonly.sh" "$bench" --fps 30 --seconds "$seconds" "$@" 2>&1 | tee "$log"; then
        echo "run $* failed, see $log" >&2
    fi
}

run 1280x720-1 --size 1280x720 --lines 1
run 1280x720-4 --size 1280x720 --lines 4
run 1920x1080-1 --size 1920x1080 --lines 1
run 1920x1080-2 --size 1920x1080 --lines 2
run 1280x720-capacity --size 1280x720 --max-lines "$max_lines"
run 1920x1080-capacity --size 1920x1080 --max-lines "$max_lines"

{
    echo "NDI sending benchmark, $seconds s a phase; load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
    grep -h '^RESULT' "$out"/*.txt
} | tee "$out/summary.txt"
echo "logs and summary in $out"
