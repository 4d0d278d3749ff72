"""A converter that is not on PATH: the box, stderr, and the conversion after it."""
import os
import subprocess

from quorel_test import QuorelTestCase, answer_box, find_window, headless_env, read_calls, write_stand_in

CAPTION = "Failed to execute command"


class MissingConverterTest(QuorelTestCase):
    def setUp(self):
        super().setUp()
        # Only the HTML stand-in is on PATH; its shell builtins need nothing else.
        self.bin = os.path.join(self.scratch, "bin")
        write_stand_in(self.bin, "rst2html")
        self.document = os.path.join(self.scratch, "my notes.rst")
        styles = os.path.join(self.install_dir, "styles", "pdf", "default.json")
        self.box_text = (f'CreateProcess failed.\nCmdline: rst2pdf -o "{self.document}.pdf" '
                         f'-s "{styles}" "{self.document}"\nNo such file or directory')

    def said(self, text: str) -> bytes:
        """The stderr lines of a message: every line of its text prefixed."""
        return "".join(f"quorel: {CAPTION}: {line}\n" for line in text.split("\n")).encode()

    def start(self, env):
        process = subprocess.Popen([self.quorel, "--pdf", "--html", self.document], env=env,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.addCleanup(process.kill)
        return process

    def test_box_is_answered_then_html_still_runs(self):
        self.assertIn("DISPLAY", os.environ)
        process = self.start(dict(os.environ, PATH=self.bin))

        # The box waits for its answer: nothing else runs before it.
        find_window(CAPTION)
        self.assertEqual(read_calls(self.bin), [])
        answer_box(CAPTION)
        stdout, stderr = process.communicate(timeout=60)

        self.assertNotEqual(process.returncode, 0)
        self.assertIn(self.said(self.box_text), stderr)
        self.assertEqual([call[0] for call in read_calls(self.bin)], [b"rst2html"])

    def test_without_a_display_the_message_goes_to_stderr_only(self):
        not_executable = os.path.join(self.scratch, "not-executable")
        os.makedirs(not_executable)
        with open(os.path.join(not_executable, "rst2pdf"), "w") as script:
            script.write("#!/bin/sh\n")
        cases = [("not on PATH", self.bin, "No such file or directory"),
                 ("not executable", not_executable + os.pathsep + self.bin, "Permission denied")]
        for name, path, reason in cases:
            with self.subTest(name):
                if os.path.exists(os.path.join(self.bin, "calls.log")):
                    os.remove(os.path.join(self.bin, "calls.log"))
                process = self.start(headless_env(PATH=path))
                stdout, stderr = process.communicate(timeout=60)

                self.assertNotEqual(process.returncode, 0)
                self.assertIn(self.said(self.box_text.replace("No such file or directory", reason)), stderr)
                self.assertEqual([call[0] for call in read_calls(self.bin)], [b"rst2html"])

    def test_both_missing_are_both_reported(self):
        process = self.start(headless_env(PATH=os.path.join(self.scratch, "empty")))
        stdout, stderr = process.communicate(timeout=60)

        self.assertNotEqual(process.returncode, 0)
        self.assertEqual(stderr.count(f"{CAPTION}: CreateProcess failed.\nquorel: {CAPTION}: Cmdline: ".encode()), 2)
        self.assertIn(b"Cmdline: rst2html --traceback", stderr)
