#!/bin/sh
# Builds the collision map loader's libFuzzer target with clang and runs it.
#   run_cm_fuzz.sh [seconds=600] [build folder=/tmp/bv-cm-fuzz] [fixture map folder]
# The fixture map folder (a build's fixtures/maps) seeds the corpus with the
# compiler's good and broken maps.
set -eu
seconds=${1:-600}
build=${2:-/tmp/bv-cm-fuzz}
fixtures=${3:-}
here=$(cd "$(dirname "$0")" && pwd)

CXX=${CXX:-clang++} cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j 4 --target cm_load_fuzz

mkdir -p "$build/corpus" "$build/artifacts"
if [ -n "$fixtures" ]; then
    find "$fixtures" -name '*.bsp' -size -64k -exec cp {} "$build/corpus/" \;
fi

exec "$build/cm_load_fuzz" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2560 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/" "$build/corpus"
