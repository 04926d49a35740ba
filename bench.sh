#!/usr/bin/env bash
# Measures OVRA's speed: installs what it needs (the other synthesizers included), builds, runs
# the project's own benchmarks and then renders the same notes with OVRA and with the other
# synthesizers' LV2 plug-ins, printing each one's real-time factor and OVRA's ratio to each.
# Usage: ./bench.sh [ovra-peer-bench options, e.g. --seconds 20 --runs 15]
#        (OVRA_BUILD_DIR picks the build folder; the default is build-bench)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
build=${OVRA_BUILD_DIR:-build-bench}
jobs=$(nproc 2>/dev/null || echo 2)

tools/ensure-packages build test bench

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DOVRA_TESTS=ON >/dev/null
# The Google Benchmark programs of bench/ (the target `benchmarks`) and the peer comparison; any
# generator will do.
cmake --build "$build" --parallel "$jobs" --target benchmarks ovra-peer-bench

for program in $(cat "$build/bench/programs.txt"); do
    echo
    echo "== $(basename "$program")"
    "$program"
done

echo
echo "== OVRA beside other synthesizers (ovra-peer-bench)"
"$build/tools/peer-bench/ovra-peer-bench" "$@"
