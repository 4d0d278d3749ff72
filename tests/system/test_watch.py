"""`quorel --watch` as a user runs it beside an editor: a conversion after
each save (in place or by rename), a line on stderr for each, failures and a
vanished document that do not end it, Ctrl+C that ends it with its
converter, and notifications that replace each other."""
import os
import re
import select
import signal
import subprocess
import time

from quorel_test import QuorelTestCase, SessionBus, headless_env, loaded_libraries, read_calls, write_stand_in

CONVERTED = re.compile(rb"^quorel: Converted (.+) to (.+) \(\d+\.\d s\)$")
# A stand-in that fails on a document saying BROKEN, and takes its time on one saying SLOW.
MOODY = ('for a; do case "$a" in *.rst) doc=$a ;; esac; done\n'
         'if grep -q BROKEN "$doc"; then echo "broken input" >&2; exit 1; fi\n'
         'if grep -q SLOW "$doc"; then echo $$ > "$(dirname "$0")/slow.pid"; exec sleep 60; fi\n')


class WatchTest(QuorelTestCase):
    def setUp(self):
        super().setUp()
        self.path = self.add_stand_ins()
        for name in ("rst2pdf", "rst2html"):
            write_stand_in(self.bin, name, MOODY)
        self.folder = os.path.join(self.scratch, "documents")
        os.makedirs(self.folder)
        self.document = os.path.join(self.folder, "report.rst")
        self.save("Title\n=====\n")
        self.lines = []
        self.pending = b""

    def save(self, text: str, by_rename: bool = False) -> None:
        """As an editor saves: written in place, or written aside and renamed over."""
        target = self.document + ".swp" if by_rename else self.document
        with open(target, "w") as document:
            document.write(text)
        if by_rename:
            os.replace(target, self.document)

    def watch(self, *switches, env=None):
        self.process = subprocess.Popen(
            [self.quorel, "--watch", *switches, self.document], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
            env=env or headless_env(PATH=self.path),
            # As from a terminal, whatever the test runner ignores.
            preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
        self.addCleanup(self.stop)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait(timeout=10)
        self.process.stderr.close()

    def read_lines(self, count: int, timeout: float = 30) -> list:
        """The next `count` lines the watch writes on stderr."""
        deadline = time.monotonic() + timeout
        while len(self.lines) < count:
            left = deadline - time.monotonic()
            ready, _, _ = select.select([self.process.stderr], [], [], max(left, 0))
            if not ready:
                raise AssertionError(f"no more lines after {self.lines!r}")
            chunk = os.read(self.process.stderr.fileno(), 4096)
            if not chunk:
                raise AssertionError(f"the watch ended after {self.lines!r}")
            *whole, self.pending = (self.pending + chunk).split(b"\n")
            self.lines.extend(whole)
        taken, self.lines = self.lines[:count], self.lines[count:]
        return taken

    def assert_converted(self, lines: list, suffixes=(".pdf",)) -> None:
        for line, suffix in zip(lines, suffixes, strict=True):
            match = CONVERTED.match(line)
            self.assertIsNotNone(match, line)
            self.assertEqual(match.groups(), (self.document.encode(), (self.document + suffix).encode()))

    def assert_quiet(self, seconds: float = 1.0) -> None:
        ready, _, _ = select.select([self.process.stderr], [], [], seconds)
        self.assertEqual((ready, self.lines), ([], []), "nothing more")

    def test_each_save_converts_again_in_place_or_by_rename(self):
        trace = os.path.join(self.scratch, "loader")
        self.watch("--pdf", "--html", env=headless_env(PATH=self.path, LD_DEBUG="files", LD_DEBUG_OUTPUT=trace))
        self.assert_converted(self.read_lines(2), (".pdf", ".html"))
        saves = [("In place", False), ("By rename", True), ("Twice in a row", False)]
        for text, by_rename in saves:
            with self.subTest(save=text):
                self.save(f"{text}\n========\n", by_rename)
                if text.startswith("Twice"):
                    self.save(f"{text} again\n==============\n")  # one conversion, of the latest
                self.assert_converted(self.read_lines(2), (".pdf", ".html"))
        self.assert_quiet()
        self.assertEqual([call[0] for call in read_calls(self.bin)], [b"rst2pdf", b"rst2html"] * 4)
        self.assertIsNone(self.process.poll())
        self.assertNotIn("quorel-window.so", loaded_libraries(trace), "a watch maps no GUI library")

    def test_a_failure_or_a_vanished_document_does_not_end_the_watch(self):
        self.watch("--pdf")
        self.assert_converted(self.read_lines(1))
        self.save("BROKEN\n")
        failure = self.read_lines(2)
        self.assertEqual(failure[0], b"broken input")
        self.assertEqual(failure[1], b"quorel: Conversion failed: rst2pdf exited with status 1 while converting "
                         + self.document.encode() + b" to " + self.document.encode() + b".pdf.")
        os.remove(self.document)
        self.assertEqual(self.read_lines(1), [b"quorel: Document gone: " + self.document.encode() +
                                              b" is not there any more; it is converted again when it is back."])
        self.assert_quiet()
        self.save("Back\n====\n", by_rename=True)
        self.assert_converted(self.read_lines(1))
        self.assertIsNone(self.process.poll())

    def test_each_line_counts_what_the_real_converter_complained_of(self):
        # Each case: the document saved, what the line ends with.
        cases = [
            ("A long title\n=====\n\nSee `nowhere`_.\n", rb" s, 1 error, 1 warning\)$"),
            ("Title\n=====\n\nSee `a`_ and `b`_.\n", rb" s, 2 errors\)$"),
            ("Title\n=====\n\nFine.\n", rb"\d s\)$"),
        ]
        self.save(cases[0][0])
        self.watch("--html", env=headless_env(PATH=os.environ["PATH"]))
        for number, (text, ending) in enumerate(cases):
            with self.subTest(document=text):
                if number > 0:
                    self.save(text, by_rename=True)
                line = b""
                while not line.startswith(b"quorel: "):
                    line = self.read_lines(1, timeout=60)[0]  # the converter's own lines pass through first
                self.assert_converted([re.sub(rb" s, .*\)$", b" s)", line)], (".html",))
                self.assertRegex(line, ending)

    def test_ctrl_c_ends_the_watch_and_its_converter(self):
        pid_file = os.path.join(self.bin, "slow.pid")
        for moment in ("while it waits", "while it converts"):
            with self.subTest(moment=moment):
                self.save("Title\n=====\n")
                self.watch("--pdf")
                self.assert_converted(self.read_lines(1))
                converter = None
                if moment == "while it converts":
                    self.save("SLOW\n")
                    deadline = time.monotonic() + 30
                    while not (os.path.exists(pid_file) and os.path.getsize(pid_file) > 0):
                        self.assertLess(time.monotonic(), deadline, "the slow conversion starts")
                        time.sleep(0.05)
                    with open(pid_file) as text:
                        converter = int(text.read())
                self.process.send_signal(signal.SIGINT)
                self.assertEqual(self.process.wait(timeout=15), -signal.SIGINT, "ended by the signal")
                if converter is not None:
                    self.assertFalse(os.path.exists(f"/proc/{converter}"), "the converter is gone")
                self.stop()

    def test_with_notify_each_result_replaces_the_one_before(self):
        bus = SessionBus(self.scratch)
        self.addCleanup(bus.stop)
        bus.start_notification_service("silent")
        self.watch("--notify", "--pdf", env=headless_env(PATH=self.path, DBUS_SESSION_BUS_ADDRESS=bus.address))
        self.assert_converted(self.read_lines(1))
        self.save("BROKEN\n")
        self.read_lines(2)
        self.save("Fixed\n=====\n", by_rename=True)
        self.assert_converted(self.read_lines(1))
        deadline = time.monotonic() + 10
        while len([call for call in bus.calls() if call["method"] == "Notify"]) < 3:
            self.assertLess(time.monotonic(), deadline, "three notifications")
            time.sleep(0.05)
        sent = [call for call in bus.calls() if call["method"] == "Notify"]
        self.assertEqual([note["summary"] for note in sent],
                         ["report.rst.pdf is ready", "report.rst was not converted to PDF", "report.rst.pdf is ready"])
        self.assertEqual([note["replaces"] for note in sent], [0, sent[0]["id"], sent[1]["id"]])
        self.assertEqual([note["actions"] for note in sent], [[], [], []], "nothing would carry them out")


if __name__ == "__main__":
    import unittest
    unittest.main()
