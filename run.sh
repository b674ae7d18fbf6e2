#!/usr/bin/env bash
# Installs what is missing, builds a release build and starts the program.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps

BUILD_DIR=build/release
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTORVIK_BUILD_TESTS=OFF > /dev/null
cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target torvik-mqtt
exec "$BUILD_DIR/torvik-mqtt" "$@"
