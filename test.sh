#!/usr/bin/env bash
# Installs what is missing, builds, starts the test services, runs every test, stops the services.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps

BUILD_DIR=${TORVIK_TEST_BUILD_DIR:-build/test}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORVIK_BUILD_TESTS=ON > /dev/null
cmake --build "$BUILD_DIR" --parallel "$(nproc)"

RUNTIME_DIR=$(mktemp -d /tmp/torvik-test.XXXXXX)
source scripts/test-services.sh
cleanup() {
  torvik_stop_services
  rm -rf "$RUNTIME_DIR"
}
trap cleanup EXIT

torvik_start_keyring "$RUNTIME_DIR/home"
torvik_start_broker "$RUNTIME_DIR/broker"

status=0
ctest --test-dir "$BUILD_DIR" --output-on-failure "$@" || status=$?
exit $status
