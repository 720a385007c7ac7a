#!/usr/bin/env python3
"""scripts/run's working copy of the samples keeps the user's work from run to run: a second
run leaves an edited sheet and a file of the user's as they were and only adds samples that are
missing; --fresh makes the copy anew.
    run_samples.py SCRIPT SAMPLES
"""
import os
import shutil
import subprocess
import sys
import tempfile


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def main():
    script, samples = sys.argv[1], sys.argv[2]
    original = read(os.path.join(samples, "sample.bmp"))
    with tempfile.TemporaryDirectory(prefix="palette-run-samples-") as folder:
        copy = os.path.join(folder, "run-samples")
        sheet = os.path.join(copy, "sample.bmp")

        def run(*args):
            done = subprocess.run([script, *args, copy], capture_output=True, text=True)
            if done.returncode != 0:
                fail("%s %s: %d %s" % (script, " ".join(args), done.returncode, done.stderr))

        run()
        if read(sheet) != original:
            fail("the first run did not copy sample.bmp")

        edited = bytearray(original)
        edited[54] ^= 0xFF
        with open(sheet, "wb") as f:
            f.write(edited)
        mine = os.path.join(copy, "mine.bmp")
        with open(mine, "wb") as f:
            f.write(b"the user's")
        shutil.rmtree(os.path.join(copy, "raw"))

        run()
        if read(sheet) != bytes(edited):
            fail("a second run wiped the edit of sample.bmp")
        if read(mine) != b"the user's":
            fail("a second run touched the user's own file")
        for name in os.listdir(samples):
            if not os.path.exists(os.path.join(copy, name)):
                fail("a second run did not bring back the missing sample " + name)

        run("--fresh")
        if read(sheet) != original:
            fail("--fresh did not make sample.bmp anew")
        if os.path.exists(mine):
            fail("--fresh kept a file that is not a sample")
    print("the samples' working copy keeps the user's work")


if __name__ == "__main__":
    main()
