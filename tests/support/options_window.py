"""Driving the built program's options window with real pointer and key
events on the test's Xvfb display: where its controls are, and how a person
picks a style, saves, cancels or closes it."""
import ctypes
import ctypes.util
import os
import subprocess
import time

from quorel_test import BUILD, find_window, xdotool

# Where the controls sit, from the window's edges: 12 px around every group
# as the window lays them out, with the toolkit's default theme and fonts.
TAB_ROW_Y = 30
STYLE_LIST = (80, 79)      # inside the drop-down list, left of its arrow
BUTTON_ROW_FROM_BOTTOM = 28
SAVE_FROM_RIGHT = 40
CANCEL_FROM_RIGHT = 130
# The preview area: below the status line, above the buttons.
PREVIEW_TOP = 140
PREVIEW_MARGIN = 25
PREVIEW_FROM_BOTTOM = 80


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


def settle_windows(timeout: float = 10.0) -> None:
    """Waits until the set of visible windows stays the same for 0.3 s."""
    deadline = time.monotonic() + timeout
    before = visible_windows()
    while time.monotonic() < deadline:
        time.sleep(0.3)
        now = visible_windows()
        if now == before:
            return
        before = now
    raise AssertionError("windows kept appearing and going")


# What keeps a Python converter loaded for the previews: it runs each
# conversion in a child of its own, which has the same command line.
WARM_CONVERTER = b"quorel-warm.py"


def children_running(pid: int, word: bytes) -> list:
    """Processes whose parent is `pid` and whose name or command line holds
    `word`; one that has ended but is not yet reaped counts too (its command
    line is gone by then, its name is not). A warm converter is not a
    conversion: the children it runs for `pid` are."""
    found = []
    matching = processes_under(pid, word)
    for child in processes_under(pid):
        command = process_command(child)
        if command is not None and WARM_CONVERTER in command:
            found.extend(processes_under(child, word))
        elif child in matching:
            found.append(child)
    return found


def process_command(pid: int):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
            return cmdline.read()
    except OSError:
        return None


def processes_under(pid: int, word: bytes = b"") -> list:
    """The processes whose parent is `pid` and whose name or command line holds `word`."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", "rb") as stat:
                name, rest = stat.read().split(b"(", 1)[1].rsplit(b")", 1)
            parent = int(rest.split()[1])
            with open(f"/proc/{entry}/cmdline", "rb") as cmdline:
                command = cmdline.read()
        except (OSError, ValueError, IndexError):
            continue
        if parent == pid and (word in command or word in name):
            found.append(int(entry))
    return found


def end_window(process) -> None:
    """Ends a window the test is done with as a session would, by SIGTERM, so
    that it removes its preview folder; SIGKILL only when that is not enough."""
    process.terminate()
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()


class OptionsWindowDriver:
    """Mixin for QuorelTestCase: starts the window and works it as a person would."""

    process = None

    def start(self, *args, env=None):
        self.process = subprocess.Popen([self.quorel, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        env=env)
        self.addCleanup(self.stop, self.process)
        self.window = find_window("Quorel")
        time.sleep(0.3)  # let the first layout and paint settle before pointing at things
        self.x, self.y, self.width, self.height = window_geometry(self.window)

    @staticmethod
    def stop(process):
        if process.returncode is None:  # not finished by the test
            end_window(process)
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
        self.click(self.width // 4 + (self.width // 2) * page, TAB_ROW_Y)
        # The HTML page makes its web view when first shown, with windows of its own.
        settle_windows()

    def choose(self, index: int) -> None:
        """Clicks the page's drop-down list, opens it and picks entry `index`."""
        self.click(*STYLE_LIST)
        closed = visible_windows()
        xdotool("key", "alt+Down")
        # Keys sent before the list has grabbed the keyboard would go elsewhere.
        wait_until(lambda: len(visible_windows()) > len(closed), "the list opens")
        time.sleep(0.2)
        opened = visible_windows() - closed
        xdotool("key", "Home", *(["Down"] * index), "Return")
        # Some of the new windows may be the web view's, which stay.
        wait_until(lambda: len(opened & visible_windows()) < len(opened), "the list closes")

    def press_save(self) -> None:
        self.click(self.width - SAVE_FROM_RIGHT, self.height - BUTTON_ROW_FROM_BOTTOM)

    def press_cancel(self) -> None:
        self.click(self.width - CANCEL_FROM_RIGHT, self.height - BUTTON_ROW_FROM_BOTTOM)

    def press_key(self, key: str) -> None:
        """A key with the pointer (and so the focus, with no window manager) over the window."""
        xdotool("mousemove", str(self.x + self.width // 2), str(self.y + self.height - 60))
        time.sleep(0.1)
        xdotool("key", key)

    def screenshot(self, name: str) -> None:
        folder = os.path.join(BUILD or self.scratch, "screenshots")
        os.makedirs(folder, exist_ok=True)
        subprocess.run(["import", "-window", "root", "-crop", f"{self.width}x{self.height}+{self.x}+{self.y}",
                        os.path.join(folder, name)], timeout=30, check=True)

    def preview_pixels(self) -> bytes:
        """The preview area's pixels, raw RGB."""
        width = self.width - 2 * PREVIEW_MARGIN
        height = self.height - PREVIEW_TOP - PREVIEW_FROM_BOTTOM
        grab = subprocess.run(["import", "-window", "root", "-crop",
                               f"{width}x{height}+{self.x + PREVIEW_MARGIN}+{self.y + PREVIEW_TOP}",
                               "-depth", "8", "rgb:-"], capture_output=True, timeout=30, check=True)
        return grab.stdout

    def settled_preview(self, word: bytes, changed_from: bytes = None, timeout: float = 60.0) -> bytes:
        """Waits until no converter (`word` in its command line) runs for the
        window, the preview area differs from `changed_from` (when given) and
        has stopped changing; its pixels. A converter that has just ended
        may not yet be shown: hence the change and the repeated looks."""
        wait_until(lambda: not children_running(self.process.pid, word), "the conversion ends", timeout)
        deadline = time.monotonic() + timeout
        looks = [self.preview_pixels()]
        while time.monotonic() < deadline:
            time.sleep(0.3)
            looks = looks[-2:] + [self.preview_pixels()]
            if len(looks) == 3 and looks[0] == looks[1] == looks[2] and looks[2] != changed_from:
                return looks[2]
        raise AssertionError("the preview did not settle on a new picture")
