"""A preview converter that floods its messages fills neither the disk nor
the window's memory, and the window still answers: the built program, a
real window, stand-in converters writing to stderr without end."""
import os
import subprocess
import time

from options_window import PREVIEW_MARGIN, PREVIEW_TOP, OptionsWindowDriver, wait_until
from quorel_test import _READ_PRIMARY, GI_PYTHON, QuorelTestCase, write_stand_in, xdotool


def folder_bytes(folder: str) -> int:
    total = 0
    for parent, _, files in os.walk(folder):
        for name in files:
            try:
                total += os.lstat(os.path.join(parent, name)).st_size
            except FileNotFoundError:
                pass
    return total


class FloodingConverterTest(OptionsWindowDriver, QuorelTestCase):
    def setUp(self):
        super().setUp()
        self.document = self.add_document()
        self.add_private_tmp()
        self.bin = os.path.join(self.scratch, "bin")

    def test_a_flood_of_messages_stays_bounded(self):
        cases = {
            "never stops": ("yes 'never stops talking' >&2", None),
            "200 MB, then fails": ("head -c 200000000 /dev/zero | tr '\\0' x >&2; echo; echo 'the last line' >&2; exit 1",
                                   "the last line"),
        }
        for name, (body, last_line) in cases.items():
            with self.subTest(name):
                write_stand_in(self.bin, "rst2pdf", body)
                self.start("--config", self.document,
                           env=dict(os.environ, TMPDIR=self.tmp, PATH=self.bin + os.pathsep + os.environ["PATH"]))
                largest = 0
                deadline = time.monotonic() + 5
                while time.monotonic() < deadline:
                    largest = max(largest, folder_bytes(self.tmp))
                    time.sleep(0.1)
                self.assertLess(largest, 1 << 20, "the private folder holds no more than a tail of the messages")
                if last_line:
                    # The failure shows the end of what the converter said.
                    deadline = time.monotonic() + 60
                    text = ""
                    while last_line not in text and time.monotonic() < deadline:
                        self.click(PREVIEW_MARGIN + 40, PREVIEW_TOP + 40)
                        xdotool("key", "ctrl+a")
                        time.sleep(0.3)
                        text = subprocess.run([GI_PYTHON, "-c", _READ_PRIMARY], capture_output=True, text=True,
                                              timeout=30).stdout
                    self.assertIn("rst2pdf failed with exit status 1.", text)
                    self.assertTrue(text.rstrip().endswith(last_line), text[-200:])
                    self.assertLess(len(text), 20000)
                self.press_key("Escape")
                self.assertEqual(self.finish(), 0, self.stderr[-2000:])
                wait_until(lambda: not os.listdir(self.tmp), "the private folder goes")
