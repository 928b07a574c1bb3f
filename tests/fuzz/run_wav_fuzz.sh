#!/bin/sh
# Builds the sound loader's libFuzzer target with clang and runs it.
#   run_wav_fuzz.sh [seconds=600] [build folder=/tmp/bv-wav-fuzz] [sound folder]
# The sound folder (a build's content/pak0/sound) seeds the corpus with the
# sample game's WAV files.
set -eu
seconds=${1:-600}
build=${2:-/tmp/bv-wav-fuzz}
sounds=${3:-}
here=$(cd "$(dirname "$0")" && pwd)

CXX=${CXX:-clang++} cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j 4 --target wav_load_fuzz

mkdir -p "$build/corpus" "$build/artifacts"
if [ -n "$sounds" ]; then
    find "$sounds" -name '*.wav' -size -16k -exec cp {} "$build/corpus/" \;
fi

exec "$build/wav_load_fuzz" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2560 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/" "$build/corpus"
