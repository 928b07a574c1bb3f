#!/bin/sh
# Builds the cinematic decoder's libFuzzer target with clang and runs it.
#   run_cin_fuzz.sh [seconds=600] [build folder=/tmp/bv-cin-fuzz]
set -eu
seconds=${1:-600}
build=${2:-/tmp/bv-cin-fuzz}
here=$(cd "$(dirname "$0")" && pwd)

CXX=${CXX:-clang++} cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j 3 --target cin_decode_fuzz

mkdir -p "$build/corpus" "$build/artifacts"
exec "$build/cin_decode_fuzz" -max_total_time="$seconds" -max_len=70000 -timeout=10 -rss_limit_mb=2560 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/" "$build/corpus"
