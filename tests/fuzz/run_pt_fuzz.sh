#!/bin/sh
# Builds the patch library's packet libFuzzer target with clang and runs it.
#   run_pt_fuzz.sh [seconds=600] [build folder=/tmp/bv-pt-fuzz]
# Seeds: a compressed block of one print, the first message of a plain and of
# a deflated windowed transfer, and a later chunk.
set -eu
seconds=${1:-600}
build=${2:-/tmp/bv-pt-fuzz}
here=$(cd "$(dirname "$0")" && pwd)

CXX=${CXX:-clang++} cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j 4 --target pt_net_fuzz

mkdir -p "$build/corpus" "$build/artifacts"
python3 - "$build/corpus" <<'PY'
import struct, sys, zlib
def raw(data):
    z = zlib.compressobj(9, zlib.DEFLATED, -15)
    return z.compress(data) + z.flush()
def put(name, data):
    open(sys.argv[1] + "/" + name, "wb").write(data)
block = raw(b"\x0c\x02hi\n\x00")
put("block", b"\x00" + struct.pack("<h", len(block)) + block)
put("plain", b"\x01" + struct.pack("<hiiii", 4, 7, 0, 4, 0) + b"abcd")
put("resume", b"\x01" + struct.pack("<hiiii", 6, 7, -1, 1030, 0) + b"abcdef")
packed = raw(b"abc" * 900)
put("deflated", b"\x01" + struct.pack("<hiiii", len(packed), 7, 0, len(packed), 2700) + packed)
put("chunk", b"\x01" + struct.pack("<hii", 2, 7, 1) + b"xy")
PY

exec "$build/pt_net_fuzz" -max_total_time="$seconds" -max_len=1500 -timeout=10 -rss_limit_mb=2560 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/" "$build/corpus"
