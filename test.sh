#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs the whole test suite through CTest.
# Usage: ./test.sh [extra ctest arguments]     (OVRA_BUILD_DIR picks another build folder)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
build=${OVRA_BUILD_DIR:-build}
jobs=$(nproc 2>/dev/null || echo 2)

tools/ensure-packages build test

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DOVRA_TESTS=ON >/dev/null
cmake --build "$build" --parallel "$jobs"
ctest --test-dir "$build" --output-on-failure --parallel "$jobs" "$@"
