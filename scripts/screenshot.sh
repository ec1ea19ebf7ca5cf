#!/usr/bin/env bash
# A picture of the main window for review: 8 lines, one of them with a live publisher, on a
# virtual display. Writes the PNG given as argument (default build/screenshot.png).
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-build/screenshot.png}")"
work="$(mktemp -d)"
# Vantorel ends before its display does, so that it gives its instance number back.
cleanup() {
  [ -n "${vantorel:-}" ] && kill "$vantorel" 2>/dev/null && wait "$vantorel" 2>/dev/null
  kill $(jobs -p) 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Settings of its own: listen at once on a free port, line 1 keyed "live".
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
mkdir -p "$work/config/Teskoria"
cat > "$work/config/Teskoria/Korvel.conf" <<CONF
[General]
START_LISTEN_RUN=true
port=$port
LINE_1_key=live
CONF

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp &
sleep 1
DISPLAY="$display" HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
  build/bin/Vantorel > "$work/vantorel.log" 2>&1 &
vantorel=$!
for _ in $(seq 50); do
  grep -q "m_started: true" "$work/vantorel.log" && break
  sleep 0.2
done
ffmpeg -loglevel error -re -f lavfi -i testsrc2=size=1280x720:rate=25 -f lavfi -i sine=frequency=1000 \
  -t 30 -c:v libx264 -preset ultrafast -c:a aac -f flv "rtmp://127.0.0.1:$port/live/live" &
sleep 8
ffmpeg -loglevel error -y -f x11grab -video_size 1280x800 -i "$display" -frames:v 1 "$out"
echo "screenshot: $out"
