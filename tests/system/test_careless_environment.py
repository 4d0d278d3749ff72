"""What a careless environment or a hostile file does to the built program:
for each, what the user is told, the exit status, and what is left behind."""
import os
import signal
import subprocess
import time

from quorel_test import (QuorelTestCase, answer_box, find_window, headless_env, read_calls, settings_bytes,
                         write_settings, write_stand_in, xdotool)
from test_faults import WindowRun, recorded


def click_save(window: str) -> None:
    geometry = dict(line.split("=", 1) for line in xdotool("getwindowgeometry", "--shell", window).stdout.split())
    x, y = int(geometry["X"]), int(geometry["Y"])
    width, height = int(geometry["WIDTH"]), int(geometry["HEIGHT"])
    xdotool("mousemove", str(x + width - 20), str(y + height - 15), "click", "1")


def visible_quorel_windows() -> set:
    return set(xdotool("search", "--onlyvisible", "--name", "^Quorel$").stdout.split())


class CarelessEnvironmentTest(QuorelTestCase):
    def setUp(self):
        super().setUp()
        self.document = self.add_document()
        self.path = self.add_stand_ins("rst2pdf", "rst2html")

    def start(self, *args, env=None, **kwargs) -> subprocess.Popen:
        process = subprocess.Popen([self.quorel, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   env=env, **kwargs)
        self.addCleanup(process.kill)
        return process

    def test_two_windows_keep_each_others_settings(self):
        write_settings(self.config_path, {"/kept/other.rst": {"pdf.style": "kept.json"}})
        one, two = os.path.join(self.scratch, "one.rst"), os.path.join(self.scratch, "two.rst")
        first = self.start("--config", one)
        first_window = find_window("Quorel", timeout=60)
        second = self.start("--config", two)
        deadline = time.monotonic() + 60
        while not visible_quorel_windows() - {first_window}:
            self.assertLess(time.monotonic(), deadline, "the second window did not appear")
            time.sleep(0.1)
        second_window = (visible_quorel_windows() - {first_window}).pop()
        # Both open at the same place; side by side, each Save is clicked in its own window.
        xdotool("windowmove", "--sync", second_window, "700", "300")
        time.sleep(0.3)
        click_save(first_window)
        self.assertEqual(first.wait(timeout=30), 0)
        click_save(second_window)
        self.assertEqual(second.wait(timeout=30), 0)
        with open(self.config_path, "rb") as config:
            entries = recorded(config.read())
        self.assertEqual(set(entries), {b"/kept/other.rst", one.encode(), two.encode()})

    def test_kept_copies_are_never_overwritten(self):
        for number, garbage in enumerate([b"<quorel><first", b"<quorel><second"]):
            with open(self.config_path, "wb") as config:
                config.write(garbage)
            run = WindowRun([self.quorel, "--config", self.document]).save(["error"])
            self.assertEqual(run.status, 0, run.stderr_text)
            kept = self.config_path + (".bad" if number == 0 else ".bad.1")
            self.assertIn(f"it was kept as {kept} and replaced", run.stderr_text)
            with open(kept, "rb") as copy:
                self.assertEqual(copy.read(), garbage)

    def test_entry_too_long_to_store_is_refused_at_save(self):
        write_settings(self.config_path, {"/kept/other.rst": {"pdf.style": "kept.json"}})
        for name, document in [("66,000 characters", "/" + "p" * 66000 + ".rst"),
                               ("14,000 ampersands", "/" + "&" * 14000 + ".rst")]:
            with self.subTest(name):
                run = WindowRun([self.quorel, "--config", document]).save()
                self.assertEqual(run.status, 1)
                self.assertIn("is longer than a settings file can hold", run.stderr_text)
                # The file still loads: the other document keeps its style.
                result = self.run_quorel("--pdf", "/kept/other.rst", env=headless_env(PATH=self.path))
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertTrue(read_calls(self.bin)[-1][4].endswith(b"/styles/pdf/kept.json"))

    def test_closed_standard_streams_are_never_written_into_other_files(self):
        # With stderr closed, the message must not go into the display's
        # connection (which would hang) or any other file.
        process = subprocess.Popen([self.quorel, "--pdf", self.document], stdout=subprocess.DEVNULL,
                                   env=dict(os.environ, PATH=os.path.join(self.scratch, "none")),
                                   preexec_fn=lambda: os.close(2))
        self.addCleanup(process.kill)
        answer_box("Failed to execute command", timeout=60)
        self.assertEqual(process.wait(timeout=30), 1)

    def test_huge_settings_file_is_refused_quickly(self):
        with open(self.config_path, "wb") as config:
            config.truncate(64 << 30)  # sparse: costs no disk
        started = time.monotonic()
        result = self.run_quorel("--pdf", self.document, env=headless_env(PATH=self.path), timeout=30)
        self.assertLess(time.monotonic() - started, 10)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(f"quorel: error: The settings file {self.config_path} is 65536 MB, larger than any settings "
                      "file; it was not read.".encode(), result.stderr)
        self.assertTrue(read_calls(self.bin)[0][4].endswith(b"/styles/pdf/default.json"))

    def test_ending_signals_are_passed_on_to_the_converter(self):
        pid_file = os.path.join(self.scratch, "converter.pid")
        write_stand_in(self.bin, "rst2pdf", f'echo $$ > "{pid_file}"\nexec sleep 60')
        for sent in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=sent.name):
                if os.path.exists(pid_file):
                    os.remove(pid_file)
                process = self.start("--pdf", "--html", self.document, env=headless_env(PATH=self.path))
                deadline = time.monotonic() + 30
                while not (os.path.exists(pid_file) and os.path.getsize(pid_file)):
                    self.assertLess(time.monotonic(), deadline, "the converter did not start")
                    time.sleep(0.05)
                with open(pid_file) as file:
                    converter = int(file.read())
                process.send_signal(sent)
                self.assertEqual(process.wait(timeout=30), -sent)
                process.communicate()
                with self.assertRaises(ProcessLookupError):
                    os.kill(converter, 0)
                self.assertNotIn(b"rst2html", b"".join(call[0] for call in read_calls(self.bin)))

    def test_settings_problems_are_counted_once(self):
        entries = b"".join(b"  <file-config><var name=\"pdf.style\" value=\"x\"/></file-config>\n" for _ in range(1000))
        with open(self.config_path, "wb") as config:
            config.write(b"<quorel>\n" + entries + b"</quorel>\n")
        result = self.run_quorel("--pdf", self.document, env=headless_env(PATH=self.path))
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stderr, f"quorel: error: no file name, not saving vars (1000 times, in "
                                        f"{self.config_path})\n".encode())

    def test_failing_converter_is_reported(self):
        cases = [("exits 3", "exit 3", 1, "rst2pdf exited with status 3"),
                 ("killed", "kill -KILL $$", 1, "rst2pdf was ended by signal 9 (Killed)")]
        for name, body, status, how in cases:
            for display in (False, True):
                with self.subTest(name, display=display):
                    write_stand_in(self.bin, "rst2pdf", body)
                    env = dict(os.environ, PATH=self.path) if display else headless_env(PATH=self.path)
                    process = self.start("--pdf", "--html", self.document, env=env)
                    if display:
                        answer_box("Conversion failed", timeout=60)
                    _, stderr = process.communicate(timeout=60)
                    self.assertEqual(process.returncode, status)
                    self.assertEqual(stderr, f"quorel: Conversion failed: {how} while converting {self.document} "
                                             f"to {self.document}.pdf.\n".encode())
                    self.assertEqual(read_calls(self.bin)[-1][0], b"rst2html", "the next conversion still runs")

    def test_recorded_style_outside_its_folder_is_not_used(self):
        for style in ["../../../tmp/x/secret.css", "/etc/passwd", "..", "sub/inner.css"]:
            with self.subTest(style):
                write_settings(self.config_path, {self.document: {"html.style": style}})
                result = self.run_quorel("--html", self.document, env=headless_env(PATH=self.path))
                self.assertEqual(result.returncode, 1)
                self.assertIn(f'quorel: Conversion failed: The style "{style}" recorded for {self.document} is not '
                              f"the name of a file in styles/html/, so rst2html was not run.".encode(), result.stderr)
                self.assertEqual(read_calls(self.bin), [])

    def test_converter_is_looked_up_in_absolute_path_entries_only(self):
        downloaded = os.path.join(self.scratch, "downloads")
        write_stand_in(downloaded, "rst2pdf")
        empty = os.path.join(self.scratch, "empty")
        os.makedirs(empty)
        for path in ["", ":", empty + ":", ":" + empty, ".", "downloads"]:
            with self.subTest(PATH=path):
                result = self.run_quorel("--pdf", self.document, env=headless_env(PATH=path),
                                         cwd=downloaded if path != "downloads" else self.scratch)
                self.assertEqual(result.returncode, 1)
                self.assertIn(b"No such file or directory", result.stderr)
                self.assertEqual(read_calls(downloaded), [])

    def test_ignored_child_signals_do_not_lose_exit_statuses(self):
        result = self.run_quorel("--pdf", "--html", self.document, env=headless_env(PATH=self.path),
                                 preexec_fn=lambda: signal.signal(signal.SIGCHLD, signal.SIG_IGN))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(len(read_calls(self.bin)), 2)
