#!/bin/sh
# Builds the renderer's map loader libFuzzer target with clang and runs it.
#   run_gl_bsp_fuzz.sh [seconds=600] [build folder=/tmp/bv-gl-bsp-fuzz] [fixture map folder]
# The fixture map folder (a build's fixtures/maps) seeds the corpus with the
# compiler's good and broken maps; each good map also gives two seeds whose
# second leaf starts its faces with the top bit set and past the table.
set -eu
seconds=${1:-600}
build=${2:-/tmp/bv-gl-bsp-fuzz}
fixtures=${3:-}
here=$(cd "$(dirname "$0")" && pwd)

CXX=${CXX:-clang++} cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j 4 --target gl_bsp_fuzz

mkdir -p "$build/corpus" "$build/artifacts"
if [ -n "$fixtures" ]; then
    find "$fixtures" -name '*.bsp' -size -64k -exec cp {} "$build/corpus/" \;
    python3 - "$build/corpus" <<'PY'
import os, struct, sys
corpus = sys.argv[1]
for name in sorted(os.listdir(corpus)):
    if not name.endswith('.bsp'):
        continue
    data = bytearray(open(os.path.join(corpus, name), 'rb').read())
    if len(data) < 8 + 19 * 8 or data[:4] != b'BVMP':
        continue
    leaves_ofs, leaves_len = struct.unpack_from('<ii', data, 8 + 8 * 8)
    faces_len = struct.unpack_from('<i', data, 8 + 9 * 8 + 4)[0]
    if leaves_len < 2 * 28 or leaves_ofs + 2 * 28 > len(data):
        continue
    for tag, first in (('topbit', 0x8000), ('past', faces_len // 2)):
        seed = bytearray(data)
        struct.pack_into('<HH', seed, leaves_ofs + 28 + 20, first, 1)
        open(os.path.join(corpus, name[:-4] + '_leaf_' + tag + '.bsp'), 'wb').write(seed)
PY
fi

exec "$build/gl_bsp_fuzz" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2560 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/" "$build/corpus"
