#!/usr/bin/env python3
"""Works the real palette-editor on an X display the way a person would, with xdotool.

    e2e.py BINARY edit     open a fixture sheet through the start-up dialog, copy an entry by
                           pressing on one grid cell and releasing on another, drag a slider,
                           check the file's bytes, leave by File > Exit
    e2e.py BINARY import   open a fixture sheet, File > Import palette > Whole palette, choose a
                           JASC-PAL file in the dialog: the sheet's palette takes its colours on
                           the 32 levels, every other byte stays
    e2e.py BINARY zoom     open a fixture sheet, Windows > Zoom, Ctrl+wheel twice over the panel
                           (4x to 8x around the pointer), Alt+click a pixel there: its entry is
                           framed on the grid, and a slider drag then changes that entry alone
    e2e.py BINARY cancel   press Escape in the start-up dialog: the program ends
    e2e.py BINARY history  "Null palette", quit, start again on the same sheet, Ctrl+Z: the file
                           is as it was before
    e2e.py BINARY filelimit  under a file-size limit below the sheet's size a write fails midway:
                           an error box comes up, the program goes on, the file is as it was
    e2e.py BINARY range    select the selected entry's row with Ctrl+R, swap its red and blue
                           through the Range menu with the keyboard, check the file's bytes
    e2e.py BINARY busy     another program holds the sheet's lock: a slider click writes nothing
                           and the program goes on; once the lock is free the change is made
    e2e.py BINARY escape   drag a slider, press Escape with the mouse still down, move on and let
                           go: the sheet is back byte for byte and stays so
    e2e.py BINARY look     open a sheet whose every entry is off the sliders' levels, Alt+click a
                           pixel on the sheet view, press an arrow key on the grid, leave by
                           File > Exit: the file's bytes and modification time are unchanged
    e2e.py BINARY colours  open a fixture sheet, Edit > Colours from picture (by its mnemonic), choose a
                           picture of 16 greys in the dialog, accept the colours shown: row 0 takes
                           them dark to light, every other byte stays
    e2e.py BINARY folder   open a fixture sheet, File > Open folder on a folder of two other sheets
                           and a text file, Edit > Apply rows to sheets with its defaults (all
                           sprite rows, all the dock's sheets): both sheets take rows 0-7 byte for
                           byte; Edit > Undo puts both back; the open sheet never changes
    e2e.py BINARY makesheet  answer the start-up dialog with GIMP's kind of BMP (a 124-byte
                           header), which is not a sheet: the box offers to make one, Return takes
                           it, Return again keeps the name the save dialog offers; the new sheet
                           holds the picture's colours and indices exactly, the picture is unchanged

Run it on a display of its own (tests/e2e/run-e2e starts one with xvfb-run). Every wait has a
deadline, and the program is killed on the way out whatever happens.
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

SHEET_SIZE = 126006
PALETTE_OFFSET = 54
PIXEL_OFFSET = 1078
STORED_ROWS = 488
ROW_STRIDE = 256
CELL = 12

# Places inside the "Palette" panel, relative to the grid picture's top-left corner.
COPY_SINGLE_BUTTON = (0 + 35, 215 + 10)  # Button2 at (2, 233), grid at (2, 18)
NULL_PALETTE_BUTTON = (0 + 35, 262 + 10)  # Button10 at (2, 280)
GREEN_SLIDER = (94, 214)                 # TrackBar2 at (96, 232), 100 x 20

YELLOW = (255, 255, 0)


def fixture_entry(index):
    """Blue, green, red, reserved: steps of 8, so loading an entry rewrites no byte."""
    row, column = index >> 4, index & 15
    return bytes([8 * column, 16 * row, 200 if index < 128 else 64, index])


def fixture_sheet(entry=fixture_entry):
    header = b"BM" + struct.pack("<IHHI", SHEET_SIZE, 0, 0, PIXEL_OFFSET)
    header += struct.pack("<IiiHHIIiiII", 40, 256, STORED_ROWS, 1, 8, 0,
                          ROW_STRIDE * STORED_ROWS, 2835, 2835, 0, 0)
    palette = b"".join(entry(i) for i in range(256))
    pixels = bytearray()
    for row in range(STORED_ROWS):
        pixels += bytes(((row & 7) << 4) | (column & 15) for column in range(ROW_STRIDE))
    data = header + palette + bytes(pixels)
    assert len(data) == SHEET_SIZE
    return data


def off_levels_entry(index):
    """The fixture's entry with the three low bits of each channel set: off the sliders' levels,
    so loading it into them would rewrite it; a reserved byte of its own."""
    blue, green, red, _ = fixture_entry(index)
    return bytes([blue | 3, green | 5, red | 7, 255 - index])


def entry_of(sheet, index):
    at = PALETTE_OFFSET + 4 * index
    return sheet[at:at + 4]


def cell_centre(index):
    return (CELL * (index & 15) + 6, CELL * (index >> 4) + 6)


class Failure(Exception):
    pass


def wait_for(what, probe, timeout=20.0, interval=0.1):
    deadline = time.monotonic() + timeout
    while True:
        result = probe()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure("timed out waiting for " + what)
        time.sleep(interval)


def xdotool(*args, check=True):
    done = subprocess.run(["xdotool", *map(str, args)], capture_output=True, text=True,
                          timeout=20)
    if check and done.returncode != 0:
        raise Failure("xdotool %s failed: %s" % (" ".join(map(str, args)), done.stderr.strip()))
    return done.stdout.strip()


def find_window(title):
    found = xdotool("search", "--onlyvisible", "--name", "^%s$" % title, check=False)
    return found.split()[0] if found else None


def find_main_window():
    """The editor's window: "<sheet> — Palette Editor Beta" once a sheet is open."""
    found = xdotool("search", "--onlyvisible", "--name", "Palette Editor Beta$", check=False)
    return found.split()[0] if found else None


def window_origin(window):
    out = xdotool("getwindowgeometry", "--shell", window)
    values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
    return int(values["X"]), int(values["Y"])


class Screen:
    """One screenshot of the whole display."""

    def __init__(self):
        data = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], capture_output=True,
                              check=True, timeout=30).stdout
        fields = []
        at = 0
        while len(fields) < 4:  # magic, width, height, maximum value
            while data[at:at + 1].isspace():
                at += 1
            end = at
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[at:end])
            at = end
        if fields[0] != b"P6" or fields[3] != b"255":
            raise Failure("unexpected screenshot format %r" % fields)
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = data[at + 1:]

    def at(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            return None
        i = 3 * (y * self.width + x)
        return tuple(self.pixels[i:i + 3])

    def find_grid(self, first_colour):
        """Top-left corner of the palette grid: cell 0 is a square of `first_colour` inside the
        selection frame, yellow with a black or white line inside it."""
        target = bytes(first_colour)
        start = 0
        while True:
            i = self.pixels.find(target, start)
            if i < 0:
                return None
            start = i + 1
            if i % 3:
                continue
            x, y = (i // 3) % self.width, (i // 3) // self.width
            # Inside the yellow frame a second line in black or white, then the colour; the
            # used-entry mark takes the lower right.
            if (self.at(x - 2, y - 2) == YELLOW and self.at(x + 10, y + 10) == YELLOW
                    and self.at(x, y + 8) == first_colour
                    and self.at(x + 8, y) == first_colour):
                return (x - 2, y - 2)


class Editor:
    def __init__(self, binary, folder, file_limit=None):
        env = dict(os.environ, QT_QPA_PLATFORM="xcb")
        if file_limit is not None:
            # Qt's shared-memory images are files too, and would hit the limit before the sheet.
            env["QT_X11_NO_MITSHM"] = "1"
        # A sanitizer build reports the desktop libraries' own leaks at exit; ours still count.
        suppressions = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan.supp")
        env["LSAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("LSAN_OPTIONS"),
                                                      "suppressions=" + suppressions]))
        self.log = open(os.path.join(folder, "editor.log"), "w")
        def limit():
            if file_limit is not None:
                import resource
                resource.setrlimit(resource.RLIMIT_FSIZE, (file_limit, file_limit))
        self.process = subprocess.Popen([binary], cwd=folder, env=env, stdout=self.log,
                                        stderr=subprocess.STDOUT, preexec_fn=limit)

    def running(self):
        return self.process.poll() is None

    def wait_exit(self, timeout=15.0):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end")

    def stop(self):
        if self.running():
            self.process.terminate()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(timeout=5)
        self.log.close()


def focused(what, title):
    """Waits for the window titled `title` and gives it the focus; returns it."""
    window = wait_for(what, lambda: find_window(title))
    xdotool("windowfocus", window)
    time.sleep(0.3)  # let the window take the focus it was given
    return window


def open_dialog(editor):
    dialog = wait_for("the start-up dialog", lambda: find_window("Open"))
    if not editor.running():
        raise Failure("the program ended before asking for a sheet")
    xdotool("windowfocus", dialog)
    time.sleep(0.3)  # let the dialog take the focus it was given
    return dialog


def press_and_release(start, end):
    xdotool("mousemove", *start)
    xdotool("mousedown", 1)
    steps = 6
    for k in range(1, steps + 1):
        xdotool("mousemove", start[0] + (end[0] - start[0]) * k // steps,
                start[1] + (end[1] - start[1]) * k // steps)
        time.sleep(0.02)
    xdotool("mouseup", 1)


def write_fixture(folder, name, entry=fixture_entry):
    """A fixture sheet in `folder`, its palette from `entry`; returns its path and its bytes."""
    path = os.path.join(folder, name)
    original = fixture_sheet(entry)
    with open(path, "wb") as f:
        f.write(original)
    return path, original


def choose_in_dialog(editor, path):
    """Answers the start-up dialog with `path`."""
    dialog = open_dialog(editor)
    xdotool("type", "--delay", 20, path)
    xdotool("key", "Return")
    wait_for("the dialog to close", lambda: find_window("Open") != dialog)


def open_sheet(editor, path):
    """Opens `path` through the start-up dialog; returns the palette grid's top-left corner."""
    choose_in_dialog(editor, path)
    first = tuple(reversed(fixture_entry(0)[:3]))  # red, green, blue on screen
    return wait_for("the palette grid", lambda: Screen().find_grid(first))


def framed_on_grid(grid, index):
    """Entry `index`'s cell has the yellow frame of the selected entry."""
    left, top = CELL * (index & 15), CELL * (index >> 4)
    screen = Screen()
    return all(screen.at(grid[0] + left + dx, grid[1] + top + dy) == YELLOW
               for dx, dy in ((0, 6), (12, 6), (6, 0), (6, 12)))


def open_file_menu():
    window = find_main_window()
    x, y = window_origin(window)
    xdotool("mousemove", x + 18, y + 8)
    xdotool("click", 1)
    time.sleep(0.3)


def exit_by_menu(editor):
    """File > Exit, the menu's last item; the program must end well."""
    open_file_menu()
    xdotool("key", "Up")
    xdotool("key", "Return")
    code = editor.wait_exit()
    if code != 0:
        raise Failure("exit code %d" % code)


def scenario_edit(binary, folder):
    path, original = write_fixture(folder, "fixture sheet.bmp")

    editor = Editor(binary, folder)
    try:
        grid = open_sheet(editor, path)
        on_grid = lambda p: (grid[0] + p[0], grid[1] + p[1])

        # "Copy Single", then press on entry 3 and release on entry 200.
        xdotool("mousemove", *on_grid(COPY_SINGLE_BUTTON))
        xdotool("click", 1)
        press_and_release(on_grid(cell_centre(3)), on_grid(cell_centre(200)))

        def copied():
            sheet = open(path, "rb").read()
            sprite = sheet[PIXEL_OFFSET + 300 * ROW_STRIDE + 5]
            return (len(sheet) == SHEET_SIZE and entry_of(sheet, 200) == fixture_entry(3)
                    and sprite == (4 << 4 | 5))
        wait_for("entry 3 copied to entry 200 and the sheet shown in row 4", copied, timeout=10)

        # Entry 3 is selected, its green at level 0: drag the green thumb to the right end.
        slider = on_grid(GREEN_SLIDER)
        press_and_release((slider[0] + 5, slider[1] + 10), (slider[0] + 130, slider[1] + 10))
        wanted = bytes([24, 248, 200, 3])
        wait_for("entry 3 with green 248",
                 lambda: entry_of(open(path, "rb").read(), 3) == wanted, timeout=10)

        sheet = open(path, "rb").read()
        changed = {i for i in range(256) if entry_of(sheet, i) != entry_of(original, i)}
        if changed != {3, 200}:
            raise Failure("entries changed: %s" % sorted(changed))
        if sheet[:PALETTE_OFFSET] != original[:PALETTE_OFFSET]:
            raise Failure("the header changed")

        exit_by_menu(editor)
    finally:
        editor.stop()


def scenario_import(binary, folder):
    path, original = write_fixture(folder, "import sheet.bmp")
    # Off the levels in every channel but where the arithmetic lands on them.
    colours = [(i, 255 - i, (i * 7) & 255) for i in range(256)]
    team = os.path.join(folder, "team.pal")
    with open(team, "wb") as f:
        f.write(b"JASC-PAL\r\n0100\r\n256\r\n")
        f.write(b"".join(b"%d %d %d\r\n" % c for c in colours))
    expected = bytearray(original)
    for i, (red, green, blue) in enumerate(colours):
        at = PALETTE_OFFSET + 4 * i
        expected[at:at + 3] = bytes([blue & 0xF8, green & 0xF8, red & 0xF8])
    expected = bytes(expected)

    editor = Editor(binary, folder)
    try:
        open_sheet(editor, path)

        # File > Import palette > Whole palette: Open, Open folder, Make a sheet, Open recent, then
        # the submenu, its first item.
        open_file_menu()
        for key in ("Down", "Down", "Down", "Down", "Down", "Right", "Return"):
            xdotool("key", key)
            time.sleep(0.1)
        chooser = focused("the import dialog", "Import palette")
        xdotool("type", "--delay", 20, team)
        xdotool("key", "Return")
        wait_for("the palette imported",
                 lambda: open(path, "rb").read() == expected, timeout=10)
        if find_window("Palette Editor") is not None:
            raise Failure("an error box came up")

        exit_by_menu(editor)
    finally:
        editor.stop()


def scenario_filelimit(binary, folder):
    path, original = write_fixture(folder, "limited.bmp")

    editor = Editor(binary, folder, file_limit=100 * 1024)
    try:
        grid = open_sheet(editor, path)
        # Null palette rewrites every pixel: the write stops at the limit, part way through them.
        xdotool("mousemove", grid[0] + NULL_PALETTE_BUTTON[0], grid[1] + NULL_PALETTE_BUTTON[1])
        xdotool("click", 1)
        box = wait_for("the error box", lambda: find_window("Palette Editor"))
        if not editor.running():
            raise Failure("the program died at the file-size limit")
        xdotool("windowfocus", box)
        time.sleep(0.3)
        xdotool("key", "Return")
        wait_for("the error box to close", lambda: find_window("Palette Editor") is None)
        time.sleep(0.5)
        if not editor.running():
            raise Failure("the program ended after the error")
        # The pixels the failed write did reach were put back.
        if open(path, "rb").read() != original:
            raise Failure("the sheet is not what it was before the failed write")
    finally:
        editor.stop()


def scenario_history(binary, folder):
    path, original = write_fixture(folder, "history sheet.bmp")

    editor = Editor(binary, folder)
    try:
        grid = open_sheet(editor, path)
        xdotool("mousemove", grid[0] + NULL_PALETTE_BUTTON[0], grid[1] + NULL_PALETTE_BUTTON[1])
        xdotool("click", 1)
        wait_for("every pixel in palette row 0",
                 lambda: all(b < 16 for b in open(path, "rb").read()[PIXEL_OFFSET:]), timeout=10)
        exit_by_menu(editor)
    finally:
        editor.stop()

    # The next day: the step is still there, and Ctrl+Z takes it back.
    editor = Editor(binary, folder)
    try:
        open_sheet(editor, path)
        window = find_main_window()
        xdotool("windowfocus", window)
        time.sleep(0.3)
        xdotool("key", "ctrl+z")
        wait_for("the sheet as it was before Null palette",
                 lambda: open(path, "rb").read() == original, timeout=10)
        exit_by_menu(editor)
    finally:
        editor.stop()


def scenario_range(binary, folder):
    path, original = write_fixture(folder, "range.bmp")

    editor = Editor(binary, folder)
    try:
        open_sheet(editor, path)

        # Entry 0 is selected: Ctrl+R takes palette row 0, Alt+R opens the Range menu and R is its
        # "Swap red and blue".
        window = find_main_window()
        xdotool("windowfocus", "--sync", window)
        time.sleep(0.3)
        xdotool("key", "ctrl+r")
        time.sleep(0.3)
        xdotool("key", "alt+r")
        time.sleep(0.5)
        xdotool("key", "r")

        expected = bytearray(original)
        for i in range(16):
            at = PALETTE_OFFSET + 4 * i
            expected[at], expected[at + 2] = original[at + 2], original[at]
        expected = bytes(expected)
        wait_for("row 0 with red and blue swapped",
                 lambda: open(path, "rb").read() == expected, timeout=10)
    finally:
        editor.stop()


# The Zoom dock lies right of the Palette panel, whose right edge is 302 pixels right of the grid;
# its viewport starts below the dock's title, near the grid's top.
ZOOM_RIGHT_OF_GRID = 300
ZOOM_ROWS_AROUND_GRID = 80


def status_strip(screen, window):
    """The left part of the status bar, where the text about the pointer goes."""
    out = xdotool("getwindowgeometry", "--shell", window)
    values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
    x, y = int(values["X"]), int(values["Y"])
    bottom = y + int(values["HEIGHT"])
    return [screen.at(px, py) for py in range(bottom - 16, bottom - 4)
            for px in range(x + 4, x + 300)]


def find_zoom_origin(screen, grid, first_pixel):
    """The viewport's top-left corner: where sheet pixel (0, 0), magnified, begins."""
    for y in range(max(0, grid[1] - ZOOM_ROWS_AROUND_GRID), grid[1] + ZOOM_ROWS_AROUND_GRID):
        for x in range(grid[0] + ZOOM_RIGHT_OF_GRID, screen.width - 4):
            if (screen.at(x, y) == first_pixel and screen.at(x - 1, y) != first_pixel
                    and screen.at(x, y - 1) != first_pixel
                    and screen.at(x + 3, y + 3) == first_pixel):
                return (x, y)
    return None


def scenario_zoom(binary, folder):
    path, original = write_fixture(folder, "zoom sheet.bmp")

    editor = Editor(binary, folder)
    try:
        grid = open_sheet(editor, path)
        window = find_main_window()
        xdotool("windowfocus", window)
        time.sleep(0.3)
        # The Zoom dock is open from the start. Image pixel (0, 0) is stored row 487: entry 7:0.
        first = tuple(reversed(fixture_entry(0x70)[:3]))
        origin = wait_for("the Zoom panel at 4x",
                          lambda: find_zoom_origin(Screen(), grid, first))

        # Over sheet pixel (10, 15) at 4x the status bar names it; then two notches of Ctrl+wheel:
        # 8x around the pointer.
        xdotool("mousemove", grid[0] - 40, grid[1] - 40)
        time.sleep(0.3)
        quiet = status_strip(Screen(), window)
        pointer = (origin[0] + 4 * 10 + 2, origin[1] + 4 * 15 + 2)
        xdotool("mousemove", *pointer)
        wait_for("the status bar to name the pixel",
                 lambda: status_strip(Screen(), window) != quiet, timeout=10)
        xdotool("keydown", "ctrl")
        xdotool("click", 4)
        xdotool("click", 4)
        xdotool("keyup", "ctrl")
        time.sleep(0.5)

        # 16 screen pixels to the right are two sheet pixels at 8x (four at 4x): pixel (12, 15),
        # stored row 472, entry 0:12.
        xdotool("mousemove", pointer[0] + 16, pointer[1])
        xdotool("keydown", "alt")
        xdotool("click", 1)
        xdotool("keyup", "alt")
        picked = 12
        wait_for("entry %d framed on the grid" % picked, lambda: framed_on_grid(grid, picked),
                 timeout=10)

        # The green slider, dragged to its right end, changes the picked entry.
        slider = (grid[0] + GREEN_SLIDER[0], grid[1] + GREEN_SLIDER[1])
        press_and_release((slider[0] + 5, slider[1] + 10), (slider[0] + 130, slider[1] + 10))
        entry = fixture_entry(picked)
        wanted = bytes([entry[0], 248, entry[2], entry[3]])
        wait_for("entry %d with green 248" % picked,
                 lambda: entry_of(open(path, "rb").read(), picked) == wanted, timeout=10)
        sheet = open(path, "rb").read()
        changed = {i for i in range(256) if entry_of(sheet, i) != entry_of(original, i)}
        if changed != {picked}:
            raise Failure("entries changed: %s" % sorted(changed))
        if sheet[PIXEL_OFFSET:] != original[PIXEL_OFFSET:]:
            raise Failure("the pixels changed")
        exit_by_menu(editor)
    finally:
        editor.stop()


def scenario_escape(binary, folder):
    path, original = write_fixture(folder, "escape sheet.bmp")

    editor = Editor(binary, folder)
    try:
        grid = open_sheet(editor, path)
        slider = (grid[0] + GREEN_SLIDER[0], grid[1] + GREEN_SLIDER[1])
        # Entry 0 is selected, its green at level 0: drag the thumb right, the mouse still down.
        xdotool("mousemove", slider[0] + 5, slider[1] + 10)
        xdotool("mousedown", 1)
        for x in range(20, 140, 20):
            xdotool("mousemove", slider[0] + x, slider[1] + 10)
            time.sleep(0.02)
        wait_for("the drag written into entry 0",
                 lambda: entry_of(open(path, "rb").read(), 0) != fixture_entry(0), timeout=10)
        xdotool("key", "Escape")
        xdotool("mousemove", slider[0] + 60, slider[1] + 10)
        xdotool("mouseup", 1)
        wait_for("the sheet as it was before the drag",
                 lambda: open(path, "rb").read() == original, timeout=10)
        time.sleep(0.5)
        if open(path, "rb").read() != original:
            raise Failure("the rest of the drag wrote the sheet after Escape")
        exit_by_menu(editor)
    finally:
        editor.stop()


def scenario_busy(binary, folder):
    path, original = write_fixture(folder, "busy sheet.bmp")

    editor = Editor(binary, folder)
    try:
        grid = open_sheet(editor, path)
        history = os.path.join(os.environ["XDG_STATE_HOME"], "palette-editor", "history")
        locks = [name for name in os.listdir(history) if name.endswith(".lock")]
        if len(locks) != 1:
            raise Failure("expected the sheet's one lock file in %s, found %s" % (history, locks))
        lock = os.path.join(history, locks[0])
        # Another program holds the sheet's lock for two seconds.
        holder = subprocess.Popen(["flock", "-x", lock, "sleep", "2"])
        try:
            wait_for("the other program's lock",
                     lambda: subprocess.run(["flock", "-n", lock, "true"]).returncode != 0)
            # A click on the green slider's groove, right of the thumb: a page step up.
            slider = (grid[0] + GREEN_SLIDER[0], grid[1] + GREEN_SLIDER[1])
            xdotool("mousemove", slider[0] + 80, slider[1] + 10)
            xdotool("click", 1)
            time.sleep(0.5)
            if not editor.running():
                raise Failure("the program ended while the sheet was locked")
            if open(path, "rb").read() != original:
                raise Failure("the sheet was written while another program held its lock")
        finally:
            holder.wait(timeout=10)
        # Once the lock is free the refused change is made.
        wait_for("entry 0's green raised once the lock is free",
                 lambda: entry_of(open(path, "rb").read(), 0)[1] > fixture_entry(0)[1], timeout=10)
        exit_by_menu(editor)
    finally:
        editor.stop()

# The sheet view's picture relative to the grid's: Image1 at 4, 20 in the workspace, the grid, past
# its labels' gutter and band, at 280, 32.
SHEET_VIEW_FROM_GRID = (-276, -12)


def scenario_look(binary, folder):
    path, original = write_fixture(folder, "look sheet.bmp", off_levels_entry)
    # Long ago: a write, even one within the same tick of the clock as the open, moves it.
    long_ago = 1000000000 * 10**9 + 123456789
    os.utime(path, ns=(long_ago, long_ago))

    def unchanged(after):
        if open(path, "rb").read() != original or os.stat(path).st_mtime_ns != long_ago:
            raise Failure(after + " wrote the sheet")

    editor = Editor(binary, folder)
    try:
        choose_in_dialog(editor, path)
        # Entry 0 as the file holds it; a window that put it on the levels shows it so.
        shown = tuple(reversed(off_levels_entry(0)[:3]))
        quantised = tuple(c & 0xF8 for c in shown)

        def find_grid():
            screen = Screen()
            return screen.find_grid(shown) or screen.find_grid(quantised)
        grid = wait_for("the palette grid", find_grid)
        unchanged("opening")
        window = find_main_window()
        xdotool("windowfocus", "--sync", window)
        time.sleep(0.3)

        # Sheet pixel (81, 460) is stored row 27: entry 3:1, 49.
        view = (grid[0] + SHEET_VIEW_FROM_GRID[0], grid[1] + SHEET_VIEW_FROM_GRID[1])
        xdotool("mousemove", view[0] + 81, view[1] + 460)
        xdotool("keydown", "alt")
        xdotool("click", 1)
        xdotool("keyup", "alt")
        wait_for("entry 49 framed on the grid", lambda: framed_on_grid(grid, 49), timeout=10)
        unchanged("the eyedropper")

        # The grid has the focus from the start: the first control that takes it.
        xdotool("key", "Right")
        wait_for("entry 50 framed on the grid", lambda: framed_on_grid(grid, 50), timeout=10)
        unchanged("an arrow key on the grid")
        exit_by_menu(editor)
    finally:
        editor.stop()
    unchanged("leaving")


def version5_bmp(palette, index_at):
    """A 256 x 488 8-bit BMP as GIMP exports one by default: a 124-byte (version 5) header, the
    rows bottom-up, uncompressed. `index_at(x, y)` gives the index of image row y, top first."""
    header_size, colours = 124, len(palette)
    pixels_at = 14 + header_size + 4 * colours
    info = struct.pack("<IiiHHIIiiII", header_size, 256, STORED_ROWS, 1, 8, 0,
                       256 * STORED_ROWS, 2835, 2835, colours, colours)
    # Channel masks, the colour space ("sRGB"), its end points and gammas, the intent and no
    # profile, as GIMP writes them.
    info += struct.pack("<IIII", 0, 0, 0, 0) + b"BGRs" + bytes(36 + 12)
    info += struct.pack("<IIII", 4, 0, 0, 0)
    assert len(info) == header_size
    table = b"".join(bytes([blue, green, red, 0]) for red, green, blue in palette)
    rows = b"".join(bytes(index_at(x, STORED_ROWS - 1 - r) for x in range(256))
                    for r in range(STORED_ROWS))
    size = pixels_at + len(rows)
    return b"BM" + struct.pack("<IHHI", size, 0, 0, pixels_at) + info + table + rows


def scenario_makesheet(binary, folder):
    # Colours off the sliders' levels, which a made sheet keeps as they are.
    palette = [(i, 255 - i, (i * 3) & 255) for i in range(256)]
    index_at = lambda x, y: (x ^ y) & 255
    picture = os.path.join(folder, "gimp export.bmp")
    with open(picture, "wb") as f:
        f.write(version5_bmp(palette, index_at))
    given = open(picture, "rb").read()
    made = os.path.join(folder, "gimp export sheet.bmp")

    def holds_the_picture():
        if not os.path.exists(made):
            return False
        sheet = open(made, "rb").read()
        if len(sheet) != SHEET_SIZE:
            return False
        for i, (red, green, blue) in enumerate(palette):
            if entry_of(sheet, i) != bytes([blue, green, red, 0]):
                return False
        return all(sheet[PIXEL_OFFSET + r * ROW_STRIDE + x] == index_at(x, STORED_ROWS - 1 - r)
                   for r in range(STORED_ROWS) for x in range(256))

    editor = Editor(binary, folder)
    try:
        choose_in_dialog(editor, picture)
        offer = focused("the offer to make a sheet", "Palette Editor")
        xdotool("key", "Return")  # "Make a sheet from it…", the default
        save = focused("the save dialog", "Save the new sheet as")
        xdotool("key", "Return")  # the name offered: beside the picture, " sheet" added
        wait_for("the new sheet with the picture's colours and indices", holds_the_picture,
                 timeout=10)
        wait_for("the new sheet open", find_main_window)
        if open(picture, "rb").read() != given:
            raise Failure("the picture changed")
        exit_by_menu(editor)
        if not holds_the_picture():
            raise Failure("the new sheet changed after it was made")
    finally:
        editor.stop()


def truecolour_bmp(width, height, colour_at):
    """A 24-bit BMP with a 40-byte header, rows bottom-up; `colour_at(x, y)` gives (r, g, b)."""
    stride = (3 * width + 3) // 4 * 4
    rows = b""
    for y in reversed(range(height)):
        row = b"".join(bytes(reversed(colour_at(x, y))) for x in range(width))
        rows += row + bytes(stride - len(row))
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + 40 + len(rows), 0, 0, 14 + 40) + info + rows


def scenario_colours(binary, folder):
    path, original = write_fixture(folder, "colours sheet.bmp")
    # Sixteen greys on the sliders' levels, in stripes, lightest first so that the order is the
    # editor's own.
    greys = [240 - 16 * i for i in range(16)]
    picture = os.path.join(folder, "greys.bmp")
    with open(picture, "wb") as f:
        f.write(truecolour_bmp(64, 32, lambda x, y: (greys[x // 4],) * 3))
    expected = bytearray(original)
    for i in range(16):
        at = PALETTE_OFFSET + 4 * i
        expected[at:at + 3] = bytes([16 * i] * 3)
    expected = bytes(expected)

    editor = Editor(binary, folder)
    try:
        open_sheet(editor, path)  # entry 0 framed: its row, entries 0-15, is what is filled
        # The File menu, then the one to its right, and its item by the mnemonic.
        open_file_menu()
        xdotool("key", "Right")
        time.sleep(0.2)
        xdotool("key", "f")
        chooser = focused("the picture dialog", "Colours from picture")
        xdotool("type", "--delay", 20, picture)
        xdotool("key", "Return")
        look = wait_for("the colours shown before they are written",
                        lambda: (find_window("Colours from picture") or chooser) != chooser
                        and find_window("Colours from picture"))
        if open(path, "rb").read() != original:
            raise Failure("the sheet was written before the colours were accepted")
        xdotool("windowfocus", look)
        time.sleep(0.3)
        xdotool("key", "Return")
        wait_for("row 0 dark to light", lambda: open(path, "rb").read() == expected, timeout=10)
        exit_by_menu(editor)
    finally:
        editor.stop()


def menu_item(menus_right, mnemonic):
    """Opens the File menu, moves `menus_right` menus to the right, and takes the item by its
    mnemonic."""
    open_file_menu()
    for _ in range(menus_right):
        xdotool("key", "Right")
        time.sleep(0.2)
    xdotool("key", mnemonic)


def scenario_folder(binary, folder):
    path, original = write_fixture(folder, "knight.bmp")
    mod = os.path.join(folder, "mod")
    os.makedirs(os.path.join(mod, "units"))
    others = {}
    for name, shift in (("walk.bmp", 1), ("units/die.bmp", 2)):
        other = os.path.join(mod, name)
        others[other] = fixture_sheet(lambda i, s=shift: bytes([(8 * (i + s)) & 0xF8, 8 * s,
                                                                 16 * s, i]))
        with open(other, "wb") as f:
            f.write(others[other])
    with open(os.path.join(mod, "readme.txt"), "w") as f:
        f.write("not a sheet\n")
    rows = slice(PALETTE_OFFSET, PALETTE_OFFSET + 4 * 128)
    applied = {p: b[:rows.start] + original[rows] + b[rows.stop:] for p, b in others.items()}

    def all_are(wanted):
        return all(open(p, "rb").read() == b for p, b in wanted.items())

    editor = Editor(binary, folder)
    try:
        open_sheet(editor, path)
        menu_item(0, "f")  # File > Open folder…
        chooser = focused("the folder dialog", "Open a folder of sheets")
        xdotool("type", "--delay", 20, mod)
        xdotool("key", "Return")
        wait_for("the folder dialog to close",
                 lambda: find_window("Open a folder of sheets") is None)
        time.sleep(1.0)  # the dock lists the folder's files

        menu_item(1, "s")  # Edit > Apply rows to sheets…
        dialog = focused("the Apply rows dialog", "Apply rows to sheets")
        xdotool("key", "Return")  # all sprite rows, to all the dock's sheets
        wait_for("rows 0-7 in both sheets", lambda: all_are(applied), timeout=15)
        if open(path, "rb").read() != original:
            raise Failure("the open sheet changed")

        menu_item(1, "u")  # Edit > Undo, the operation's row
        wait_for("both sheets as they were", lambda: all_are(others), timeout=15)
        if open(path, "rb").read() != original:
            raise Failure("the open sheet changed")
        exit_by_menu(editor)
    finally:
        editor.stop()


def scenario_cancel(binary, folder):
    editor = Editor(binary, folder)
    try:
        open_dialog(editor)
        xdotool("key", "Escape")
        code = editor.wait_exit()
        if code != 0:
            raise Failure("exit code %d" % code)
    finally:
        editor.stop()


SCENARIOS = {"edit": scenario_edit, "cancel": scenario_cancel, "escape": scenario_escape,
             "busy": scenario_busy,
             "filelimit": scenario_filelimit,
             "history": scenario_history, "import": scenario_import,
             "range": scenario_range, "zoom": scenario_zoom, "look": scenario_look,
             "makesheet": scenario_makesheet, "colours": scenario_colours,
             "folder": scenario_folder}


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in SCENARIOS:
        print(__doc__, file=sys.stderr)
        return 2
    binary = os.path.abspath(sys.argv[1])
    folder = tempfile.mkdtemp(prefix="palette-e2e-")
    try:
        SCENARIOS[sys.argv[2]](binary, folder)
    except Failure as failure:
        print("FAILED:", failure, file=sys.stderr)
        log = os.path.join(folder, "editor.log")
        if os.path.exists(log):
            print("program output:\n" + open(log).read(), file=sys.stderr)
        try:
            shot = os.path.join(tempfile.gettempdir(), "palette-e2e-failure.png")
            subprocess.run(["import", "-window", "root", shot], timeout=30)
            print("screenshot:", shot, file=sys.stderr)
        except (OSError, subprocess.SubprocessError):
            pass
        return 1
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print("passed:", sys.argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main())
