#!/usr/bin/env python3
"""Start-up and memory of the editor against a bare Qt window, each started the same way.

Runs build/bench/palette-editor-probe (the editor's own main) and build/bench/bare-window-probe
(a main window that asks for a file in Qt's own dialog), both linked with StartProbe.cpp, on the
offscreen platform, in rounds that alternate the two. Start-up is the wall time from the start of
the process to its first file dialog being shown; memory is the resident set with a copy of
samples/sample.bmp open and every dock shown (the bare window: its dialog shown). Both start in
the same folder, with a home and state folders of their own, so the dialog lists the same files
and no saved layout or history is read. Writes the medians to the JSON file given.
"""

import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROUNDS = int(os.environ.get("STARTUP_ROUNDS", "15"))
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PROBES = {"editor": "palette-editor-probe", "bare": "bare-window-probe"}


def run(folder, probe, mode, arguments=()):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", PALETTE_START_PROBE=mode,
               HOME=folder, XDG_CONFIG_HOME=os.path.join(folder, "config"),
               XDG_STATE_HOME=os.path.join(folder, "state"),
               XDG_CACHE_HOME=os.path.join(folder, "cache"))
    command = [os.path.join(ROOT, "build", "bench", probe), *arguments]
    started = time.perf_counter()
    done = subprocess.run(command, cwd=folder, env=env, capture_output=True, text=True,
                          timeout=60, check=False)
    seconds = time.perf_counter() - started
    words = done.stdout.split()
    if done.returncode != 0 or not words:
        sys.exit(f"{probe} ({mode}) failed: exit {done.returncode}\n{done.stderr}")
    return seconds, words


def main():
    out = sys.argv[1]
    times = {name: [] for name in PROBES}
    memory = {name: [] for name in PROBES}
    with tempfile.TemporaryDirectory() as folder:
        sheet = os.path.join(folder, "sheet.bmp")
        for _ in range(ROUNDS):
            for name, probe in PROBES.items():
                seconds, words = run(folder, probe, "startup")
                if words[0] != "shown":
                    sys.exit(f"{probe}: no file dialog was shown: {' '.join(words)}")
                times[name].append(seconds * 1000)
        for _ in range(max(3, ROUNDS // 5)):
            for name, probe in PROBES.items():
                # A fresh copy each time: the editor writes nothing, but its history starts anew.
                shutil.copyfile(os.path.join(ROOT, "samples", "sample.bmp"), sheet)
                shutil.rmtree(os.path.join(folder, "state"), ignore_errors=True)
                _, words = run(folder, probe, "memory", [sheet] if name == "editor" else [])
                memory[name].append(int(words[1]))
    result = {
        "startup_ms": {name: statistics.median(v) for name, v in times.items()},
        "rss_kb": {name: statistics.median(v) for name, v in memory.items()},
        "cores": os.cpu_count(),
    }
    json.dump(result, open(out, "w"), indent=1)


if __name__ == "__main__":
    main()
