#!/usr/bin/env python3
"""quorel.exe as a Windows user runs it, under wine in Xvfb.

Each test copies the built installation (quorel.exe, styles, samples) into
a scratch folder, puts stand-in converters (tests/windows/stand_in_converter.cpp,
copied as rst2pdf.exe and rst2html.exe) on the Windows PATH, and runs the
program through scripts/wine-run.sh in the prefix the test run made. Message
boxes are found by their caption and answered by a click on OK, as a
person would; a test never waits for ever. Nothing is left behind.

Environment: QUOREL_WINE_RUN, QUOREL_STAGE (the staged installation),
QUOREL_STAND_IN (the stand-in converter), WINEPREFIX, DISPLAY, and
QUOREL_SCREENSHOT_DIR for the window's pictures.
"""
import html.parser
import json
import ntpath
import os
import re
import select
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
import urllib.parse
import xml.etree.ElementTree as ElementTree

WINE_RUN = os.environ["QUOREL_WINE_RUN"]
STAGE = os.environ["QUOREL_STAGE"]
STAND_IN = os.environ["QUOREL_STAND_IN"]
WINDOW_TEXTS = os.environ["QUOREL_WINDOW_TEXTS"]
SOURCE = os.environ.get("QUOREL_SOURCE", "")
TIMEOUT = 90
# Where the options window's complaints list shows its first row, from the
# window's foot, and the height of a row.
ROW_ONE_FROM_FOOT = 144
ROW_HEIGHT = 22


def windows_path(path: str) -> str:
    """The name wine's programs see for a Unix path (drive Z: is /)."""
    return "Z:" + path.replace("/", "\\")


def xdotool(*arguments: str) -> str:
    return subprocess.run(["xdotool", *arguments], capture_output=True, text=True, timeout=30).stdout.strip()


def windows_named(caption: str) -> list:
    return xdotool("search", "--onlyvisible", "--name", "^" + caption + "$").split()


def focus(window: str) -> None:
    """Gives a window the keyboard: with no window manager in Xvfb there is
    none to activate it, so the X focus is set on it directly."""
    xdotool("mousemove", "--window", window, "10", "10")
    xdotool("windowfocus", window)
    time.sleep(0.5)


def screenshot(name: str) -> None:
    folder = os.environ.get("QUOREL_SCREENSHOT_DIR")
    if folder:
        os.makedirs(folder, exist_ok=True)
        subprocess.run(["import", "-window", "root", os.path.join(folder, name)], check=True, timeout=30)


def click_ok(box: str) -> None:
    """Clicks the single button of a message box: centred at its foot."""
    geometry = dict(line.split("=") for line in xdotool("getwindowgeometry", "--shell", box).splitlines())
    if "X" in geometry:
        x = int(geometry["X"]) + int(geometry["WIDTH"]) // 2
        y = int(geometry["Y"]) + int(geometry["HEIGHT"]) - 22
        xdotool("mousemove", str(x), str(y), "click", "1")
        time.sleep(0.5)


def save(path: str, text: str, by_rename: bool) -> None:
    """As an editor saves: written in place, or written aside and renamed over."""
    target = path + ".new" if by_rename else path
    with open(target, "w", encoding="utf-8") as file:
        file.write(text)
    if by_rename:
        os.replace(target, path)


def terminal_ctrl_c(child) -> None:
    """Ctrl+C as a terminal gives it: SIGINT to the foreground process group,
    the one wine-run.sh's timeout leads, wine's processes on the console
    among them. wine hands a console program's SIGINT to its console control
    handlers, as Windows hands them Ctrl+C."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", encoding="ascii", errors="replace") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == child.pid:  # the parent's process id
            os.killpg(int(fields[2]), signal.SIGINT)
            return
    raise AssertionError("no process group to give Ctrl+C to")


class LineReader:
    """The lines a running program writes on its stderr, as they come."""

    def __init__(self, child):
        self.child = child
        self.pending = b""
        self.lines = []

    def next(self, timeout: float) -> str:
        deadline = time.monotonic() + timeout
        while not self.lines:
            ready, _, _ = select.select([self.child.stderr], [], [], max(deadline - time.monotonic(), 0))
            if not ready:
                raise AssertionError("no line came")
            chunk = os.read(self.child.stderr.fileno(), 4096)
            if not chunk:
                raise AssertionError("the program ended")
            *whole, self.pending = (self.pending + chunk).split(b"\n")
            self.lines.extend(line.rstrip(b"\r").decode("utf-8", "replace") for line in whole)
        return self.lines.pop(0)


def controls(caption: str) -> list:
    """The controls of the window `caption` as read from outside, as a screen
    reader reads them (tests/windows/window_texts.cpp): for each, its class,
    its text, then marks ("tab=N", "hscroll", "vscroll", "focus")."""
    run = subprocess.run([WINE_RUN, WINDOW_TEXTS, caption], capture_output=True, timeout=60,
                         env=dict(os.environ, QUOREL_WINE_TIMEOUT="30"))
    lines = run.stdout.decode("utf-8", "replace").replace("\r\n", "\n").splitlines()
    return [line.split("\t") for line in lines]


def white_pixels(picture: str, box: tuple) -> int:
    """How many pure white pixels `box` (left, top, width, height) of a
    screenshot holds: a drawn PDF page is white, the window around it is not."""
    left, top, width, height = box
    histogram = subprocess.run(["convert", picture, "-crop", f"{width}x{height}+{left}+{top}", "+repage",
                                "-format", "%c", "histogram:info:-"], capture_output=True, text=True,
                               timeout=60, check=True).stdout
    found = re.search(r"^\s*(\d+):[^\n]*#FFFFFF\b", histogram, re.MULTILINE)
    return int(found.group(1)) if found else 0


def pixels_differing(first: str, second: str, box: tuple) -> int:
    left, top, width, height = box
    crop = ["-crop", f"{width}x{height}+{left}+{top}", "+repage"]
    with tempfile.TemporaryDirectory() as folder:
        a, b = os.path.join(folder, "a.png"), os.path.join(folder, "b.png")
        subprocess.run(["convert", first, *crop, a], check=True, timeout=60)
        subprocess.run(["convert", second, *crop, b], check=True, timeout=60)
        result = subprocess.run(["compare", "-metric", "AE", a, b, "null:"], capture_output=True, text=True,
                                timeout=60)
    return int(float(result.stderr.split()[0]))


def make_pdf(folder: str, name: str, pages: list) -> str:
    """A real PDF of one page per text, made by Debian's rst2pdf with the
    package's default style and fonts, which it embeds: wine has none of
    the standard PDF fonts that a PDF may leave to the system."""
    source = os.path.join(folder, name + ".rst")
    with open(source, "w", encoding="utf-8") as file:
        file.write("\n.. raw:: pdf\n\n   PageBreak\n\n".join(
            f"{title}\n{'=' * len(title)}\n\n{text}\n" for title, text in pages))
    output = os.path.join(folder, name + ".pdf")
    styles = os.path.join(STAGE, "styles")
    subprocess.run(["/usr/bin/rst2pdf", source, "-o", output, "-s", os.path.join(styles, "pdf", "default.json"),
                    "--font-path", os.path.join(styles, "fonts")], check=True, capture_output=True, timeout=120,
                   cwd=folder)
    os.remove(source)
    return output


def make_html(folder: str, text: str) -> str:
    """The page Debian's rst2html makes of `text`, as the converter writes it."""
    source = os.path.join(folder, "made.rst")
    with open(source, "w", encoding="utf-8") as file:
        file.write(text)
    output = os.path.join(folder, "made.html")
    subprocess.run(["/usr/bin/rst2html", source, output], check=True, capture_output=True, timeout=120)
    os.remove(source)
    return output


def unix_path(url: str, drive_c: str) -> str:
    """The Unix path of a file: URL on wine's drives: Z: is /, C: the prefix's drive_c."""
    path = urllib.parse.unquote(urllib.parse.urlsplit(url).path)
    drive, rest = path[1:3].upper(), path[3:]
    return rest if drive == "Z:" else os.path.join(drive_c, rest.lstrip("/")) if drive == "C:" else ""


class PageLinks(html.parser.HTMLParser):
    """The base, pictures, links and places a page names."""

    def __init__(self):
        super().__init__()
        self.bases, self.pictures, self.links, self.places = [], [], [], set()

    def handle_starttag(self, tag, attrs):
        attributes = dict(attrs)
        if "id" in attributes:
            self.places.add(attributes["id"])
        if tag == "base":
            self.bases.append(attributes["href"])
        elif tag == "img":
            self.pictures.append(attributes["src"])
        elif tag == "a" and "href" in attributes:
            self.links.append(attributes["href"])

    handle_startendtag = handle_starttag


class Run:
    def __init__(self, status: int, stderr: str, boxes: list, stdout: str = ""):
        self.status = status
        self.stderr = stderr
        self.boxes = boxes
        self.stdout = stdout


class QuorelExeTest(unittest.TestCase):
    def setUp(self):
        scratch = tempfile.TemporaryDirectory(prefix="quorel-windows-")
        self.addCleanup(scratch.cleanup)
        self.scratch = scratch.name
        self.install = os.path.join(self.scratch, "Quorel")
        shutil.copytree(STAGE, self.install, ignore=shutil.ignore_patterns("config.xml", ".config.xml.*"))
        self.bin = os.path.join(self.scratch, "bin")
        os.mkdir(self.bin)
        for name in ("rst2pdf.exe", "rst2html.exe"):
            shutil.copy(STAND_IN, os.path.join(self.bin, name))
        self.record = os.path.join(self.scratch, "record.txt")

    def document(self, *parts: str) -> str:
        path = os.path.join(self.scratch, *parts)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as file:
            file.write("Title\n=====\n\nSome text.\n")
        return path

    def run_quorel(self, *arguments: str, path=None, status=0, converter_says="", answer=(), program=None,
                   **more_env) -> Run:
        """Runs quorel.exe (or `program`, a list), answering each box whose caption is in `answer`."""
        env = dict(os.environ, WINEPATH=windows_path(self.bin) if path is None else path,
                   QUOREL_STAND_IN_RECORD=windows_path(self.record), QUOREL_STAND_IN_STATUS=str(status),
                   QUOREL_STAND_IN_STDERR=converter_says, QUOREL_WINE_TIMEOUT=str(TIMEOUT), **more_env)
        exe = os.path.join(self.install, "quorel.exe")
        with tempfile.TemporaryFile() as errors, tempfile.TemporaryFile() as output:
            child = subprocess.Popen([WINE_RUN, *(program or [exe]), *arguments], stdout=output, stderr=errors,
                                     env=env, cwd=self.scratch)
            boxes = []
            answered = set()
            deadline = time.monotonic() + TIMEOUT + 20
            while child.poll() is None and time.monotonic() < deadline:
                for caption in answer:
                    for window in windows_named(caption):
                        if window not in answered:
                            answered.add(window)
                            boxes.append(caption)
                            screenshot("box-" + caption.replace(" ", "-") + ".png")
                        click_ok(window)
                time.sleep(0.3)
            status_code = child.wait(timeout=30)
            errors.seek(0)
            output.seek(0)
            return Run(status_code, errors.read().decode("utf-8", "replace").replace("\r\n", "\n"), boxes,
                       output.read().decode("utf-8", "replace").replace("\r\n", "\n"))

    def recorded(self) -> list:
        if not os.path.exists(self.record):
            return []
        with open(self.record, encoding="ascii") as file:
            return [json.loads(line) for line in file]

    def style(self, kind: str, name: str) -> str:
        return windows_path(os.path.join(self.install, "styles", kind, name))

    def fonts(self) -> str:
        return windows_path(os.path.join(self.install, "styles", "fonts"))

    def write_settings(self, entries: dict) -> None:
        """config.xml recording {document: pdf style}."""
        root = ElementTree.Element("quorel")
        for document, style in entries.items():
            entry = ElementTree.SubElement(root, "file-config")
            ElementTree.SubElement(entry, "filename").text = document
            ElementTree.SubElement(entry, "var", name="pdf.style", value=style)
        ElementTree.ElementTree(root).write(os.path.join(self.install, "config.xml"), encoding="utf-8",
                                            xml_declaration=True)

    def test_every_style_converts_with_the_real_rst2pdf_and_the_packaged_fonts_alone(self):
        """The arguments quorel.exe passes, given to Debian's rst2pdf with the
        package's folder as it is and no system font to be found: what
        rst2pdf on Windows meets, where none of the styles' fonts is
        installed. Without the font path the same run must fail, or the
        check would prove nothing."""
        rst = windows_path(self.document("docs", "notes.rst"))
        shutil.copy(os.path.join(self.install, "samples", "sample.rst"), os.path.join(self.scratch, "docs", "notes.rst"))
        # Hides every system font from ReportLab, and from fontconfig should anything ask it.
        hidden = os.path.join(self.scratch, "no-system-fonts")
        os.mkdir(hidden)
        with open(os.path.join(hidden, "reportlab_settings.py"), "w", encoding="ascii") as settings:
            settings.write("TTFSearchPath = []\nT1SearchPath = []\nCMapSearchPath = []\n")
        with open(os.path.join(hidden, "fonts.conf"), "w", encoding="ascii") as config:
            config.write('<?xml version="1.0"?>\n<fontconfig></fontconfig>\n')
        env = dict(os.environ, PYTHONPATH=hidden, FONTCONFIG_FILE=os.path.join(hidden, "fonts.conf"),
                   HOME=hidden)
        styles = sorted(n for n in os.listdir(os.path.join(self.install, "styles", "pdf")) if n.endswith(".json"))
        self.assertGreaterEqual(len(styles), 4)
        for style in styles:
            for label, keep_font_path in (("as quorel.exe passes them", True), ("without the font path", False)):
                with self.subTest(style=style, arguments=label):
                    os.path.exists(self.record) and os.remove(self.record)
                    self.write_settings({rst: style})
                    run = self.run_quorel("--pdf", rst)
                    self.assertEqual(run.status, 0, run.stderr)
                    [arguments] = self.recorded()
                    self.assertEqual(arguments[arguments.index("-s") + 1], self.style("pdf", style))
                    unix = [a[2:].replace("\\", "/") if a.startswith("Z:\\") else a for a in arguments[1:]]
                    if not keep_font_path:
                        del unix[unix.index("--font-path"):unix.index("--font-path") + 2]
                    pdf = os.path.join(self.scratch, "docs", "notes.rst.pdf")
                    os.path.exists(pdf) and os.remove(pdf)
                    # An empty current folder: rst2pdf also looks there.
                    converted = subprocess.run(["/usr/bin/rst2pdf", *unix], capture_output=True, text=True,
                                               timeout=300, env=env, cwd=hidden)
                    if keep_font_path:
                        self.assertEqual(converted.returncode, 0, converted.stderr)
                        self.assertNotIn("Error processing font", converted.stderr)
                        fonts = subprocess.run(["pdffonts", pdf], capture_output=True, text=True, timeout=60,
                                               check=True).stdout
                        self.assertNotIn("Helvetica", fonts)
                        self.assertIn("TrueType", fonts)
                    else:
                        self.assertNotEqual(converted.returncode, 0)
                        self.assertIn("Error processing font", converted.stderr)

    def test_both_conversions_hand_every_path_over_exactly(self):
        cases = [
            ("plain", ("notes.rst",)),
            ("spaces", ("my documents", "first draft.rst")),
            ("beyond ASCII", ("Müller café", "日本語のノート.rst")),
            ("beyond the BMP", ("emoji 😀", "ok 𝄞.rst")),
            ("shell characters", ("100% & more (1)", "a^b;c,d=e.rst")),
        ]
        for label, parts in cases:
            with self.subTest(label):
                os.path.exists(self.record) and os.remove(self.record)
                rst = windows_path(self.document(*parts))
                run = self.run_quorel("--pdf", "--html", rst)
                self.assertEqual(run.status, 0, run.stderr)
                self.assertEqual(self.recorded(), [
                    ["rst2pdf.exe", "--font-path", self.fonts(), "-o", rst + ".pdf", "-s",
                     self.style("pdf", "default.json"), rst],
                    ["rst2html.exe", "--traceback", "-i", "utf-8", "-o", "utf-8", "--stylesheet",
                     self.style("html", "html4css1.css"), "--template", self.style("html", "template.txt"), rst,
                     rst + ".html"],
                ])
                unix = os.path.join(self.scratch, *parts)
                self.assertTrue(os.path.exists(unix + ".pdf"))
                self.assertTrue(os.path.exists(unix + ".html"))

    def test_a_failing_converter_is_told_with_its_status_and_messages(self):
        rst = windows_path(self.document("report.rst"))
        run = self.run_quorel("--pdf", rst, status=3, converter_says="Error: no such style", answer=["Conversion failed"])
        self.assertEqual(run.status, 1)
        self.assertIn("Error: no such style\n", run.stderr)
        self.assertIn(f"quorel: Conversion failed: rst2pdf exited with status 3 while converting {rst} to {rst}.pdf.",
                      run.stderr)
        self.assertEqual(run.boxes, ["Conversion failed"])
        self.assertFalse(os.path.exists(os.path.join(self.scratch, "report.rst.pdf")))

    def test_a_missing_converter_is_told_in_a_box(self):
        rst = windows_path(self.document("report.rst"))
        # Relative entries of PATH are never searched: the stand-ins there
        # do not count.
        for label, path in [("empty folder", windows_path(self.scratch)), ("relative entry", "bin")]:
            with self.subTest(label):
                run = self.run_quorel("--pdf", rst, path=path, answer=["Failed to execute command"])
                self.assertEqual(run.status, 1)
                self.assertEqual(run.boxes, ["Failed to execute command"])
                self.assertIn("quorel: Failed to execute command: CreateProcess failed.\n"
                              f"quorel: Failed to execute command: Cmdline: rst2pdf --font-path \"{self.fonts()}\" "
                              f"-o \"{rst}.pdf\" -s "
                              f"\"{self.style('pdf', 'default.json')}\" \"{rst}\"\n"
                              "quorel: Failed to execute command: No such file or directory\n", run.stderr)
                self.assertEqual(self.recorded(), [])

    def test_a_converter_ends_with_quorel(self):
        rst = windows_path(self.document("long.rst"))
        env = dict(os.environ, WINEPATH=windows_path(self.bin), QUOREL_STAND_IN_RECORD=windows_path(self.record),
                   QUOREL_STAND_IN_SLEEP_MS="6000", QUOREL_WINE_TIMEOUT=str(TIMEOUT))
        child = subprocess.Popen([WINE_RUN, os.path.join(self.install, "quorel.exe"), "--pdf", rst],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env, cwd=self.scratch)
        try:
            deadline = time.monotonic() + 60
            while not self.recorded() and time.monotonic() < deadline:
                time.sleep(0.2)
            self.assertTrue(self.recorded(), "the converter did not start")
            # As Task Manager's End task does: quorel.exe alone, at once.
            subprocess.run([WINE_RUN, "taskkill", "/F", "/IM", "quorel.exe"], capture_output=True, timeout=60,
                           env=dict(os.environ, QUOREL_WINE_TIMEOUT="30"))
            child.wait(timeout=30)
        finally:
            if child.poll() is None:
                child.kill()
                child.wait()
        # Had it lived on, the converter would have written its file by now.
        time.sleep(9)
        self.assertFalse(os.path.exists(os.path.join(self.scratch, "long.rst.pdf")))

    def test_watch_converts_after_each_save_and_ctrl_c_ends_it_with_its_converter(self):
        """quorel --watch from a terminal: a line for each conversion, one more
        after each save (written in place, or renamed over as editors save);
        Ctrl+C, which the terminal gives every program of its foreground
        group, ends it and a converter still running then, one that ignores
        Ctrl+C itself included. Had that converter lived on, it would write
        its PDF once let go."""
        document = self.document("docs", "watched.rst")
        rst = windows_path(document)
        pdf = document + ".pdf"
        hold = os.path.join(self.scratch, "hold")
        env = dict(os.environ, WINEPATH=windows_path(self.install) + ";" + windows_path(self.bin),
                   QUOREL_STAND_IN_RECORD=windows_path(self.record), QUOREL_STAND_IN_HOLD_ON="1",
                   QUOREL_STAND_IN_WAIT_WHILE=windows_path(hold), QUOREL_WINE_TIMEOUT=str(TIMEOUT))
        child = subprocess.Popen([WINE_RUN, os.path.join(self.install, "quorel.com"), "--watch", "--pdf", rst],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env, cwd=self.scratch,
                                 start_new_session=True)
        self.addCleanup(lambda: os.path.exists(hold) and os.remove(hold))
        try:
            lines = LineReader(child)
            converted = re.compile(r"^quorel: Converted (.+) to (.+) \(\d+\.\d s\)$")
            saves = [("started", None), ("written in place", False), ("renamed over", True)]
            for label, by_rename in saves:
                with self.subTest(save=label):
                    if by_rename is not None:
                        save(document, f"{label}\n=====\n", by_rename)
                    match = converted.match(lines.next(60))
                    self.assertIsNotNone(match)
                    self.assertEqual(match.groups(), (rst, rst + ".pdf"))
            self.assertEqual(len(self.recorded()), 3)

            # A save whose conversion is still running at Ctrl+C.
            open(hold, "w").close()
            os.remove(pdf)
            save(document, "Held\n====\n", False)
            deadline = time.monotonic() + 60
            while len(self.recorded()) < 4:
                self.assertLess(time.monotonic(), deadline, "the fourth conversion starts")
                time.sleep(0.2)
            asked = time.monotonic()
            terminal_ctrl_c(child)
            status = child.wait(timeout=30)
            took = time.monotonic() - asked
        finally:
            if child.poll() is None:
                os.killpg(child.pid, signal.SIGKILL)
                child.wait()
            child.stderr.close()
        # Windows' status for Ctrl+C, 0xC000013A, of which a Unix parent sees the low byte.
        self.assertEqual(status, 0xC000013A & 0xFF)
        # The converter was given its grace time, not waited for.
        self.assertLess(took, 15)
        os.remove(hold)
        time.sleep(3)
        self.assertFalse(os.path.exists(pdf), "the held converter lived on")

    def test_terminals_and_scripts_wait_for_quorel_and_get_its_status(self):
        """Typed as "quorel" in cmd.exe or a batch file, quorel.com runs:
        its status is the conversion's, its messages come before the next line."""
        good = windows_path(self.document("good.rst"))
        script = os.path.join(self.scratch, "convert.bat")
        path = windows_path(self.install) + ";" + windows_path(self.bin)
        cases = [
            ("converted", ["--pdf", good], 0, 0, "", []),
            ("converter failed", ["--pdf", good], 3, 1, "rst2pdf exited with status 3", ["Conversion failed"]),
            ("command-line error", ["--bogus", good], 0, 255, "Unknown long option 'bogus'", []),
        ]
        for label, arguments, converter_status, status, says, boxes in cases:
            with self.subTest(label):
                with open(script, "w", encoding="ascii", newline="\r\n") as batch:
                    batch.write("@quorel " + " ".join(f'"{a}"' for a in arguments) + "\n")
                    batch.write("@echo status=%errorlevel%\n")
                run = self.run_quorel("/d", "/c", windows_path(script), program=["cmd"], path=path,
                                      status=converter_status, answer=boxes)
                output = run.stderr + run.stdout
                self.assertEqual(run.status, status, output)
                self.assertIn(f"status={status}\n", run.stdout)
                self.assertEqual(run.boxes, boxes)
                if says:
                    self.assertIn(says, run.stderr)
                # The terminal's own "quorel", straight from cmd.exe, runs the
                # console companion too.
                direct = self.run_quorel("/d", "/c", "quorel", *arguments, program=["cmd"], path=path,
                                         status=converter_status, answer=boxes)
                self.assertEqual(direct.status, status, direct.stderr)

    def test_help_tells_what_windows_offers(self):
        run = self.run_quorel("--help")
        self.assertEqual(run.status, 0, run.stderr)
        self.assertIn("--watch  \tConvert again after each save of the document, until interrupted\n", run.stdout)
        self.assertNotIn("not on Windows yet: refused", run.stdout)
        self.assertIn("255     a command-line error", run.stdout)
        self.assertIn("  Ctrl+C  0xC000013A: ended by Ctrl+C", run.stdout)
        self.assertNotIn("SIGTERM", run.stdout)

    def test_command_line_errors_go_to_stderr(self):
        run = self.run_quorel("--bogus", "x.rst", answer=["Command-line error"])
        self.assertEqual(run.status, 255)
        self.assertIn("Unknown long option 'bogus'", run.stderr)
        self.assertIn("Usage: quorel", run.stderr)
        # Said where it is seen: no box as well.
        self.assertEqual(run.boxes, [])

    def test_command_line_errors_without_a_console_are_said_in_a_box(self):
        """Started as Explorer or the Start menu starts it, with no console
        and no standard handles, quorel.exe has no stderr anybody sees: a
        command-line error is said in a box, answered here as a person
        would, with a click on OK."""
        starter = os.environ["QUOREL_START_WITHOUT_CONSOLE"]
        exe = windows_path(os.path.join(self.install, "quorel.exe"))
        rst = windows_path(self.document("report.rst"))
        for label, arguments in (("unknown switch", ["--bogus", rst]), ("no format to watch", ["--watch", rst])):
            with self.subTest(label):
                run = self.run_quorel(*arguments, program=[starter, exe], answer=["Command-line error"])
                self.assertEqual(run.status, 255, run.stderr)
                self.assertEqual(run.boxes, ["Command-line error"])
                self.assertEqual(self.recorded(), [])

    def test_a_style_path_with_a_comma_reaches_the_converters_whole(self):
        """Both converters split their style value at commas: from an
        installation folder with a comma, or for a style named with one,
        each gets a comma-free copy of the style file, which is gone
        once the conversion has ended."""
        rst = windows_path(self.document("docs", "report.rst"))
        kept = os.path.join(self.scratch, "styles-seen")
        temp = os.path.join(os.environ["WINEPREFIX"], "drive_c", "users")
        cases = [
            ("plain folder", "Quorel", "compact.json", "dark.css", False),
            ("folder with a comma", os.path.join("Smith, Jones", "Quorel"), "compact.json", "dark.css", True),
            ("style names with a comma", "Quorel", "wide,tall.json", "a,b.css", True),
        ]
        for label, folder, pdf_style, html_style, copied in cases:
            with self.subTest(label):
                install = os.path.join(self.scratch, folder)
                if install != self.install:
                    shutil.copytree(self.install, install)
                for kind, style, like in (("pdf", pdf_style, "compact.json"), ("html", html_style, "dark.css")):
                    if style != like:
                        shutil.copy(os.path.join(install, "styles", kind, like), os.path.join(install, "styles", kind,
                                                                                              style))
                root = ElementTree.Element("quorel")
                entry = ElementTree.SubElement(root, "file-config")
                ElementTree.SubElement(entry, "filename").text = rst
                ElementTree.SubElement(entry, "var", name="html.style", value=html_style)
                ElementTree.SubElement(entry, "var", name="pdf.style", value=pdf_style)
                ElementTree.ElementTree(root).write(os.path.join(install, "config.xml"), encoding="utf-8",
                                                    xml_declaration=True)
                os.path.exists(self.record) and os.remove(self.record)
                shutil.rmtree(kept, ignore_errors=True)
                os.mkdir(kept)
                run = self.run_quorel("--pdf", "--html", rst, program=[os.path.join(install, "quorel.exe")],
                                      QUOREL_STAND_IN_STYLES=windows_path(kept))
                self.assertEqual(run.status, 0, run.stderr)
                self.assertNotIn("comma", run.stderr)
                pdf, html = self.recorded()
                for arguments, option, kind, style in ((pdf, "-s", "pdf", pdf_style),
                                                       (html, "--stylesheet", "html", html_style)):
                    given = arguments[arguments.index(option) + 1]
                    original = os.path.join(install, "styles", kind, style)
                    if copied:
                        self.assertNotIn(",", given)
                        self.assertTrue(given.endswith("\\" + style.replace(",", "_")), given)
                    else:
                        self.assertEqual(given, windows_path(original))
                    with open(original, "rb") as file, open(os.path.join(kept, arguments[0]), "rb") as seen:
                        self.assertEqual(seen.read(), file.read())
                left = [os.path.join(top, name) for top, folders, _ in os.walk(temp) for name in folders
                        if name.startswith("quorel-style")]
                self.assertEqual(left, [])

    def wait_for_window(self, caption: str, child) -> str:
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and child.poll() is None:
            found = windows_named(caption)
            if found:
                time.sleep(1)
                return found[0]
            time.sleep(0.5)
        self.fail(f"no window \"{caption}\" appeared")

    def test_started_without_a_document_it_asks_for_one(self):
        """As the Start menu starts it: the system's file dialog, then the
        options window for the document chosen (saved here by its mnemonic,
        Alt+S); cancelled, it ends with 0 and writes nothing."""
        rst = windows_path(self.document("chosen.rst"))
        for label, command_line, choose in (("chosen", ["--config"], True), ("nothing at all", [], True),
                                            ("cancelled", ["--config"], False)):
            with self.subTest(label):
                config = os.path.join(self.install, "config.xml")
                os.path.exists(config) and os.remove(config)
                env = dict(os.environ, QUOREL_WINE_TIMEOUT=str(TIMEOUT))
                child = subprocess.Popen([WINE_RUN, os.path.join(self.install, "quorel.exe"), *command_line],
                                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env,
                                         cwd=self.scratch)
                try:
                    dialog = self.wait_for_window("Choose a document for Quorel", child)
                    screenshot(f"choose-document-{label.replace(' ', '-')}.png")
                    if choose:
                        focus(dialog)
                        xdotool("type", "--delay", "20", rst)
                        xdotool("key", "Return")
                        window = self.wait_for_window("Quorel", child)
                        screenshot(f"window-for-chosen-{label.replace(' ', '-')}.png")
                        focus(window)
                        xdotool("key", "alt+s")
                    else:
                        focus(dialog)
                        xdotool("key", "Escape")
                    _, errors = child.communicate(timeout=60)
                finally:
                    if child.poll() is None:
                        child.kill()
                        child.wait()
                self.assertEqual(child.returncode, 0, errors)
                if choose:
                    entries = ElementTree.parse(config).getroot().findall("file-config")
                    self.assertEqual([entry.findtext("filename") for entry in entries], [rst])
                else:
                    self.assertFalse(os.path.exists(config))

    def register_file_type(self, extension: str, type_name: str, program: str) -> None:
        """Makes `program` the one Windows opens `extension` files with, for
        this test. Where wine looks for file types: its HKCR is the machine's
        classes alone (Windows would also read the user's,
        HKCU\\Software\\Classes)."""
        classes = "HKCR"
        registry = [("add", f"{classes}\\{extension}", "/ve", "/d", type_name, "/f"),
                    ("add", f"{classes}\\{type_name}\\shell\\open\\command", "/ve", "/d",
                     f'"{windows_path(program)}" "%1"', "/f")]
        for entry in registry:
            self.addCleanup(self.run_quorel, "delete", entry[1], "/f", program=["reg"])
            self.assertEqual(self.run_quorel(*entry, program=["reg"]).status, 0)

    def open_complaints(self, document: str, label: str, editor: str = None) -> list:
        """Opens the options window on `document`, which its converter (the
        stand-in, printing docutils' lines) finds two faults in; once the
        list shows them, opens the second (line 7) by a click and Enter, the
        first (line 2) by a double-click, as a person would. Returns what was started for
        each, besides the converters. `editor` is VISUAL's value; without
        one, neither VISUAL nor EDITOR is set."""
        rst = windows_path(document)
        complaints = (f"{rst}:2: (WARNING/2) Title underline too short.\n"
                      f'{rst}:7: (ERROR/3) Unknown target name: "nowhere".')
        env = {name: value for name, value in os.environ.items() if name not in ("VISUAL", "EDITOR")}
        env.update(WINEPATH=windows_path(self.bin), QUOREL_STAND_IN_RECORD=windows_path(self.record),
                   QUOREL_STAND_IN_STDERR=complaints, QUOREL_WINE_TIMEOUT=str(TIMEOUT))
        if editor is not None:
            env["VISUAL"] = editor
        child = subprocess.Popen([WINE_RUN, os.path.join(self.install, "quorel.exe"), "--config", rst],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env, cwd=self.scratch)

        def started() -> list:
            return [run for run in self.recorded() if not run[0].startswith("rst2")]

        def wait_for_start(count: int) -> None:
            deadline = time.monotonic() + 30
            while len(started()) < count and time.monotonic() < deadline:
                time.sleep(0.3)

        try:
            window = self.wait_for_window("Quorel", child)
            deadline = time.monotonic() + 60
            while not [run for run in self.recorded() if run[0] == "rst2pdf.exe"]:
                self.assertLess(time.monotonic(), deadline, "the PDF page is converted")
                time.sleep(0.3)
            time.sleep(2)
            geometry = dict(line.split("=") for line in xdotool("getwindowgeometry", "--shell", window).splitlines())
            left, top, width, height = (int(geometry[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
            self.shot(f"complaints-{label}.png")
            # The list's rows, above the page's foot and the buttons.
            first, second = top + height - ROW_ONE_FROM_FOOT, top + height - ROW_ONE_FROM_FOOT + ROW_HEIGHT
            x = left + width // 2
            focus(window)
            xdotool("mousemove", str(x), str(second), "click", "1")
            time.sleep(0.5)
            xdotool("key", "Return")
            wait_for_start(1)
            self.shot(f"complaints-{label}-enter.png")
            # The row above: the list's tooltip shows below the pointer.
            xdotool("mousemove", str(x), str(first), "click", "--repeat", "2", "--delay", "80", "1")
            wait_for_start(2)
            self.shot(f"complaints-{label}-double-click.png")
            focus(window)
            xdotool("key", "Escape")
            _, errors = child.communicate(timeout=60)
        finally:
            if child.poll() is None:
                child.kill()
                child.wait()
        self.assertEqual(child.returncode, 0, errors)
        return started()

    def test_a_complaint_opens_the_document_at_its_line_in_the_users_editor(self):
        """VISUAL names an editor Quorel knows, as Windows users write it: a
        full path in quotes, another case, options of its own. A recording
        stand-in under the editor's name gets the document and the line in
        the editor's own form."""
        document = self.document("docs", "notes.rst")
        rst = windows_path(document)
        folder = os.path.join(self.scratch, "Program Files", "Notepad++")
        os.makedirs(folder)
        notepad = os.path.join(folder, "Notepad++.exe")
        shutil.copy(STAND_IN, notepad)
        code = os.path.join(self.scratch, "Programs", "Code.exe")
        os.makedirs(os.path.dirname(code))
        shutil.copy(STAND_IN, code)
        cases = [("notepad", f'"{windows_path(notepad)}" -multiInst',
                  [["Notepad++.exe", "-multiInst", "-n7", rst], ["Notepad++.exe", "-multiInst", "-n2", rst]]),
                 ("code", f"{windows_path(code)} --reuse-window",
                  [["Code.exe", "--reuse-window", "-g", rst + ":7"], ["Code.exe", "--reuse-window", "-g", rst + ":2"]])]
        for label, editor, expected in cases:
            with self.subTest(label):
                os.path.exists(self.record) and os.remove(self.record)
                self.assertEqual(self.open_complaints(document, label, editor), expected)

    def test_without_an_editor_a_complaint_opens_the_document_with_its_types_program(self):
        """No VISUAL or EDITOR (or one Quorel does not know, or a terminal
        one): the program Windows opens .rst files with gets the document.
        With none registered, nothing is started (the page's status line
        says why: seen in the screenshot)."""
        document = self.document("docs", "notes.rst")
        rst = windows_path(document)
        os.path.exists(self.record) and os.remove(self.record)
        self.assertEqual(self.open_complaints(document, "no-program"), [])
        viewer = os.path.join(self.bin, "viewer.exe")
        shutil.copy(STAND_IN, viewer)
        self.register_file_type(".rst", "QuorelTestDocument", viewer)
        for label, editor in (("no-editor", None), ("terminal-editor", "vim.exe")):
            with self.subTest(label):
                os.path.exists(self.record) and os.remove(self.record)
                self.assertEqual(self.open_complaints(document, label, editor),
                                 [["viewer.exe", rst], ["viewer.exe", rst]])

    def test_the_html_page_opens_the_converted_page_in_the_browser(self):
        """No web view runs here (wine has no engine to test one with), so the
        HTML page says so; the page is converted into the window's private
        folder as on Linux, and the page's button, the user's own action,
        opens it with the desktop's browser: a recording stand-in, set as
        the program Windows opens .html files with. The page it opens (a
        page made by Debian's rst2html, copied by the stand-in converter)
        lies in the private folder too, and what the document names by
        relative paths resolves in the document's folder: its picture and
        its link, while its links within itself stay in the page."""
        rst = windows_path(self.document("docs", "page.rst"))
        pictures = os.path.join(self.scratch, "docs", "pictures")
        os.makedirs(pictures)
        with open(os.path.join(pictures, "a.png"), "wb") as picture:
            picture.write(b"\x89PNG\r\n\x1a\n")
        self.document("docs", "other.rst")
        made = make_html(self.scratch, "Page\n====\n\n.. contents::\n\nPictures\n--------\n\n"
                                       ".. image:: pictures/a.png\n\nSee `the other <other.rst>`_ and `pictures`_.\n")
        in_docs = sorted(os.listdir(os.path.join(self.scratch, "docs")))
        browser = os.path.join(self.bin, "browser.exe")
        shutil.copy(STAND_IN, browser)
        self.register_file_type(".html", "QuorelTestPage", browser)
        env = dict(os.environ, WINEPATH=windows_path(self.bin), QUOREL_STAND_IN_RECORD=windows_path(self.record),
                   QUOREL_STAND_IN_COPY=windows_path(made), QUOREL_WINE_TIMEOUT=str(TIMEOUT))
        child = subprocess.Popen([WINE_RUN, os.path.join(self.install, "quorel.exe"), "--config", rst],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env, cwd=self.scratch)
        try:
            window = self.wait_for_window("Quorel", child)
            focus(window)
            xdotool("key", "ctrl+Tab")  # to the HTML page
            deadline = time.monotonic() + 60
            while not [run for run in self.recorded() if run[0] == "rst2html.exe"]:
                self.assertLess(time.monotonic(), deadline, "the HTML page is converted")
                time.sleep(0.3)
            time.sleep(2)
            screenshot("html-page.png")
            [converted] = [run for run in self.recorded() if run[0] == "rst2html.exe"]
            page = converted[-1]
            self.assertNotIn("docs", page, "converted into the private folder, not beside the document")
            xdotool("key", "alt+o")
            deadline = time.monotonic() + 60
            while not [run for run in self.recorded() if run[0] == "browser.exe"] and time.monotonic() < deadline:
                time.sleep(0.3)
            screenshot("html-page-opened.png")
            [opened] = [run for run in self.recorded() if run[0] == "browser.exe"]
            self.assertEqual(opened[0:1], ["browser.exe"])
            given = opened[1]
            self.assertEqual(ntpath.dirname(given), ntpath.dirname(page), "in the private folder too")
            self.assertNotEqual(given, page)
            self.check_browser_page(given)
            focus(window)
            xdotool("key", "Escape")
            _, errors = child.communicate(timeout=60)
        finally:
            if child.poll() is None:
                child.kill()
                child.wait()
        self.assertEqual(child.returncode, 0, errors)
        self.assertEqual(sorted(os.listdir(os.path.join(self.scratch, "docs"))), in_docs, "nothing beside the document")

    def check_browser_page(self, given: str) -> None:
        """The page the browser was given, read as a browser resolves it."""
        drive_c = os.path.join(os.environ["WINEPREFIX"], "drive_c")
        page_url = "file:///" + given.replace("\\", "/")
        with open(unix_path(page_url, drive_c), encoding="utf-8") as file:
            links = PageLinks()
            links.feed(file.read())
        [base] = links.bases
        docs = os.path.join(self.scratch, "docs")
        self.assertEqual(unix_path(base, drive_c), docs + "/")
        self.assertEqual([unix_path(urllib.parse.urljoin(base, src), drive_c) for src in links.pictures],
                         [os.path.join(docs, "pictures", "a.png")])
        self.assertIn(os.path.join(docs, "other.rst"),
                      [unix_path(urllib.parse.urljoin(base, href), drive_c) for href in links.links])
        # A place within the page: the same file, then the place, which the page holds.
        places = [urllib.parse.urldefrag(urllib.parse.urljoin(base, href)) for href in links.links
                  if urllib.parse.urldefrag(href).fragment]
        self.assertGreaterEqual(len(places), 2)
        for url, fragment in places:
            self.assertEqual(unix_path(url, drive_c), unix_path(page_url, drive_c))
            self.assertIn(fragment, links.places)

    def test_the_window_saves_the_style_chosen_by_pointer(self):
        rst = windows_path(self.document("my notes", "chapter é.rst"))
        env = dict(os.environ, QUOREL_WINE_TIMEOUT=str(TIMEOUT))
        child = subprocess.Popen([WINE_RUN, os.path.join(self.install, "quorel.exe"), "--config", rst],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env, cwd=self.scratch)
        try:
            deadline = time.monotonic() + 60
            found = []
            while not found and time.monotonic() < deadline and child.poll() is None:
                time.sleep(0.5)
                found = windows_named("Quorel")
            self.assertTrue(found, "the options window did not appear")
            window = found[0]
            time.sleep(1)
            screenshot("window-shown.png")
            geometry = dict(line.split("=") for line in xdotool("getwindowgeometry", "--shell", window).splitlines())
            left, top, width, height = (int(geometry[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
            # The PDF page's style list: its arrow, then the third style.
            xdotool("mousemove", str(left + width - 39), str(top + 56), "click", "1")
            time.sleep(1)
            screenshot("window-list-open.png")
            xdotool("mousemove", str(left + 100), str(top + 100), "click", "1")
            time.sleep(1)
            screenshot("window-style-chosen.png")
            xdotool("mousemove", str(left + width - 51), str(top + height - 24), "click", "1")
            _, errors = child.communicate(timeout=60)
        finally:
            if child.poll() is None:
                child.kill()
                child.wait()
        self.assertEqual(child.returncode, 0, errors)
        entries = ElementTree.parse(os.path.join(self.install, "config.xml")).getroot().findall("file-config")
        self.assertEqual([entry.findtext("filename") for entry in entries], [rst])
        variables = {var.get("name"): var.get("value") for var in entries[0].findall("var")}
        self.assertEqual(variables, {"pdf.style": "compact.json", "html.style": "html4css1.css"})

    def shot(self, name: str) -> str:
        """A screenshot kept in the test's folder, and in QUOREL_SCREENSHOT_DIR."""
        path = os.path.join(self.scratch, name)
        subprocess.run(["import", "-window", "root", path], check=True, timeout=30)
        screenshot(name)
        return path

    def wait_for_picture(self, box: tuple, name: str, child, unlike: str = None) -> str:
        """Waits until `box` shows a drawn page (unlike the screenshot `unlike`)."""
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and child.poll() is None:
            picture = self.shot(name)
            if white_pixels(picture, box) > 20000 and (unlike is None or pixels_differing(picture, unlike, box) > 2000):
                return picture
            time.sleep(1)
        self.fail(f"no new page was drawn for {name}")

    def test_the_window_previews_every_page_of_the_pdf_and_follows_saves(self):
        """The PDF page shows a real three-page PDF (the stand-in copies one
        made by Debian's rst2pdf); a click gives the pages the keys, which
        page through it and zoom it, as the wheel does; the notebook keeps its
        page. A save shows the new PDF."""
        three = make_pdf(self.scratch, "three", [("First page", "This is page one of three."),
                                                 ("Second page", "This is page two."),
                                                 ("Third page", "This is page three.")])
        saved = make_pdf(self.scratch, "saved", [("Saved anew", "The document was saved: " + "new words. " * 40),
                                                 ("Its second page", "Two pages now.")])
        current = os.path.join(self.scratch, "current.pdf")
        shutil.copy(three, current)
        document = self.document("notes.rst")
        env = dict(os.environ, WINEPATH=windows_path(self.bin), QUOREL_STAND_IN_COPY=windows_path(current),
                   QUOREL_STAND_IN_RECORD=windows_path(self.record), QUOREL_WINE_TIMEOUT=str(TIMEOUT * 2))
        child = subprocess.Popen([WINE_RUN, os.path.join(self.install, "quorel.exe"), "--config",
                                  windows_path(document)], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                 env=env, cwd=self.scratch)
        try:
            window = self.wait_for_window("Quorel", child)
            geometry = dict(line.split("=") for line in xdotool("getwindowgeometry", "--shell", window).splitlines())
            left, top, width, height = (int(geometry[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
            # The preview, below the style list and above the page line and the buttons.
            box = (left + 30, top + 110, width - 60, height - 220)
            first = self.wait_for_picture(box, "pdf-preview-page-1-of-3.png", child)
            focus(window)
            xdotool("mousemove", str(left + width // 2), str(top + height // 2))
            time.sleep(0.5)
            xdotool("click", "1")
            time.sleep(1)
            clicked = self.shot("pdf-preview-clicked.png")
            shown = controls("Quorel")
            [pages] = [control for control in shown if "focus" in control[2:]]
            self.assertIn("vscroll", pages, f"the click gave the pages the keys: {shown}")
            self.assertNotIn("hscroll", pages, "fitting the width")
            self.assertEqual(self.page_line(), "Page 1 of 3")

            # The keys as a user presses them. Ctrl+plus zooms: wider than the
            # view, and, twice, pages taller than it, so that Page Down, a
            # view's height at a time, shows the second page before the last.
            picture = clicked
            for press in (1, 2):
                xdotool("key", "ctrl+plus")
                time.sleep(1)
                zoomed = self.shot(f"pdf-preview-ctrl-plus-{press}.png")
                self.assertGreater(pixels_differing(picture, zoomed, box), 2000, "Ctrl+plus zoomed nothing")
                picture = zoomed
            [pages] = [control for control in controls("Quorel") if "focus" in control[2:]]
            self.assertIn("hscroll", pages, "zoomed wider than the view")
            self.assertEqual(self.page_line(), "Page 1 of 3")
            for key, line in (("Next", "Page 2 of 3"), ("End", "Page 3 of 3"), ("Prior", "Page 2 of 3"),
                              ("Home", "Page 1 of 3")):
                xdotool("key", key)
                self.wait_for_page_line(line, key)
                self.shot(f"pdf-preview-zoomed-{key}.png")
            xdotool("key", "ctrl+0")
            time.sleep(1)
            [pages] = [control for control in controls("Quorel") if "focus" in control[2:]]
            self.assertNotIn("hscroll", pages, "Ctrl+0 fits the width again")
            self.assertLess(pixels_differing(clicked, self.shot("pdf-preview-ctrl-0.png"), box), 500)
            xdotool("key", "End")
            self.wait_for_page_line("Page 3 of 3", "End")
            xdotool("key", "Home")
            self.wait_for_page_line("Page 1 of 3", "Home")
            [tabs] = [control for control in controls("Quorel") if "SysTab" in control[0]]
            self.assertIn("tab=0", tabs, "the keys stayed with the pages")
            # Tab still moves the focus on, and Shift+Tab back.
            for key, on_pages in (("Tab", False), ("shift+Tab", True)):
                xdotool("key", key)
                time.sleep(1)
                [focused] = [control for control in controls("Quorel") if "focus" in control[2:]]
                self.assertEqual("vscroll" in focused, on_pages, f"{key}: {focused}")
            # The wheel over the pages scrolls them; with Ctrl it zooms.
            steps = [("down", ["click", "--repeat", "4", "--delay", "200", "5"], "pdf-preview-scrolled.png"),
                     ("up", ["click", "--repeat", "12", "--delay", "100", "4"], "pdf-preview-back-at-top.png"),
                     ("zoom", ["keydown", "ctrl", "click", "4", "keyup", "ctrl"], "pdf-preview-zoomed.png")]
            pictures = {}
            for label, command, name in steps:
                xdotool(*command)
                time.sleep(2)
                pictures[label] = self.shot(name)
            self.assertGreater(pixels_differing(first, pictures["down"], box), 2000, "the wheel scrolled nothing")
            self.assertLess(pixels_differing(clicked, pictures["up"], box), 500, "the wheel did not scroll back")
            self.assertGreater(pixels_differing(pictures["up"], pictures["zoom"], box), 2000,
                               "Ctrl with the wheel zoomed nothing")
            conversions = len(self.recorded())

            # Saved in an editor: the converter runs again, and its new PDF shows.
            shutil.copy(saved, current)
            with open(document, "a", encoding="utf-8") as file:
                file.write("\nMore text.\n")
            self.wait_for_picture(box, "pdf-preview-after-save.png", child, unlike=pictures["zoom"])
            self.assertEqual(len(self.recorded()), conversions + 1)
            focus(window)
            xdotool("key", "Escape")
            _, errors = child.communicate(timeout=60)
        finally:
            if child.poll() is None:
                child.kill()
                child.wait()
        self.assertEqual(child.returncode, 0, errors)

    def page_line(self) -> str:
        """The line below the pages: "Page N of M"."""
        lines = [control[1] for control in controls("Quorel") if control[1].startswith("Page ")]
        return lines[0] if lines else ""

    def wait_for_page_line(self, line: str, key: str) -> None:
        deadline = time.monotonic() + 20
        while self.page_line() != line:
            self.assertLess(time.monotonic(), deadline, f"{key} did not show {line}")
            time.sleep(0.3)

    def test_the_previews_converter_ends_with_the_window(self):
        """Killed outright (Task Manager's End task), the window takes its
        preview's converter with it: the converter's job closes with it."""
        document = self.document("slow.rst")
        env = dict(os.environ, WINEPATH=windows_path(self.bin), QUOREL_STAND_IN_RECORD=windows_path(self.record),
                   QUOREL_STAND_IN_SLEEP_MS="8000", QUOREL_WINE_TIMEOUT=str(TIMEOUT))
        child = subprocess.Popen([WINE_RUN, os.path.join(self.install, "quorel.exe"), "--config",
                                  windows_path(document)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                 env=env, cwd=self.scratch)
        try:
            deadline = time.monotonic() + 60
            while not self.recorded() and time.monotonic() < deadline:
                time.sleep(0.2)
            self.assertTrue(self.recorded(), "the preview's converter did not start")
            screenshot("pdf-preview-converting.png")
            subprocess.run([WINE_RUN, "taskkill", "/F", "/IM", "quorel.exe"], capture_output=True, timeout=60,
                           env=dict(os.environ, QUOREL_WINE_TIMEOUT="30"))
            child.wait(timeout=30)
        finally:
            if child.poll() is None:
                child.kill()
                child.wait()
        arguments = self.recorded()[0]
        output = arguments[arguments.index("-o") + 1]
        self.assertRegex(output, r"^C:\\.*\\quorel-preview-\d+-\w+\\")
        drive_c = os.path.join(os.environ["WINEPREFIX"], "drive_c")
        unix_output = os.path.join(drive_c, *output[3:].split("\\"))
        # Had it lived on, the converter would have written its file by now.
        time.sleep(10)
        self.assertTrue(os.path.isdir(os.path.dirname(unix_output)))
        self.assertFalse(os.path.exists(unix_output))
        shutil.rmtree(os.path.dirname(unix_output))  # what the next window would remove

    def window_text(self) -> str:
        """All the options window shows in its controls, as read from outside."""
        return "\n".join("\t".join(fields) for fields in controls("Quorel"))

    def preview_window(self, document: str, **more_env):
        env = dict(os.environ, WINEPATH=windows_path(self.bin), QUOREL_STAND_IN_RECORD=windows_path(self.record),
                   QUOREL_WINE_TIMEOUT=str(TIMEOUT), **more_env)
        return subprocess.Popen([WINE_RUN, os.path.join(self.install, "quorel.exe"), "--config",
                                 windows_path(document)], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                env=env, cwd=self.scratch)

    def close_window(self, child) -> None:
        focus(self.wait_for_window("Quorel", child))
        xdotool("key", "Escape")
        _, errors = child.communicate(timeout=60)
        self.assertEqual(child.returncode, 0, errors)

    def unix_path(self, path: str) -> str:
        """Where a path on wine's drive C: lies on the host."""
        return os.path.join(os.environ["WINEPREFIX"], "drive_c", *path[3:].split("\\"))

    def test_the_previews_converter_starts_with_the_network_guard_first_on_its_pythonpath(self):
        """A preview's converter finds the network guard, as the source tree
        has it, in a folder of the window's private folder that comes first on
        its PYTHONPATH, with the user's own PYTHONPATH after it; the folder
        goes with the window. An explicit conversion runs the converter with
        the user's PYTHONPATH as it is."""
        users = "Z:\\own modules;Z:\\more"
        seen = os.path.join(self.scratch, "environment.txt")
        document = self.document("guarded.rst")
        child = self.preview_window(document, PYTHONPATH=users, QUOREL_STAND_IN_ENVIRONMENT=windows_path(seen))
        try:
            deadline = time.monotonic() + 60
            while not [run for run in self.recorded() if run[0] == "rst2pdf.exe"]:
                self.assertLess(time.monotonic(), deadline, "the PDF page is previewed")
                time.sleep(0.3)
            self.close_window(child)
        finally:
            if child.poll() is None:
                child.kill()
                child.wait()
        run = [run for run in self.recorded() if run[0] == "rst2pdf.exe"][0]
        private = run[run.index("-o") + 1].rsplit("\\", 1)[0]
        self.assertRegex(private, r"\\quorel-preview-\d+-\w+$")
        with open(seen, encoding="ascii") as file:
            self.assertEqual(json.loads(file.readline()), private + "\\network-guard;" + users)
        with open(seen + ".sitecustomize.py", "rb") as guard, \
                open(os.path.join(SOURCE, "preview", "network-guard", "sitecustomize.py"), "rb") as source:
            self.assertEqual(guard.read(), source.read())
        self.assertFalse(os.path.exists(self.unix_path(private)), "the private folder goes with the window")

        os.remove(seen)
        self.run_quorel("--pdf", windows_path(document), PYTHONPATH=users,
                        QUOREL_STAND_IN_ENVIRONMENT=windows_path(seen))
        with open(seen, encoding="ascii") as file:
            self.assertEqual(json.loads(file.readline()), users)

    def test_a_previews_converter_growing_a_file_past_1_gib_is_ended_and_the_pane_says_why(self):
        """Windows has no file size limit for a program: the window watches the
        files its preview's converter writes and ends the converter once one
        is past 1 GiB, as the system's limit ends it on Linux. (The stand-in
        sets its output's end at once; on the host the file is sparse.)"""
        said = "rst2pdf was stopped: a file it wrote reached the limit for a preview's files (1 GiB)."
        document = self.document("huge.rst")
        child = self.preview_window(document, QUOREL_STAND_IN_GROW_MIB="1100")
        try:
            self.wait_for_window("Quorel", child)
            started = time.monotonic()
            while said not in self.window_text():
                self.assertLess(time.monotonic() - started, 40, self.window_text())
                time.sleep(1)
            screenshot("pdf-preview-file-past-the-limit.png")
            self.assertLess(time.monotonic() - started, 40, "ended long before the stand-in's minute")
            self.close_window(child)
        finally:
            if child.poll() is None:
                child.kill()
                child.wait()
        run = [run for run in self.recorded() if run[0] == "rst2pdf.exe"][0]
        output = run[run.index("-o") + 1]
        self.assertFalse(os.path.exists(self.unix_path(output.rsplit("\\", 1)[0])), "nothing is left behind")


if __name__ == "__main__":
    unittest.main()
