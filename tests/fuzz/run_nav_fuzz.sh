#!/bin/sh
# Builds the route-node file reader's libFuzzer target with clang and runs it.
#   run_nav_fuzz.sh [seconds=600] [build folder=/tmp/bv-nav-fuzz]
set -eu
seconds=${1:-600}
build=${2:-/tmp/bv-nav-fuzz}
here=$(cd "$(dirname "$0")" && pwd)

CXX=${CXX:-clang++} cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j 3 --target nav_load_fuzz

mkdir -p "$build/corpus" "$build/artifacts"
# The target writes a good file of a few joined nodes as a seed.
NAV_FUZZ_SEEDS="$build/corpus" "$build/nav_load_fuzz" -runs=0 "$build/corpus" >/dev/null 2>&1 || true
exec "$build/nav_load_fuzz" -max_total_time="$seconds" -max_len=300000 -timeout=10 -rss_limit_mb=2560 \
    -artifact_prefix="$build/artifacts/" "$build/corpus"
