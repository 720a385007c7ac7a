#!/usr/bin/env python3
"""The real palette-editor on Qt's offscreen platform, given a sheet on its command line: it opens
the sheet at start without asking. The journal the opening starts shows from outside that the file
was opened, and the sheet, whose entry 0 is off the sliders' 32 levels, is left byte for byte:
opening writes nothing. Also --help, --version and a wrong option.

    start_file.py PALETTE_EDITOR
"""
import os
import struct
import subprocess
import sys
import tempfile
import time

WIDTH, HEIGHT = 256, 488
PALETTE_OFFSET = 54
PIXEL_OFFSET = PALETTE_OFFSET + 256 * 4
SHEET_SIZE = PIXEL_OFFSET + WIDTH * HEIGHT
WAIT_SECONDS = 30


def sheet_bytes(entry0):
    header = struct.pack("<2sIIIIiiHHIIiiII", b"BM", SHEET_SIZE, 0, PIXEL_OFFSET, 40, WIDTH,
                         HEIGHT, 1, 8, 0, WIDTH * HEIGHT, 2835, 2835, 256, 256)
    palette = bytes(entry0) + bytes(4 * 255)
    return header + palette + bytes(WIDTH * HEIGHT)


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def main():
    editor = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="palette-editor-start-") as home:
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", HOME=home)
        for name, folder in [("XDG_CONFIG_HOME", ".config"), ("XDG_STATE_HOME", ".local/state"),
                             ("XDG_CACHE_HOME", ".cache"), ("XDG_DATA_HOME", ".local/share"),
                             ("XDG_RUNTIME_DIR", "runtime")]:
            env[name] = os.path.join(home, folder)
            os.makedirs(env[name], mode=0o700)
        work = os.path.join(home, "work")
        os.makedirs(work)
        sheet = os.path.join(work, "knight.bmp")
        # Blue 0x0F, green 0x47, red 0x8B: off the levels, which a press on its cell would write
        # as 0x08, 0x40, 0x88; opening must not.
        original = sheet_bytes([0x0F, 0x47, 0x8B, 0x55])
        with open(sheet, "wb") as f:
            f.write(original)
        history = os.path.join(env["XDG_STATE_HOME"], "palette-editor", "history")

        def journalled():
            return os.path.isdir(history) and any(
                name.endswith(".journal") for name in os.listdir(history))

        # A relative path, from the folder the program starts in.
        program = subprocess.Popen([editor, "knight.bmp"], cwd=work, env=env,
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        try:
            deadline = time.monotonic() + WAIT_SECONDS
            while time.monotonic() < deadline and program.poll() is None and not journalled():
                time.sleep(0.05)
            if program.poll() is not None:
                fail("palette-editor ended by itself (%s):\n%s"
                     % (program.returncode, program.stdout.read().decode(errors="replace")))
            if not journalled():
                fail("no journal in %s after %d s: the sheet was not opened" % (history, WAIT_SECONDS))
            # Time for the window to show the sheet, and for any write it would make.
            time.sleep(1.0)
            with open(sheet, "rb") as f:
                if f.read() != original:
                    fail("opening the sheet changed it")
        finally:
            program.kill()
            program.wait()

        def run(*args):
            return subprocess.run([editor, *args], env=env, capture_output=True, text=True,
                                  timeout=WAIT_SECONDS)

        version = run("--version")
        if version.returncode != 0 or not version.stdout.startswith("palette-editor "):
            fail("--version: %d %r" % (version.returncode, version.stdout))
        shown = run("--help")
        if shown.returncode != 0 or "[FILE]" not in shown.stdout:
            fail("--help: %d %r" % (shown.returncode, shown.stdout))
        wrong = run("--frob")
        if wrong.returncode != 2 or not wrong.stderr.startswith("palette-editor: Unknown option 'frob'."):
            fail("--frob: %d %r" % (wrong.returncode, wrong.stderr))
    print("palette-editor opened the sheet it was given")


if __name__ == "__main__":
    main()
