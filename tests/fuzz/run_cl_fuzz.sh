#!/bin/sh
# Builds the client effects libFuzzer target with clang and runs it.
#   run_cl_fuzz.sh [seconds=600] [build folder=/tmp/bv-cl-fuzz] [map to trace against]
# The corpus starts from a few hand-made messages (one of each message kind
# the effects read).
set -eu
seconds=${1:-600}
build=${2:-/tmp/bv-cl-fuzz}
map=${3:-}
here=$(cd "$(dirname "$0")" && pwd)

CXX=${CXX:-clang++} cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j 4 --target cl_effects_fuzz

mkdir -p "$build/corpus" "$build/artifacts"
# Seeds: mode byte 1 = a temporary entity of the kind that follows, 2 = a flash.
printf '\001\000\000\001\000\002\000\003\005' > "$build/corpus/tent0"
printf '\001\067\000\001\000\002\000\003\005\010\004\020\040' > "$build/corpus/tent55"
printf '\001\045\000\001\000\002\000\003\040\000\100\000\100\000\040\000' > "$build/corpus/tent37"
printf '\002\007\000\201' > "$build/corpus/flash"
if [ -n "$map" ]; then export BV_FUZZ_MAP="$map"; fi

exec "$build/cl_effects_fuzz" -max_total_time="$seconds" -max_len=1400 -timeout=10 -rss_limit_mb=2560 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/" "$build/corpus"
