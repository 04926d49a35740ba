#!/usr/bin/env bash
# Measures OVRA's speed: installs what it needs (the other synthesizers included), builds, runs
# the project's own benchmarks and then renders the same notes with OVRA and with the other
# synthesizers' LV2 plug-ins, printing each one's real-time factor and OVRA's ratio to each.
# Usage: ./bench.sh [ovra-peer-bench options, e.g. --seconds 20 --runs 15]; without options it
#        also compares the speeds at other rates and block sizes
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

# The same comparison at other rates and block sizes, shorter: OVRA's slowest preset and each
# peer's held note, and OVRA's ratio to each.
if [[ $# -eq 0 ]]; then
    echo
    echo "== OVRA's slowest preset beside the others at 44.1, 48 and 96 kHz, blocks of 16 to 1024 (held note)"
    for rate in 44100 48000 96000; do
        for block in 16 64 256 1024; do
            printf '%6d Hz %5d:' "$rate" "$block"
            "$build/tools/peer-bench/ovra-peer-bench" --rate "$rate" --block "$block" --seconds 4 --runs 3 \
                --plugins ovra,synthv1,zyn,calf 2>/dev/null |
                awk '/^OVRA [0-9]/ { if (slowest == "" || $3 + 0 < slowest) slowest = $3 + 0 }
                     /^(synthv1|ZynAddSubFX)/ { peers = peers sprintf("  %s %s (x%s)", $1, $2, $4) }
                     /^Calf/ { peers = peers sprintf("  Calf %s (x%s)", $3, $5) }
                     END { printf "  OVRA %s%s\n", slowest, peers }'
        done
    done
fi
