"""The options window of the built program, driven with real pointer and key
events on the test's Xvfb display."""
import ctypes
import ctypes.util
import os
import shutil
import subprocess
import time
import xml.etree.ElementTree as ElementTree

from quorel_test import BUILD, QuorelTestCase, answer_box, find_window, write_settings, xdotool

# Style sheets of the test installation; readdir order is the list order.
PDF_STYLES = ["alpha.json", "beta.json", "native.json"]
HTML_STYLES = ["html4css1.css", "gamma.css", "delta.css"]


def listed(folder: str, extension: str) -> list:
    """Names in the order the window lists them (one flat folder: readdir order)."""
    return [name for name in os.listdir(folder) if name.endswith("." + extension)]


def window_geometry(window: str) -> tuple:
    fields = dict(line.split("=", 1) for line in xdotool("getwindowgeometry", "--shell", window).stdout.split())
    return tuple(int(fields[key]) for key in ("X", "Y", "WIDTH", "HEIGHT"))


def window_exists(window: str) -> bool:
    return xdotool("getwindowname", window).returncode == 0


def visible_windows() -> set:
    return set(xdotool("search", "--onlyvisible", "--name", "").stdout.split())


def wait_until(condition, what: str, timeout: float = 10.0) -> None:
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting until {what}")
        time.sleep(0.05)


def send_close_request(window: str) -> None:
    """What a window manager sends for the close box: WM_DELETE_WINDOW.

    There is no window manager on the test display, and `xdotool windowclose`
    destroys the window instead of asking it to close."""
    xlib = ctypes.CDLL(ctypes.util.find_library("X11"))
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class Event(ctypes.Union):  # XEvent: padded to 24 longs
        _fields_ = [("message", ClientMessage), ("pad", ctypes.c_long * 24)]

    display = xlib.XOpenDisplay(None)
    if not display:
        raise AssertionError("cannot open the display")
    try:
        event = Event()
        event.message.type = 33  # ClientMessage
        event.message.window = int(window)
        event.message.message_type = xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.message.format = 32
        event.message.data[0] = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        if not xlib.XSendEvent(display, int(window), 0, 0, ctypes.byref(event)):
            raise AssertionError("XSendEvent failed")
        xlib.XFlush(display)
    finally:
        xlib.XCloseDisplay(display)


class OptionsWindowTest(QuorelTestCase):
    def setUp(self):
        super().setUp()
        for kind in ("pdf", "html"):
            shutil.rmtree(os.path.join(self.install_dir, "styles", kind))
        self.pdf_folder = os.path.join(self.install_dir, "styles", "pdf")
        self.html_folder = os.path.join(self.install_dir, "styles", "html")
        for folder, names in ((self.pdf_folder, PDF_STYLES), (self.html_folder, HTML_STYLES + ["template.txt"])):
            os.makedirs(folder)
            for name in names:
                with open(os.path.join(folder, name), "w") as style:
                    style.write("\n")
        self.document = os.path.join(self.scratch, "doc.rst")
        with open(self.document, "w") as document:
            document.write("Title\n=====\n")
        self.process = None

    def start(self, *args):
        self.process = subprocess.Popen([self.quorel, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.addCleanup(self.stop, self.process)
        self.window = find_window("Quorel")
        time.sleep(0.3)  # let the first layout and paint settle before pointing at things
        self.x, self.y, self.width, self.height = window_geometry(self.window)

    @staticmethod
    def stop(process):
        if process.returncode is None:  # not finished by the test
            process.kill()
            process.communicate(timeout=10)

    def finish(self) -> int:
        """Waits for the program to end; its stderr is kept in self.stderr."""
        try:
            _, self.stderr = self.process.communicate(timeout=15)
        except subprocess.TimeoutExpired:
            self.fail("the program did not end")
        return self.process.returncode

    def click(self, x: int, y: int) -> None:
        """A pointer click at window-relative coordinates."""
        # No --sync: it waits for a motion that never comes when the pointer is already there.
        xdotool("mousemove", str(self.x + x), str(self.y + y), "click", "1")
        time.sleep(0.3)

    def show_page(self, page: int) -> None:
        # The tabs share the top row: the PDF tab on the left half, HTML on the right.
        self.click(self.width // 4 + (self.width // 2) * page, 15)

    def choose(self, index: int) -> None:
        """Clicks the page's drop-down list, opens it and picks entry `index`."""
        self.click(60, 55)
        closed = visible_windows()
        xdotool("key", "alt+Down")
        # Keys sent before the list has grabbed the keyboard would go elsewhere.
        wait_until(lambda: len(visible_windows()) > len(closed), "the list opens")
        time.sleep(0.2)
        xdotool("key", "Home", *(["Down"] * index), "Return")
        wait_until(lambda: visible_windows() == closed, "the list closes")

    def press_save(self) -> None:
        self.click(self.width - 20, self.height - 15)

    def press_cancel(self) -> None:
        self.click(self.width - 115, self.height - 15)

    def screenshot(self, name: str) -> None:
        folder = os.path.join(BUILD or self.scratch, "screenshots")
        os.makedirs(folder, exist_ok=True)
        subprocess.run(["import", "-window", "root", "-crop", f"{self.width}x{self.height}+{self.x}+{self.y}",
                        os.path.join(folder, name)], timeout=30, check=True)

    def config_bytes(self):
        if not os.path.exists(self.config_path):
            return None
        with open(self.config_path, "rb") as config:
            return config.read()

    def record(self, pdf_style: str, html_style: str) -> None:
        write_settings(self.config_path, {self.document: {"html.style": html_style, "pdf.style": pdf_style}})

    def recorded(self, document: str) -> dict:
        for entry in ElementTree.parse(self.config_path).getroot().iter("file-config"):
            if entry.findtext("filename") == document:
                return {var.get("name"): var.get("value") for var in entry.iter("var")}
        return {}

    def test_save_records_the_chosen_styles(self):
        pdf = listed(self.pdf_folder, "json")
        html = listed(self.html_folder, "css")
        # Not the preselected defaults, so that the choice shows.
        pdf_choice = next(name for name in reversed(pdf) if name != "native.json")
        html_choice = next(name for name in reversed(html) if name != "html4css1.css")

        self.start("--config", self.document)
        self.choose(pdf.index(pdf_choice))
        self.screenshot("options-window.png")
        self.show_page(1)
        self.choose(html.index(html_choice))
        self.screenshot("options-window-html.png")
        self.press_save()

        self.assertEqual(self.finish(), 0, self.stderr)
        self.assertEqual(self.recorded(self.document), {"pdf.style": pdf_choice, "html.style": html_choice})

    def test_save_records_both_formats_when_one_page_is_changed(self):
        self.record("NATIVE.JSON", "gone.css")
        self.start(self.document)  # no switch opens the window too
        self.show_page(1)
        self.choose(listed(self.html_folder, "css").index("gamma.css"))
        self.press_save()
        self.assertEqual(self.finish(), 0)
        # The PDF entry was preselected ignoring case and is recorded as listed.
        self.assertEqual(self.recorded(self.document), {"pdf.style": "native.json", "html.style": "gamma.css"})

    def test_cancel_and_close_box_leave_config_untouched(self):
        ways_to_leave = {
            "Cancel": lambda: self.press_cancel(),
            "close box": lambda: send_close_request(self.window),
        }
        for configured in (False, True):
            for way, leave in ways_to_leave.items():
                with self.subTest(way=way, configured=configured):
                    if configured:
                        self.record("alpha.json", "delta.css")
                    elif os.path.exists(self.config_path):
                        os.remove(self.config_path)
                    before = self.config_bytes()
                    self.start("--config", self.document)
                    self.choose(listed(self.pdf_folder, "json").index("beta.json"))
                    leave()
                    self.assertEqual(self.finish(), 0)
                    self.assertEqual(self.config_bytes(), before)

    def test_empty_document_path_warns_twice_writes_the_store_and_fails(self):
        self.record("alpha.json", "delta.css")
        before = self.recorded(self.document)
        self.start("--config", "")
        self.press_save()
        for _ in range(2):
            box = find_window("error")
            answer_box("error")
            wait_until(lambda: not window_exists(box), "the box goes away")
        self.assertEqual(self.finish(), 1)
        self.assertEqual(self.stderr.count(b"quorel: error: bad rst file"), 2)
        self.assertEqual(self.recorded(self.document), before)
        self.assertNotIn(b"<filename></filename>", self.config_bytes())

    def test_save_that_cannot_write_fails(self):
        os.makedirs(self.config_path)  # a folder where the settings file belongs
        self.start("--config", self.document)
        self.press_save()
        answer_box("error")
        self.assertNotEqual(self.finish(), 0)
        self.assertTrue(os.path.isdir(self.config_path))
