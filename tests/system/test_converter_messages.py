"""What the converters say reaches the user: every byte of their stderr
passed on unchanged, their last lines in the box of a failure, the terminal
left to them, and a recorded style file that is missing said beforehand."""
import os
import pty
import subprocess
import time

from quorel_test import QuorelTestCase, box_text, headless_env, read_calls, write_settings, write_stand_in

# Written by a failing stand-in: 25 numbered lines, the last one without a newline.
TRACEBACK = "".join(f"Traceback line {number}\n" for number in range(1, 25)) + "LayoutError: too large"


class ConverterMessagesTest(QuorelTestCase):
    def setUp(self):
        super().setUp()
        self.document = self.add_document()
        self.path = self.add_stand_ins("rst2pdf", "rst2html")
        self.failed = (f"quorel: Conversion failed: rst2pdf exited with status 1 while converting {self.document} "
                       f"to {self.document}.pdf.\n").encode()

    def start(self, *args, env, **kwargs) -> subprocess.Popen:
        process = subprocess.Popen([self.quorel, *args], env=env, **kwargs)
        self.addCleanup(process.kill)
        return process

    def test_converter_stderr_is_passed_on_byte_for_byte(self):
        # Each stand-in also writes to stdout and copies its stdin: both stay Quorel's own.
        common = f'printf out; cat > "{self.scratch}/stdin.copy"\n'
        cases = [
            ("a traceback, then exit 1", f"printf '%s' '{TRACEBACK}' >&2; exit 1", TRACEBACK.encode(), 1),
            ("bytes that are not text", r"printf 'caf\351 \000\001\r\n\033[1mbold' >&2",
             b"caf\xe9 \x00\x01\r\n\x1b[1mbold", 0),
            ("a megabyte", "head -c 1048576 /dev/zero | tr '\\0' 'x' >&2", b"x" * 1048576, 0),
            ("stderr and stdout in turns", "for n in 1 2 3; do echo err$n >&2; echo o$n; done",
             b"err1\nerr2\nerr3\n", 0),
            ("killed after a line", "echo dying >&2; kill -KILL $$", b"dying\n", 1),
        ]
        for name, body, said, status in cases:
            with self.subTest(name):
                write_stand_in(self.bin, "rst2pdf", common + body)
                result = self.run_quorel("--pdf", self.document, env=headless_env(PATH=self.path), input=b"in")
                self.assertEqual(result.returncode, status)
                self.assertTrue(result.stdout.startswith(b"out"), result.stdout)
                with open(os.path.join(self.scratch, "stdin.copy"), "rb") as copy:
                    self.assertEqual(copy.read(), b"in")
                if status == 0:
                    self.assertEqual(result.stderr, said)
                else:
                    # The converter's bytes, then Quorel's one line, after a line break of its own.
                    self.assertTrue(result.stderr.startswith(said), result.stderr[-300:])
                    rest = result.stderr[len(said):].lstrip(b"\n")
                    self.assertEqual(rest.count(b"quorel: "), 1, rest)
                    self.assertTrue(rest.startswith(b"quorel: Conversion failed: rst2pdf "), rest)

    def test_the_failure_box_shows_the_converters_last_lines(self):
        write_stand_in(self.bin, "rst2pdf", f"printf '%s' '{TRACEBACK}' >&2; exit 1")
        process = self.start("--pdf", "--html", self.document, env=dict(os.environ, PATH=self.path),
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        text = box_text("Conversion failed", timeout=60)
        _, stderr = process.communicate(timeout=60)
        last_lines = TRACEBACK.split("\n")[-20:]
        self.assertEqual(text, f"rst2pdf exited with status 1 while converting {self.document} to {self.document}.pdf."
                               "\n\nLast messages from rst2pdf:\n" + "\n".join(last_lines))
        self.assertEqual(process.returncode, 1)
        self.assertEqual(stderr, TRACEBACK.encode() + b"\n" + self.failed)
        self.assertEqual(read_calls(self.bin)[-1][0], b"rst2html", "the next conversion still runs")

    def test_in_a_terminal_the_converter_writes_there_itself(self):
        # The stand-in tells what its stderr is: a terminal, or a pipe from Quorel.
        probe = os.path.join(self.scratch, "stderr-is")
        write_stand_in(self.bin, "rst2pdf", f'if [ -t 2 ]; then echo terminal; else readlink /proc/$$/fd/2; fi > "{probe}"\n'
                                            "echo converter says >&2; exit 2")
        for terminal in (True, False):
            with self.subTest(terminal=terminal):
                if terminal:
                    controller, stderr = pty.openpty()
                else:
                    controller, stderr = None, open(os.path.join(self.scratch, "stderr.log"), "w+b")
                process = self.start("--pdf", self.document, env=headless_env(PATH=self.path), stderr=stderr)
                self.assertEqual(process.wait(timeout=60), 1)
                with open(probe) as said:
                    kind = said.read().strip()
                if terminal:
                    os.close(stderr)
                    output = b""
                    while True:
                        try:
                            chunk = os.read(controller, 4096)
                        except OSError:  # the terminal's other end is closed: all is read
                            break
                        if not chunk:
                            break
                        output += chunk
                    os.close(controller)
                    self.assertEqual(kind, "terminal")
                else:
                    stderr.seek(0)
                    output = stderr.read()
                    stderr.close()
                    self.assertTrue(kind.startswith("pipe:"), kind)
                self.assertEqual(output.replace(b"\r\n", b"\n"),
                                 b"converter says\n" + self.failed.replace(b"status 1", b"status 2"))

    def test_a_reader_that_went_away_does_not_end_quorel(self):
        write_stand_in(self.bin, "rst2pdf", "head -c 300000 /dev/zero >&2; exit 0")
        read_end, write_end = os.pipe()
        os.close(read_end)
        try:
            result = subprocess.run([self.quorel, "--pdf", "--html", self.document], env=headless_env(PATH=self.path),
                                    stdout=subprocess.DEVNULL, stderr=write_end, timeout=60)
        finally:
            os.close(write_end)
        self.assertEqual(result.returncode, 0)
        self.assertEqual([call[0] for call in read_calls(self.bin)], [b"rst2pdf", b"rst2html"])

    def test_a_recorded_style_file_that_is_missing_is_said_before_the_converter_runs(self):
        styles = os.path.join(self.install_dir, "styles")
        cases = [
            ("--pdf", "pdf.style", "gone.json", "rst2pdf", "pdf",
             "rst2pdf will use its built-in default style instead"),
            ("--html", "html.style", "gone.css", "rst2html", "html",
             "rst2html will write the page without a style sheet, in the browser's default look"),
            ("--pdf", "pdf.style", "compact.json", "rst2pdf", "pdf", None),
            ("--pdf", "pdf.style", "", "rst2pdf", "pdf", None),
        ]
        for switch, variable, style, converter, folder, fallback in cases:
            with self.subTest(switch=switch, style=style):
                write_stand_in(self.bin, converter, "echo converter ran >&2")
                write_settings(self.config_path, {self.document: {variable: style}})
                started = time.monotonic()
                result = self.run_quorel(switch, self.document, env=headless_env(PATH=self.path))
                self.assertLess(time.monotonic() - started, 30)
                self.assertEqual(result.returncode, 0, result.stderr)
                said = b""
                if fallback:
                    said = (f'quorel: Style not found: The style file "{style}" recorded for {self.document} is not '
                            f"in {styles}/{folder}, so {fallback}. Choose a style in the options window.\n").encode()
                self.assertEqual(result.stderr, said + b"converter ran\n")
                # The converter still gets the recorded name, as before.
                expected = os.path.join(styles, folder, style or "default.json").encode()
                self.assertIn(expected, read_calls(self.bin)[-1])


if __name__ == "__main__":
    import unittest
    unittest.main()
