"""Save while another process holds the settings lock, and with config.xml
linked in from elsewhere: the real window under Xvfb, worked with the
pointer, keys, the close box and signals."""
import ctypes
import ctypes.util
import fcntl
import os
import signal
import time

from options_window import TAB_ROW_Y, OptionsWindowDriver, send_close_request, wait_until
from quorel_test import QuorelTestCase, box_text, find_window, settings_bytes, xdotool

SETTINGS = settings_bytes({"/home/ann/notes.rst": {"pdf.style": "compact.json"}})
# How long Save waits for the lock before it gives up.
PATIENCE = 5.0


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_char)), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int)]


def screen_pixels(x: int, y: int, width: int, height: int) -> bytes:
    """The pixels of a rectangle of the screen (XGetImage on the root window)."""
    xlib = ctypes.CDLL(ctypes.util.find_library("X11"))
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XGetImage.restype = ctypes.POINTER(_XImage)
    xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                               ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    xlib.XFree.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = xlib.XOpenDisplay(None)
    if not display:
        raise AssertionError("cannot open the display")
    try:
        image = xlib.XGetImage(display, xlib.XDefaultRootWindow(display), x, y, width, height,
                               ctypes.c_ulong(-1).value, 2)  # AllPlanes, ZPixmap
        if not image:
            raise AssertionError("XGetImage failed")
        pixels = ctypes.string_at(image.contents.data, image.contents.bytes_per_line * image.contents.height)
        xlib.XFree(image.contents.data)
        xlib.XFree(image)
        return pixels
    finally:
        xlib.XCloseDisplay(display)


class LockHolder:
    """The settings lock, held by this test's process as another Quorel saving would hold it."""

    def __init__(self, install_dir: str):
        self.path = os.path.join(install_dir, ".config.xml.lock")
        self.fd = os.open(self.path, os.O_RDWR | os.O_CREAT | os.O_CLOEXEC, 0o644)
        # Never blocks: a test that could not take the lock fails instead of hanging.
        fcntl.flock(self.fd, fcntl.LOCK_EX | fcntl.LOCK_NB)

    def release(self) -> None:
        if self.fd is not None:
            os.close(self.fd)
            self.fd = None


class SaveLockTest(OptionsWindowDriver, QuorelTestCase):
    def setUp(self):
        super().setUp()
        self.document = self.add_document()
        self.add_private_tmp()
        # Stand-in converters: the previews are not what is tried here.
        self.env = dict(os.environ, TMPDIR=self.tmp, PATH=self.add_stand_ins("rst2pdf", "rst2html"))

    def read_config(self) -> bytes:
        with open(self.config_path, "rb") as config:
            return config.read()

    def waiting_for_the_lock(self) -> bool:
        """Whether the program has the lock file open: it does only while Save tries for the lock."""
        folder = f"/proc/{self.process.pid}/fd"
        for fd in os.listdir(folder):
            try:
                if os.readlink(os.path.join(folder, fd)) == os.path.join(self.install_dir, ".config.xml.lock"):
                    return True
            except OSError:
                continue
        return False

    def save_while_held(self) -> tuple:
        """Starts the window with the lock held elsewhere and presses Save;
        returns the holder and when Save was pressed."""
        with open(self.config_path, "wb") as config:
            config.write(SETTINGS)
        holder = LockHolder(self.install_dir)
        try:
            self.start("--config", self.document, env=self.env)
            pressed = time.monotonic()
            self.press_save()
            wait_until(self.waiting_for_the_lock, "Save waits for the lock", PATIENCE - 1)
        except BaseException:
            holder.release()
            raise
        self.addCleanup(holder.release)
        return holder, pressed

    def tab_row_pixels(self) -> bytes:
        """The row of page tabs, which shows which page is up: read straight
        from the X server, at once even on a busy machine."""
        return screen_pixels(self.x, self.y, self.width, 2 * TAB_ROW_Y)

    def test_save_gives_up_after_a_bounded_wait_and_says_so(self):
        holder, pressed = self.save_while_held()
        # Meanwhile the window takes clicks and draws itself anew.
        before = self.tab_row_pixels()
        self.click(self.width * 3 // 4, TAB_ROW_Y)  # the HTML page's tab
        wait_until(lambda: self.tab_row_pixels() != before, "the other page is shown while Save waits",
                   max(0.5, pressed + PATIENCE - 0.3 - time.monotonic()))
        self.assertTrue(self.waiting_for_the_lock(), "Save still waits")
        find_window("error", timeout=PATIENCE * 4)
        waited = time.monotonic() - pressed
        text = box_text("error")
        # The Escape that closed the box can stay down once the box is gone,
        # and would cancel the next window at once.
        xdotool("keyup", "Escape")
        self.assertEqual(self.finish(), 1, self.stderr)
        said = (f"Another Quorel is saving the settings to {self.config_path}; nothing was saved. "
                "Try again in a moment.")
        self.assertEqual(text, said)
        self.assertIn(f"quorel: error: {said}\n".encode(), self.stderr)
        self.assertEqual(self.read_config(), SETTINGS)
        print(f"Save with the lock held elsewhere: the box after {waited:.2f} s")
        self.assertGreaterEqual(waited, PATIENCE - 0.1, "Save waits for the lock")
        holder.release()

    def test_the_window_can_be_left_while_save_waits(self):
        ways_to_leave = {
            # way: (what the user or the system does, exit status, whether Save then saves)
            "Escape": (lambda holder: self.press_key("Escape"), 0, False),
            "Cancel": (lambda holder: self.press_cancel(), 0, False),
            "close box": (lambda holder: send_close_request(self.window), 0, False),
            "SIGTERM": (lambda holder: self.process.send_signal(signal.SIGTERM), 128 + signal.SIGTERM, False),
            "SIGINT": (lambda holder: self.process.send_signal(signal.SIGINT), 128 + signal.SIGINT, False),
            "the other save ends": (lambda holder: holder.release(), 0, True),
        }
        for way, (leave, status, saves) in ways_to_leave.items():
            with self.subTest(way=way):
                holder, _ = self.save_while_held()
                time.sleep(0.5)
                left = time.monotonic()
                leave(holder)
                try:
                    self.assertEqual(self.finish(), status, self.stderr)
                finally:
                    holder.release()
                    self.stop(self.process)
                ended = time.monotonic()
                print(f"{way} while Save waits: ended after {ended - left:.2f} s")
                # Had Save waited on, the program would have ended with 1
                # after a box, or not at all.
                self.assertLess(ended - left, 5, "the window ends promptly")
                self.assertNotIn(b"Another Quorel", self.stderr)
                if saves:
                    self.assertIn(f"<filename>{self.document}</filename>".encode(), self.read_config())
                else:
                    self.assertEqual(self.read_config(), SETTINGS, "config.xml is left as it was")


class LinkedSettingsTest(OptionsWindowDriver, QuorelTestCase):
    """config.xml kept elsewhere and linked in, as dotfile managers do."""

    def test_save_writes_through_the_link_and_keeps_it(self):
        document = self.add_document()
        tmp = os.path.join(self.scratch, "tmp")
        os.makedirs(tmp)
        env = dict(os.environ, TMPDIR=tmp, PATH=self.add_stand_ins("rst2pdf", "rst2html"))
        dotfiles = os.path.join(self.scratch, "dotfiles", "quorel")
        os.makedirs(dotfiles)
        target = os.path.join(dotfiles, "config.xml")
        cases = [
            # (name, what the link holds, whether the file it leads to is there)
            ("absolute link", target, True),
            ("relative link", os.path.join("..", "dotfiles", "quorel", "config.xml"), True),
            ("link to a file not yet made", target, False),
        ]
        for name, link, there in cases:
            with self.subTest(name):
                for leftover in (self.config_path, target):
                    if os.path.lexists(leftover):
                        os.remove(leftover)
                if there:
                    with open(target, "wb") as config:
                        config.write(SETTINGS)
                    os.chmod(target, 0o600)
                os.symlink(link, self.config_path)
                installed = sorted(os.listdir(self.install_dir))
                self.start("--config", document, env=env)
                self.press_save()
                self.assertEqual(self.finish(), 0, self.stderr)
                self.assertEqual(os.readlink(self.config_path), link, "config.xml is still the link")
                with open(target, "rb") as config:
                    written = config.read()
                self.assertIn(f"<filename>{document}</filename>".encode(), written)
                if there:
                    self.assertIn(b"/home/ann/notes.rst", written)
                    self.assertEqual(os.stat(target).st_mode & 0o777, 0o600, "the file keeps its permissions")
                self.assertEqual(os.listdir(dotfiles), ["config.xml"], "nothing else beside the file")
                self.assertEqual(sorted(set(os.listdir(self.install_dir)) - {".config.xml.lock"}),
                                 sorted(set(installed) - {".config.xml.lock"}))
