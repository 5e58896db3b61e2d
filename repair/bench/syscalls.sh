#!/usr/bin/env bash
# Counts the system calls the repair makes per movement folder (Linux, with
# strace): the repair benchmark runs under `strace -c -f` on installations of
# 1,000 and of 5,000 movement folders, and the difference of the two counts
# over the 4,000 folders between them is what one folder costs, call by call.
#   repair/bench/syscalls.sh [BUILD_DIR]     (default build)
set -euo pipefail
build=${1:-build}
bench=$build/repair/bench/repair_bench
command -v strace >/dev/null || { echo "strace não está instalado (apt-get install strace)." >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for n in 1000 5000; do
    # The first run writes the installation; the second is the one counted.
    "$bench" "$n" "$work/duv$n" >/dev/null
    strace -c -f -o "$work/calls$n" "$bench" "$n" "$work/duv$n" >/dev/null
done
awk '
    # strace -c: % time, seconds, usecs/call, calls, [errors,] syscall
    FNR == 1 { file++ }
    $1 ~ /^[0-9.]+$/ && $NF != "total" { calls[$NF, file] = $4; names[$NF] = 1 }
    END {
        for (name in names) {
            per = (calls[name, 2] - calls[name, 1]) / 4000
            if (per >= 0.01 || per <= -0.01) printf "  %-20s %6.2f\n", name, per
            total += per
        }
        printf "system calls per movement folder: %.2f\n", total
    }' "$work/calls1000" "$work/calls5000"
