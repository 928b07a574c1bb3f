#!/bin/sh
# Builds the saved-game readers' libFuzzer target with clang and runs it.
#   run_save_fuzz.sh [seconds=600] [build folder=/tmp/bv-save-fuzz]
set -eu
seconds=${1:-600}
build=${2:-/tmp/bv-save-fuzz}
here=$(cd "$(dirname "$0")" && pwd)

CXX=${CXX:-clang++} cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j 3 --target save_read_fuzz

mkdir -p "$build/corpus" "$build/artifacts"
# The target writes a good level file and game file of this build as seeds.
SAVE_FUZZ_SEEDS="$build/corpus" "$build/save_read_fuzz" -runs=0 "$build/corpus" >/dev/null 2>&1 || true
exec "$build/save_read_fuzz" -max_total_time="$seconds" -max_len=200000 -timeout=10 -rss_limit_mb=2560 \
    -artifact_prefix="$build/artifacts/" "$build/corpus"
