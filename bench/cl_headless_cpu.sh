#!/bin/bash
# Processor time of a headless client playing the sample map, with and
# without the patch library beside the program.
#
#   bench/cl_headless_cpu.sh <build folder> [seconds]
#
# Each run copies the program into a scratch folder (so the loader finds the
# patch library only when it is placed there too), starts it with the null
# renderer on the sample map, waits until the client is in the level, then
# reads the process's user and system time from /proc before and after the
# measured stretch (60 seconds unless given; a shorter stretch is reported
# scaled to 60 s and says so). Runs: without the library; with it at
# cpusleep 0 and 1, each at r_maxfps 120 and 0. Runs with the library are
# skipped with a note when <build>/out/libwsock32.so does not exist.
set -euo pipefail

build=$(cd "${1:?usage: $0 <build folder> [seconds]}" && pwd)
seconds=${2:-60}
out=$build/out
hz=$(getconf CLK_TCK)

measure() {
    local label=$1 with_library=$2
    shift 2
    local scratch
    scratch=$(mktemp -d /tmp/bramvel_clcpu.XXXXXX)
    cp "$out/bramvel" "$scratch/bramvel"
    ln -s "$out/sys" "$scratch/sys"
    ln -s "$out/ref_null.so" "$scratch/ref_null.so"
    ln -s "$out/playrules.so" "$scratch/playrules.so"
    mkdir -p "$scratch/main"
    ln -s "$out/main/pak0.pak" "$scratch/main/pak0.pak"
    [[ $with_library == 1 ]] && cp "$out/libwsock32.so" "$scratch/libwsock32.so"

    (cd "$scratch" && exec ./bramvel +set vid_ref null +set developer 1 "$@" +map sample \
        </dev/null >"$scratch/console.log" 2>&1) &
    local pid=$!
    # Ready once the client has prepared the level for drawing.
    local ready=0
    for _ in $(seq 1 600); do
        if grep -q "Map: sample" "$scratch/console.log" 2>/dev/null; then
            ready=1
            break
        fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if [[ $ready != 1 ]]; then
        echo "$label: the client did not reach the level:" >&2
        cat "$scratch/console.log" >&2
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        rm -rf "$scratch"
        return 1
    fi
    sleep 2
    local before after
    before=$(awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$pid/stat")
    sleep "$seconds"
    after=$(awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$pid/stat")
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    rm -rf "$scratch"
    awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" -v l="$label" 'BEGIN {
        cpu = t / hz
        if (s == 60) printf "%-40s %6.2f processor seconds per 60 s\n", l, cpu
        else printf "%-40s %6.2f processor seconds per 60 s (measured %.2f in %d s, scaled)\n", l, cpu * 60 / s, cpu, s
    }'
}

measure "without the library" 0
if [[ -f $out/libwsock32.so ]]; then
    for sleep_setting in 0 1; do
        for rate in 120 0; do
            measure "library, cpusleep $sleep_setting, r_maxfps $rate" 1 \
                +set cl_async 1 +set cpusleep "$sleep_setting" +set r_maxfps "$rate"
        done
    done
else
    echo "no $out/libwsock32.so: the runs with the library are skipped"
fi
