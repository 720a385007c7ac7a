#!/usr/bin/env python3
"""The peer of BM_ToolPreviewBatch: the same 1,000 previews done with Pillow in one Python
process. For each sheet: open it, rewrite the pixel rows (every pixel into sprite row N, the
portrait block into row N + 8), save it over itself. Writes the median time of a batch, in
seconds, as JSON.

    pillow_preview.py OUT.json [--sheets 1000] [--repetitions 3]
"""
import argparse
import json
import os
import statistics
import struct
import tempfile
import time

from PIL import Image

WIDTH, HEIGHT = 256, 488
PALETTE_OFFSET = 54
PIXEL_OFFSET = PALETTE_OFFSET + 256 * 4
# The portrait in the new layout: stored rows 0-31 (the bottom image rows), columns 80-127.
PORTRAIT_COLUMNS = range(80, 128)
PORTRAIT_IMAGE_ROWS = range(HEIGHT - 32, HEIGHT)


def sheet_bytes():
    header = struct.pack("<2sIIIIiiHHIIiiII", b"BM", PIXEL_OFFSET + WIDTH * HEIGHT, 0,
                         PIXEL_OFFSET, 40, WIDTH, HEIGHT, 1, 8, 0, WIDTH * HEIGHT, 2835, 2835,
                         256, 256)
    palette = bytes((i * 37) & 255 for i in range(PALETTE_OFFSET, PIXEL_OFFSET))
    pixels = bytes(((i // WIDTH) ^ i) & 255 for i in range(WIDTH * HEIGHT))
    return header + palette + pixels


def row_table(row):
    return bytes((value & 0x0F) | (row << 4) for value in range(256))


def preview(path, sprite_row, portrait_row):
    with Image.open(path) as image:
        palette = image.getpalette()
        pixels = bytearray(image.tobytes().translate(row_table(sprite_row)))
    portrait = row_table(portrait_row)
    first, last = PORTRAIT_COLUMNS[0], PORTRAIT_COLUMNS[-1] + 1
    for y in PORTRAIT_IMAGE_ROWS:
        at = y * WIDTH
        pixels[at + first:at + last] = bytes(pixels[at + first:at + last]).translate(portrait)
    result = Image.frombytes("P", (WIDTH, HEIGHT), bytes(pixels))
    result.putpalette(palette)
    result.save(path, "BMP")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--sheets", type=int, default=1000)
    parser.add_argument("--repetitions", type=int, default=3)
    options = parser.parse_args()
    times = []
    with tempfile.TemporaryDirectory(prefix="palette-pillow-") as folder:
        data = sheet_bytes()
        paths = [os.path.join(folder, "sheet%04d.bmp" % i) for i in range(options.sheets)]
        for path in paths:
            with open(path, "wb") as f:
                f.write(data)
        for repetition in range(options.repetitions):
            row = (repetition + 1) % 8
            start = time.perf_counter()
            for path in paths:
                preview(path, row, row + 8)
            times.append(time.perf_counter() - start)
    with open(options.out, "w") as f:
        json.dump({"sheets": options.sheets, "seconds": statistics.median(times),
                   "times": times}, f)
    print("Pillow: %d previews in %.3f s (median of %d)"
          % (options.sheets, statistics.median(times), options.repetitions))


if __name__ == "__main__":
    main()
