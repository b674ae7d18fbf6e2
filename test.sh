#!/usr/bin/env bash
# Installs what is missing, builds, starts the test services, runs every test, stops the services.
#   ./test.sh [--sanitize] [ctest arguments]
# --sanitize builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in build/sanitize and fails
# when any process of the run, the tests or the programs they start, reports an error.
# The Debian package is built and checked last, in a plain run without ctest arguments.
set -euo pipefail
cd "$(dirname "$0")"

SANITIZE=OFF
if [ "${1:-}" = "--sanitize" ]; then
  SANITIZE=ON
  shift
fi

scripts/install-deps

if [ "$SANITIZE" = ON ]; then
  BUILD_DIR=${TORVIK_SANITIZE_BUILD_DIR:-build/sanitize}
else
  BUILD_DIR=${TORVIK_TEST_BUILD_DIR:-build/test}
fi
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORVIK_BUILD_TESTS=ON \
  -DTORVIK_SANITIZE="$SANITIZE" > /dev/null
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

if [ "$SANITIZE" = ON ]; then
  # Reports go to files, so that one from a child process whose failure a test expects is not lost.
  # Leak checking is off: Qt Quick's controls keep image textures in a cycle at exit, and the toolkit's libraries
  # have no frame pointers, so a leak report's short stack cannot tell the toolkit's leaks from ours.
  REPORTS="$RUNTIME_DIR/sanitizer"
  mkdir -p "$REPORTS"
  export ASAN_OPTIONS="halt_on_error=1:detect_leaks=0:strict_init_order=1:log_path=$REPORTS/report"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$REPORTS/report"
fi

status=0
if [ $# -gt 0 ]; then
  ctest --test-dir "$BUILD_DIR" --output-on-failure "$@" || status=$?
else
  ctest --test-dir "$BUILD_DIR" --output-on-failure -LE package || status=$?
  if [ "$SANITIZE" = OFF ]; then
    ctest --test-dir "$BUILD_DIR" --output-on-failure -L package || status=$?
  fi
fi

if [ "$SANITIZE" = ON ] && compgen -G "$REPORTS/report*" > /dev/null; then
  for report in "$REPORTS"/report*; do
    echo "==== sanitizer report $(basename "$report")" >&2
    cat "$report" >&2
  done
  status=1
fi
exit $status
