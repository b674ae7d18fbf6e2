#!/usr/bin/env bash
# Installs what is missing, builds a release build and starts the program.
# When nothing listens on port 1883 yet, a local Mosquitto (MQTT on 127.0.0.1:1883, WebSocket on
# 127.0.0.1:9001) and the demo publisher run beside the program, so a new profile with its default values
# (localhost:1883) shows live data at once; both are stopped, by PID, when the program exits.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/ports.sh

scripts/install-deps

BUILD_DIR=build/release
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTORVIK_BUILD_TESTS=OFF > /dev/null
cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target torvik-mqtt torvik-demo-publisher

DEMO_PIDS=()
DEMO_DIR=""
stop_demo() {
  local pid
  for pid in "${DEMO_PIDS[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${DEMO_PIDS[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  if [ -n "$DEMO_DIR" ]; then rm -rf "$DEMO_DIR"; fi
}
trap stop_demo EXIT

start_demo() {
  DEMO_DIR=$(mktemp -d /tmp/torvik-demo.XXXXXX)
  local websocket=""
  if torvik_port_listening 9001; then
    echo "run.sh: port 9001 is in use; the demo broker has no WebSocket listener." >&2
  else
    websocket=$'listener 9001 127.0.0.1\nsocket_domain ipv4\nprotocol websockets\nallow_anonymous true'
  fi
  cat > "$DEMO_DIR/mosquitto.conf" <<CONF
user $(id -un)
persistence false
log_dest stderr
log_type error
log_type warning
listener 1883 127.0.0.1
allow_anonymous true
$websocket
CONF
  mosquitto -c "$DEMO_DIR/mosquitto.conf" 2> "$DEMO_DIR/mosquitto.log" &
  DEMO_PIDS+=("$!")
  if ! torvik_wait_for_port 1883; then
    cat "$DEMO_DIR/mosquitto.log" >&2
    return 1
  fi
  "$BUILD_DIR/demo/torvik-demo-publisher" --host 127.0.0.1 --port 1883 &
  DEMO_PIDS+=("$!")
  echo "run.sh: demo broker on 127.0.0.1:1883${websocket:+ (WebSocket on 127.0.0.1:9001)} with live traffic under demo/#; it stops with the program." >&2
}

if torvik_port_listening 1883; then
  echo "run.sh: port 1883 is already in use; leaving that broker alone (no demo broker or traffic started)." >&2
else
  start_demo
fi

status=0
"$BUILD_DIR/torvik-mqtt" "$@" || status=$?
exit $status
