#!/usr/bin/env python3
"""Writes seeds of the cinematic decoder's fuzz target from videos the
project's encoder makes: each seed is the video's count tables, the first
frame's picture size (two bytes) and that frame's compressed data.
   tests/fuzz/cin_seeds.py <bvcin> <corpus folder>"""
import os
import struct
import subprocess
import sys
import tempfile

HEADER = 20
TABLES = 256 * 256
PALETTE = 768
VIDEOS = {
    "gradient": "size 64 48\npalette ramp 64 128 255\nframes 1 gradient\n",
    "box": "size 40 30\npalette ramp 255 160 32\nframes 1 box 200\n",
    "fill": "size 8 8\nframes 1 fill 7\n",
}


def seed(bvcin, text):
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "v.txt")
        out = os.path.join(folder, "v.cin")
        with open(source, "w") as f:
            f.write(text)
        subprocess.run([bvcin, source, out], check=True)
        data = open(out, "rb").read()
    width, height = struct.unpack_from("<ii", data, 0)
    at = HEADER + TABLES
    command = struct.unpack_from("<i", data, at)[0]
    at += 4 + (PALETTE if command == 1 else 0)
    size = struct.unpack_from("<i", data, at)[0]
    frame = data[at + 4:at + 4 + size]
    return data[HEADER:HEADER + TABLES] + struct.pack("<H", width * height) + frame


def main():
    bvcin, corpus = sys.argv[1], sys.argv[2]
    for name, text in VIDEOS.items():
        with open(os.path.join(corpus, name), "wb") as f:
            f.write(seed(bvcin, text))


if __name__ == "__main__":
    main()
