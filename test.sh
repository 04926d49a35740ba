#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs the whole test suite through CTest,
# in three configurations:
#   build       Release, as installed: every test, real hosts and valgrind included
#   build-asan  clang with AddressSanitizer and UndefinedBehaviorSanitizer: every test that runs
#               in our own processes, plus short fuzzing runs over the committed seeds; this one
#               builds the exact voice (OVRA_EXACT_MATHS), so its golden renders are checked too
#   build-tsan  clang with ThreadSanitizer: the concurrency test
# Warnings in our own code are errors in all three.
# Usage: ./test.sh [extra ctest arguments]
#   OVRA_BUILD_DIR  another folder for the Release configuration (the others get -asan, -tsan)
#   OVRA_QUICK=1    the Release configuration only
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
build=${OVRA_BUILD_DIR:-build}
jobs=$(nproc 2>/dev/null || echo 2)
here=$PWD

tools/ensure-packages build test

stage() { printf '\n=== %s\n' "$*"; }

stage "Release build and tests ($build)"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DOVRA_TESTS=ON -DOVRA_WERROR=ON >/dev/null
cmake --build "$build" --parallel "$jobs"
ctest --test-dir "$build" --output-on-failure --parallel "$jobs" "$@"

[[ ${OVRA_QUICK:-0} == 1 ]] && exit 0

export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$here/tests/sanitizers.supp"
export LSAN_OPTIONS="suppressions=$here/tests/leaks.supp"

stage "AddressSanitizer and UndefinedBehaviorSanitizer build and tests ($build-asan)"
CC=clang CXX=clang++ cmake -S . -B "$build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOVRA_SANITIZE=address -DOVRA_EXACT_MATHS=ON -DOVRA_WERROR=ON >/dev/null
# The build runs the plug-in once to write its Turtle; its lifetime leaks are not the tests'.
ASAN_OPTIONS=detect_leaks=0 cmake --build "$build-asan" --parallel "$jobs"
ctest --test-dir "$build-asan" --output-on-failure --parallel "$jobs" "$@"

stage "ThreadSanitizer build and concurrency test ($build-tsan)"
CC=clang CXX=clang++ cmake -S . -B "$build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOVRA_SANITIZE=thread -DOVRA_WERROR=ON >/dev/null
cmake --build "$build-tsan" --parallel "$jobs" --target concurrency_tests
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" \
    ctest --test-dir "$build-tsan" --output-on-failure --parallel "$jobs" "$@"
