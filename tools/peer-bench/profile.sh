#!/usr/bin/env bash
# Where OVRA's time goes: valgrind's callgrind counts the instructions (the same from run to run)
# of OVRA rendering the peer benchmark's held note and phrase through the same host, inside
# run() only, and prints them by function, with the calls each function makes included and not.
# Usage: tools/peer-bench/profile.sh [SECONDS]     (default 2 s of audio per score)
#        The build goes to "${OVRA_BUILD_DIR:-build-bench}-profile": Release with debug lines.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
build=${OVRA_BUILD_DIR:-build-bench}-profile
seconds=${1:-2}
jobs=$(nproc 2>/dev/null || echo 2)

tools/ensure-packages build bench

# -g adds line tables only; the code generated is the same as the Release build's.
mkdir -p "$build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-g -DOVRA_TESTS=OFF >"$build/build.log" 2>&1 \
    && cmake --build "$build" --parallel "$jobs" --target ovra-peer-bench >>"$build/build.log" 2>&1 \
    || { tail -40 "$build/build.log" >&2; echo "profile.sh: the build failed (whole log: $build/build.log)" >&2; exit 1; }

out="$build/callgrind.out"
valgrind --tool=callgrind --toggle-collect='lv2host::Instance::run(int)' --callgrind-out-file="$out" \
    "$build/tools/peer-bench/ovra-peer-bench" --plugins ovra --seconds "$seconds" --runs 1 >/dev/null 2>"$build/callgrind.log" \
    || { cat "$build/callgrind.log" >&2; exit 1; }

# callgrind_annotate's own warnings about lines it cannot place are of no interest here.
echo "== Instructions inside run(), calls included (OVRA's functions)"
callgrind_annotate --inclusive=yes --auto=no "$out" 2>/dev/null | grep -E '^ *[0-9,]+ .*Source/' | head -12
echo
echo "== Instructions inside run(), each function's own (by file of OVRA's code, and the maths library)"
callgrind_annotate --auto=no "$out" 2>/dev/null | sed -n '/file:function/,$p' | grep -E '^ *[0-9,]+ ' | head -20
echo
echo "Line by line: callgrind_annotate --auto=yes $out"
