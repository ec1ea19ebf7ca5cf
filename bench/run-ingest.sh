#!/usr/bin/env bash
# Runs the ingest benchmark over its matrix (1, 4 and 8 lines at 1280x720 and 1920x1080,
# 30 fps) and collects every run's table plus one summary.
#   BUILD_DIR  build folder (default: build)
#   SECONDS_PER_RUN  how long each publisher streams (default: 30)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
seconds=${SECONDS_PER_RUN:-30}
bench=$build/bin/ingestbench

cmake --build "$build" --target ingestbench
out=$build/ingestbench-results/$(date +%Y%m%d-%H%M%S)
mkdir -p "$out"

for size in 1280x720 1920x1080; do
    for lines in 1 4 8; do
        log=$out/$size-$lines.txt
        # A failed run is kept in its log and left out of the summary.
        if ! "$bench" --lines "$lines" --size "$size" --fps 30 --seconds "$seconds" 2>&1 | tee "$log"; then
            echo "run $lines x $size failed, see $log" >&2
        fi
    done
done

fields="size lines cpu_engine cpu_ffmpeg ratio ratio_no_standin decoded_engine decoded_ffmpeg sent drops rss_engine rss_ffmpeg latency_median latency_p99 buffer interval_p99 resets underruns corrections late_drops level_dev_max"
summary=$out/summary.txt
{
    echo "ingest benchmark, $seconds s per run; CPU in s per 1000 decoded pictures, rates per line, RSS per line in MiB, times in ms"
    echo "goals: ratio <= 1.15; no drops at 8 x 1280x720; interval p99 <= 5; latency median <= 66.7 (2 frames at 30 fps); no resets or underruns; corrections <= 2 a line; level_dev_max <= 20"
    {
        echo "$fields" | tr ' ' '\t'
        # RESULT lines hold key=value pairs; pick the summary's columns in order.
        grep -h '^RESULT' "$out"/*.txt | awk -v fields="$fields" '{
            n = split(fields, keys, " ")
            for (i = 2; i <= NF; ++i) { split($i, kv, "="); v[kv[1]] = kv[2] }
            for (i = 1; i <= n; ++i) printf "%s%s", v[keys[i]], (i < n ? "\t" : "\n")
        }' | sort -t$'\t' -k1,1 -k2,2n
    } | column -t -s$'\t'
} | tee "$summary"
echo "logs and summary in $out"
