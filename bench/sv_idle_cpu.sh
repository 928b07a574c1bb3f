#!/bin/bash
# Processor time used by an idle dedicated server on the sample map.
#
#   bench/sv_idle_cpu.sh <build folder> [seconds]
#
# Starts <build>/out/bramvel as a dedicated server in a scratch folder (the
# sample game's pak and the game library linked in), waits for the level to
# start, then reads the process's user and system time from /proc before and
# after the measured stretch (60 seconds unless given). The server takes any
# free port and is stopped at the end.
set -euo pipefail

build=$(cd "${1:?usage: $0 <build folder> [seconds]}" && pwd)
seconds=${2:-60}
program=${BRAMVEL:-$build/out/bramvel}
scratch=$(mktemp -d /tmp/bramvel_idle.XXXXXX)
mkdir -p "$scratch/main"
ln -s "$build/out/main/pak0.pak" "$scratch/main/pak0.pak"
ln -s "$build/out/playrules.so" "$scratch/playrules.so"

cd "$scratch"
"$program" +set dedicated 1 +set hostport -1 +map sample </dev/null >"$scratch/console.log" 2>&1 &
pid=$!
cleanup() {
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

for _ in $(seq 1 100); do
    grep -q -- "-------------------------------------" "$scratch/console.log" && break
    sleep 0.1
done
if ! grep -q "SpawnServer\|Server Initialization" "$scratch/console.log"; then
    echo "the level did not start:" >&2
    cat "$scratch/console.log" >&2
    exit 1
fi
sleep 2

ticks() { awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
before=$(ticks)
sleep "$seconds"
after=$(ticks)
awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" \
    'BEGIN { printf "idle dedicated server: %.2f processor seconds in %d s (%.3f%%)\n", t / hz, s, 100 * t / hz / s }'
