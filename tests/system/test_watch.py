"""`quorel --watch` as a user runs it beside an editor: a conversion after
each save (in place or by rename), a line on stderr for each, failures and a
vanished document that do not end it, Ctrl+C that ends it with its
converter, and notifications that replace each other."""
import os
import re
import select
import shutil
import signal
import subprocess
import time

from quorel_test import (QuorelTestCase, SessionBus, clear_calls, headless_env, loaded_libraries, read_calls,
                         write_settings, write_stand_in)

CONVERTED = re.compile(rb"^quorel: Converted (.+) to (.+) \(\d+\.\d s\)$")
# A stand-in that fails on a document saying BROKEN, and takes its time on one saying SLOW.
MOODY = ('for a; do case "$a" in *.rst) doc=$a ;; esac; done\n'
         'if grep -q BROKEN "$doc"; then echo "broken input" >&2; exit 1; fi\n'
         'if grep -q SLOW "$doc"; then echo $$ > "$(dirname "$0")/slow.pid"; exec sleep 60; fi\n')


class WatchRun(QuorelTestCase):
    """A document in a folder of its own, stand-in converters, and a watch of it."""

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



class WatchTest(WatchRun):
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


    def styles_used(self) -> list:
        """The style file each rst2pdf call was given, by name."""
        return [os.path.basename(call[call.index(b"-s") + 1]).decode() for call in read_calls(self.bin)
                if call[0] == b"rst2pdf"]

    def test_an_output_that_is_the_document_is_refused_before_any_converter_runs(self):
        text = "Title\n=====\n"
        output = self.document + ".pdf"
        cases = {
            "a link by its name": lambda: os.symlink("report.rst", output),
            "a link by an absolute path": lambda: os.symlink(self.document, output),
            "a link to a link": lambda: (os.symlink("report.rst", self.document + ".via"),
                                         os.symlink("report.rst.via", output)),
            "a second name (hard link)": lambda: os.link(self.document, output),
        }
        refused = (b"quorel: Conversion failed: The output " + output.encode() + b" is the document "
                   + self.document.encode() + b" itself (a link to it), so rst2pdf was not run: it would write over "
                   b"the document. Remove or rename " + output.encode() + b".")
        for name, link in cases.items():
            with self.subTest(link=name):
                for leftover in (output, self.document + ".via"):
                    if os.path.lexists(leftover):
                        os.remove(leftover)
                self.save(text)
                link()
                once = self.run_quorel("--pdf", self.document, env=headless_env(PATH=self.path))
                self.assertEqual((once.returncode, once.stderr.splitlines()), (1, [refused]))
                self.watch("--pdf")
                self.assertEqual(self.read_lines(1), [refused])
                self.assert_quiet(2)
                self.stop()
                with open(self.document) as document:
                    self.assertEqual(document.read(), text, "the document is untouched")
                self.assertEqual(read_calls(self.bin), [], "no converter ran")

    def test_a_linked_document_is_followed_to_what_it_leads_to(self):
        real = os.path.join(self.scratch, "real")
        os.makedirs(real)
        first, second = os.path.join(real, "first.rst"), os.path.join(real, "second.rst")
        for target in (first, second):
            with open(target, "w") as document:
                document.write("Title\n=====\n")
        os.remove(self.document)
        os.symlink(first, self.document)
        self.watch("--pdf")
        self.assert_converted(self.read_lines(1))

        def write(path):
            with open(path, "a") as document:
                document.write("More.\n")

        def replace(path):
            with open(path + ".new", "w") as document:
                document.write("Replaced\n========\n")
            os.replace(path + ".new", path)

        def relink(path):
            os.symlink(path, self.document + ".new")
            os.replace(self.document + ".new", self.document)

        steps = [("its target written in place", lambda: write(first)),
                 ("its target replaced by rename", lambda: replace(first)),
                 ("the link pointed elsewhere", lambda: relink(second)),
                 ("the new target written in place", lambda: write(second)),
                 ("the old target, no longer followed", None)]
        for name, act in steps:
            with self.subTest(step=name):
                if act is None:
                    write(first)
                    self.assert_quiet()
                    continue
                act()
                self.assert_converted(self.read_lines(1))
        self.assertIsNone(self.process.poll())

    def test_following_goes_on_when_the_folder_comes_back(self):
        gone = [b"quorel: Document gone: " + self.document.encode() +
                b" is not there any more; it is converted again when it is back."]
        moved = os.path.join(self.scratch, "moved")

        def remove_and_make_again():
            shutil.rmtree(self.folder)
            self.assertEqual(self.read_lines(1), gone)
            os.makedirs(self.folder)
            self.save("Back\n====\n")

        def rename_away_and_back():
            os.rename(self.folder, moved)
            self.assertEqual(self.read_lines(1), gone)
            with open(os.path.join(moved, "report.rst"), "a") as document:
                document.write("Saved where the folder went.\n")  # not the watched path: nothing to do
            self.assert_quiet()
            os.rename(moved, self.folder)

        self.watch("--pdf")
        self.assert_converted(self.read_lines(1))
        for name, act in (("the folder removed and made again", remove_and_make_again),
                          ("the folder renamed away and back", rename_away_and_back)):
            with self.subTest(case=name):
                act()
                self.assert_converted(self.read_lines(1))
                self.save("Saved again\n===========\n", by_rename=True)
                self.assert_converted(self.read_lines(1))
        self.assertIsNone(self.process.poll())

    def test_a_style_saved_while_watching_is_used_by_the_next_conversion(self):
        self.watch("--pdf")
        self.assert_converted(self.read_lines(1))
        for style in ("book-serif.json", "compact.json"):
            with self.subTest(style=style):
                # As the options window saves: written aside and renamed over.
                write_settings(self.config_path + ".new", {self.document: {"pdf.style": style}})
                os.replace(self.config_path + ".new", self.config_path)
                self.save(f"With {style}\n===========================\n")
                self.assert_converted(self.read_lines(1))
        self.assertEqual(self.styles_used(), ["default.json", "book-serif.json", "compact.json"])


# A converter that writes much to stderr, and starts a child that stays;
# with IGNORE set it takes no notice of SIGTERM, as its child does not.
GREEDY = (
    'for a; do case "$a" in *.rst) doc=$a ;; esac; done\n'
    'if grep -q IGNORE "$doc"; then trap "" TERM; fi\n'
    'sh -c \'trap "" TERM; echo $$ > "$0"; while :; do sleep 0.1; done\' "$(dirname "$0")/child.pid" &\n'
    'echo $$ > "$(dirname "$0")/converter.pid"\n'
    'while :; do echo "a line the converter writes, again and again, to its standard error" >&2; done\n')


class EndingTest(WatchRun):
    """Whatever quorel's stderr does, a signal ends it, its converter and
    what that started; a reader that goes away costs only the lines."""

    def setUp(self):
        super().setUp()
        for name in ("rst2pdf", "rst2html"):
            write_stand_in(self.bin, name, GREEDY)

    def pid_of(self, name: str) -> int:
        path = os.path.join(self.bin, name)
        deadline = time.monotonic() + 30
        while not (os.path.exists(path) and os.path.getsize(path) > 0):
            self.assertLess(time.monotonic(), deadline, f"{name} is written")
            time.sleep(0.05)
        with open(path) as text:
            return int(text.read())

    def gone(self, pid: int, within: float) -> bool:
        deadline = time.monotonic() + within
        while time.monotonic() < deadline:
            try:
                with open(f"/proc/{pid}/stat") as stat:
                    if stat.read().split(") ")[-1].startswith("Z"):
                        return True  # ended, waiting to be collected by whoever took it in
            except FileNotFoundError:
                return True
            time.sleep(0.05)
        return False

    def test_a_signal_ends_it_whatever_its_stderr_does(self):
        signals = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP)
        stderrs = ("a pipe nobody reads", "a pipe whose reader has gone")
        for how in stderrs:
            for number in signals:
                for switches in (("--pdf",), ("--watch", "--pdf")):
                    with self.subTest(stderr=how, signal=number.name, run=" ".join(switches)):
                        for leftover in ("converter.pid", "child.pid"):
                            if os.path.exists(os.path.join(self.bin, leftover)):
                                os.remove(os.path.join(self.bin, leftover))
                        reader, writer = os.pipe()
                        process = subprocess.Popen(
                            [self.quorel, *switches, self.document], stdout=subprocess.DEVNULL, stderr=writer,
                            env=headless_env(PATH=self.path),
                            preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
                        os.close(writer)
                        if how == "a pipe whose reader has gone":
                            os.close(reader)
                        converter, child = self.pid_of("converter.pid"), self.pid_of("child.pid")
                        time.sleep(0.5)  # the pipe fills, or the writes fail
                        self.assertIsNone(process.poll(), "still converting")
                        process.send_signal(number)
                        try:
                            self.assertEqual(process.wait(timeout=15), -number, "ended by the signal")
                        finally:
                            if process.poll() is None:
                                process.kill()
                                process.wait()
                            if how == "a pipe nobody reads":
                                os.close(reader)
                        self.assertTrue(self.gone(converter, 5), "the converter is gone")
                        self.assertTrue(self.gone(child, 5), "what it started is gone")

    def test_a_converter_that_ignores_the_signal_is_killed_after_a_grace_time(self):
        self.save("IGNORE\n")
        self.watch("--pdf")
        converter, child = self.pid_of("converter.pid"), self.pid_of("child.pid")
        started = time.monotonic()
        self.process.send_signal(signal.SIGTERM)
        self.assertEqual(self.process.wait(timeout=15), -signal.SIGTERM)
        self.assertLess(time.monotonic() - started, 8, "within the grace time, and not much more")
        self.assertTrue(self.gone(converter, 5), "the converter is gone")
        self.assertTrue(self.gone(child, 5), "what it started is gone")

    def test_a_reader_that_goes_away_costs_only_the_lines(self):
        for name in ("rst2pdf", "rst2html"):
            write_stand_in(self.bin, name, MOODY)
        cases = [("a failed conversion", ("--pdf",), "BROKEN\n", 1),
                 ("a conversion", ("--pdf",), "Title\n=====\n", 0)]
        for name, switches, text, status in cases:
            with self.subTest(case=name):
                self.save(text)
                reader, writer = os.pipe()
                os.close(reader)
                result = subprocess.run([self.quorel, *switches, self.document], stderr=writer,
                                        env=headless_env(PATH=self.path), timeout=60)
                os.close(writer)
                self.assertEqual(result.returncode, status)
        # A watch goes on after its stderr's reader went: each save still converts.
        self.save("Title\n=====\n")
        reader, writer = os.pipe()
        process = subprocess.Popen([self.quorel, "--watch", "--pdf", self.document], stderr=writer,
                                   stdout=subprocess.DEVNULL, env=headless_env(PATH=self.path))
        os.close(writer)
        self.addCleanup(lambda: (process.poll() is None and process.kill(), process.wait()))
        with os.fdopen(reader, "rb") as lines:
            self.assertTrue(lines.readline().startswith(b"quorel: Converted "))
        for attempt in range(3):
            clear_calls(self.bin)
            self.save(f"Save {attempt}\n======\n")
            deadline = time.monotonic() + 30
            while not read_calls(self.bin):
                self.assertLess(time.monotonic(), deadline, "the save is converted")
                self.assertIsNone(process.poll(), "the watch goes on")
                time.sleep(0.05)
        self.assertIsNone(process.poll(), "the watch goes on")


if __name__ == "__main__":
    import unittest
    unittest.main()
