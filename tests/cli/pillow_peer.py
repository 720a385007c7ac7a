"""Pillow as a peer of the sheet tests: the pictures its own writers make, and a decoder that
owes nothing to the program's readers.

  pillow_peer.py save SOURCE OUT FORMAT [TRANSPARENCY]
      A "P"-mode image of SOURCE's size, palette and indices, saved by Pillow's FORMAT writer
      (BMP or PNG) with its defaults; TRANSPARENCY, a hex string, the alpha of the first entries.
  pillow_peer.py decode PICTURE
      Four lines: "size W H", "mode M", "palette" and the palette's red, green, blue bytes in
      hex, "indices" and each pixel's index in hex, the top row first.

Exits with status 3 and one sentence when Pillow is missing.
"""

import sys

try:
    from PIL import Image
except ImportError:
    sys.stderr.write(
        "Pillow (python3-pil) is not installed for " + sys.executable +
        ": scripts/install-deps installs it\n")
    sys.exit(3)


def save(source, out, fmt, transparency=None):
    with Image.open(source) as src:
        src.load()
        if src.mode != "P":
            sys.exit(source + " is not an indexed picture")
        made = Image.new("P", src.size)
        made.putpalette(src.getpalette())
        made.putdata(list(src.getdata()))
    options = {}
    if transparency is not None:
        options["transparency"] = bytes.fromhex(transparency)
    made.save(out, fmt, **options)


def decode(path):
    with Image.open(path) as im:
        im.load()
        print("size", im.width, im.height)
        print("mode", im.mode)
        print("palette", bytes(im.getpalette() or []).hex())
        print("indices", im.tobytes().hex() if im.mode == "P" else "")


if __name__ == "__main__":
    if len(sys.argv) >= 5 and sys.argv[1] == "save":
        save(*sys.argv[2:6])
    elif len(sys.argv) == 3 and sys.argv[1] == "decode":
        decode(sys.argv[2])
    else:
        sys.exit(__doc__)
