"""Whatever way the options window ends, its previews' converters end with
it, and what they started in the background too: the built program, a
real window under Xvfb, stand-in converters that leave a process behind."""
import os
import shutil
import signal
import subprocess
import time

from options_window import WARM_CONVERTER, OptionsWindowDriver, processes_under, wait_until
from quorel_test import QuorelTestCase, running, write_stand_in

# A converter that starts a process of its own in the background, notes
# both process ids, and then takes its time (or, with EXIT, ends at once).
CONVERTER = ('sleep 300 &\necho $! > "$(dirname "$0")/background.pid"\n'
             'echo $$ > "$(dirname "$0")/converter.pid"\n'
             '[ -n "$EXIT" ] && exit 0\nexec sleep 300')

# The same in Python, which the window keeps loaded: each preview runs in a
# child of a warm converter, whose ends must be the same.
PYTHON_CONVERTER = """#!/usr/bin/python3
import os, subprocess, sys, time
here = os.path.dirname(__file__)
background = subprocess.Popen(["sleep", "300"])
open(os.path.join(here, "background.pid"), "w").write("%d" % background.pid)
open(os.path.join(here, "converter.pid"), "w").write("%d" % os.getpid())
if os.environ.get("EXIT"):
    sys.exit(0)
time.sleep(300)
"""



class PreviewEndsTest(OptionsWindowDriver, QuorelTestCase):
    background_outlives_kill = True

    def setUp(self):
        super().setUp()
        self.document = self.add_document()
        self.add_private_tmp()
        self.bin = os.path.join(self.scratch, "bin")
        self.write_converter()
        self.env = dict(os.environ, TMPDIR=self.tmp, PATH=self.bin + os.pathsep + os.environ["PATH"])
        self.left = []
        self.helpers = []  # warm converters the window runs
        self.addCleanup(self.end_left)

    def write_converter(self):
        write_stand_in(self.bin, "rst2pdf", CONVERTER)

    def end_left(self):
        for pid in self.left:
            if running(pid):
                os.kill(pid, signal.SIGKILL)

    def started(self) -> tuple:
        """The preview's converter and its background process, once both run."""
        files = [os.path.join(self.bin, name) for name in ("converter.pid", "background.pid")]
        wait_until(lambda: all(os.path.exists(f) and os.path.getsize(f) > 0 for f in files), "the preview starts", 30)
        pids = []
        for name in files:
            with open(name) as text:
                pids.append(int(text.read()))
            os.remove(name)
        self.left.extend(pids)
        self.helpers = processes_under(self.process.pid, WARM_CONVERTER)
        self.left.extend(self.helpers)
        return tuple(pids)

    def all_ended(self, *pids) -> bool:
        return not any(running(pid) for pid in (*pids, *self.helpers))

    def preview_folders(self) -> list:
        return [name for name in os.listdir(self.tmp) if name.startswith("quorel-preview-")]

    def test_a_preview_that_ends_takes_what_its_converter_left(self):
        self.start("--config", self.document, env=dict(self.env, EXIT="1"))
        converter, background = self.started()
        wait_until(lambda: not running(converter) and not running(background),
                   "the converter's background process goes with it", 10)
        self.press_cancel()
        self.assertEqual(self.finish(), 0, self.stderr)

    def test_every_way_the_window_ends_ends_the_converters(self):
        ways = {
            "Cancel": (self.press_cancel, 0),
            "SIGTERM": (lambda: self.process.send_signal(signal.SIGTERM), 128 + signal.SIGTERM),
            "SIGINT": (lambda: self.process.send_signal(signal.SIGINT), 128 + signal.SIGINT),
            "SIGHUP": (lambda: self.process.send_signal(signal.SIGHUP), 128 + signal.SIGHUP),
            "SIGQUIT": (lambda: self.process.send_signal(signal.SIGQUIT), 128 + signal.SIGQUIT),
            "SIGUSR1": (lambda: self.process.send_signal(signal.SIGUSR1), 128 + signal.SIGUSR1),
            "SIGALRM": (lambda: self.process.send_signal(signal.SIGALRM), 128 + signal.SIGALRM),
        }
        for way, (leave, status) in ways.items():
            with self.subTest(way=way):
                self.start("--config", self.document, env=self.env)
                converter, background = self.started()
                leave()
                self.assertEqual(self.finish(), status, self.stderr)
                wait_until(lambda: self.all_ended(converter, background), "the converters end", 5)
                self.assertEqual(self.preview_folders(), [], "the private folder is removed")

    def test_killed_outright_its_converter_ends_and_the_next_window_ends_the_rest(self):
        self.start("--config", self.document, env=self.env)
        converter, background = self.started()
        self.process.kill()
        self.finish()
        wait_until(lambda: self.all_ended(converter), "the converter ends with the window", 5)
        if self.background_outlives_kill:
            self.assertTrue(running(background), "what it started outlives it, until a window cleans up")
        [abandoned] = self.preview_folders()

        write_stand_in(self.bin, "rst2pdf", "exit 0")
        self.start("--config", self.document, env=self.env)
        wait_until(lambda: not running(background), "the next window ends it", 10)
        wait_until(lambda: abandoned not in self.preview_folders(), "the abandoned folder is removed")
        self.press_cancel()
        self.assertEqual(self.finish(), 0, self.stderr)
        self.assertEqual(self.preview_folders(), [])

    def test_the_display_going_away_ends_the_converters_and_says_so(self):
        # A display of this test's own, to end under the window.
        read_end, write_end = os.pipe()
        server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "800x600x24",
                                   "-nolisten", "tcp"], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        os.close(write_end)
        self.addCleanup(lambda: server.poll() is not None or (server.kill(), server.wait()))
        with os.fdopen(read_end) as pipe:
            display = ":" + pipe.readline().strip()
        self.process = subprocess.Popen([self.quorel, "--config", self.document], stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, env=dict(self.env, DISPLAY=display))
        self.addCleanup(self.stop, self.process)
        converter, background = self.started()
        server.terminate()
        server.wait(timeout=10)
        self.assertEqual(self.finish(), 1)
        self.assertEqual(self.stderr.decode(),
                         f"quorel: The options window was closed: The connection to the display {display} was lost,"
                         " so the window closed without saving; its previews were ended.\n")
        wait_until(lambda: self.all_ended(converter, background), "the converters end", 5)
        self.assertEqual(self.preview_folders(), [])


class WarmPreviewEndsTest(PreviewEndsTest):
    """The same endings with a converter in Python, which the window keeps
    loaded: the child that runs each preview, what it started and the warm
    converter itself end as a converter started directly does."""

    # The warm converter may see its socket close before the kernel ends
    # it, and then ends the child's group itself: what the child started
    # goes at once, or with the next window.
    background_outlives_kill = False

    def write_converter(self):
        os.makedirs(self.bin, exist_ok=True)
        path = os.path.join(self.bin, "rst2pdf")
        with open(path, "w") as script:
            script.write(PYTHON_CONVERTER)
        os.chmod(path, 0o755)

    def started(self) -> tuple:
        converter, background = super().started()
        pdf = [pid for pid in self.helpers if pid in processes_under(self.process.pid, b"rst2pdf")]
        self.assertEqual(len(pdf), 1, "one warm converter for the PDF page")
        try:
            with open(f"/proc/{converter}/stat") as stat:
                parent = int(stat.read().rsplit(")", 1)[1].split()[1])
        except FileNotFoundError:
            return converter, background  # ended already (the quick case)
        self.assertEqual(pdf, [parent], "run by the warm converter")
        return converter, background
