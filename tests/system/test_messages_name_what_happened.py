"""Each message names what happened, once: a document that is no file, a
preview folder removed or full, no display, a Save that fails. The built
program, with stand-in converters, in the real window where there is one."""
import os
import subprocess
import time

from options_window import PREVIEW_MARGIN, PREVIEW_TOP, OptionsWindowDriver, wait_until
from quorel_test import _READ_PRIMARY, GI_PYTHON, QuorelTestCase, headless_env, read_calls, write_stand_in, xdotool
from test_faults import WindowRun


def current_umask() -> int:
    mask = os.umask(0o22)
    os.umask(mask)
    return mask


class MessagesTest(OptionsWindowDriver, QuorelTestCase):
    def setUp(self):
        super().setUp()
        self.document = self.add_document()
        self.path = self.add_stand_ins("rst2pdf", "rst2html")

    def test_a_document_that_is_no_file_is_not_converted(self):
        fifo = os.path.join(self.scratch, "pipe.rst")
        os.mkfifo(fifo)
        folder = os.path.join(self.scratch, "folder.rst")
        os.makedirs(folder)
        for document in (fifo, folder):
            with self.subTest(document=os.path.basename(document)):
                result = self.run_quorel("--pdf", document, env=headless_env(PATH=self.path), timeout=30)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stderr.decode(),
                                 f"quorel: Conversion failed: {document} is not a regular file (a folder, a FIFO or"
                                 " a device), so rst2pdf was not run.\n")
                self.assertEqual(read_calls(self.bin), [])

    def test_an_output_that_is_no_file_is_not_written(self):
        # A FIFO would keep the converter waiting for ever; a folder or a device takes no output.
        for name, make in (("a FIFO", os.mkfifo), ("a folder", os.makedirs),
                           ("a device", lambda path: os.symlink("/dev/null", path))):
            with self.subTest(name):
                output = self.document + ".pdf"
                make(output)
                try:
                    result = self.run_quorel("--pdf", self.document, env=headless_env(PATH=self.path), timeout=30)
                finally:
                    if os.path.isdir(output) and not os.path.islink(output):
                        os.rmdir(output)
                    else:
                        os.remove(output)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stderr.decode(),
                                 f"quorel: Conversion failed: {output} is not a regular file (a folder, a FIFO or"
                                 " a device), so rst2pdf was not run.\n")
                self.assertEqual(read_calls(self.bin), [])

    def test_an_output_is_no_more_readable_than_its_document(self):
        write_stand_in(self.bin, "rst2pdf", 'cat "$5" > "$2"')
        secret = os.path.join(self.scratch, "secret.txt")
        with open(secret, "w") as file:
            file.write("Only mine\n=========\n")
        os.chmod(secret, 0o600)
        linked = os.path.join(self.scratch, "linked.rst")
        os.symlink(secret, linked)
        # A document others may read: the output as the converter makes it.
        for document, read_by_others in ((linked, 0), (self.document, 0o044 & ~current_umask())):
            with self.subTest(os.path.basename(document)):
                result = self.run_quorel("--pdf", document, env=headless_env(PATH=self.path), timeout=30)
                self.assertEqual(result.returncode, 0, result.stderr)
                output = document + ".pdf"
                with open(output) as made, open(document) as source:
                    self.assertEqual(made.read(), source.read())
                self.assertEqual(os.stat(output).st_mode & 0o044, read_by_others)
                os.remove(output)

    def test_without_a_display_the_window_is_said_to_fail_once(self):
        result = self.run_quorel("--config", self.document, env=headless_env(PATH=self.path))
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.decode(),
                         "quorel: Failed to open the options window: No display could be opened (is DISPLAY set?);"
                         " the options window needs one.\n")

    def test_a_save_failure_box_brings_no_toolkit_warning(self):
        os.makedirs(self.config_path)  # config.xml a folder: Save fails
        run = WindowRun([self.quorel, "--config", self.document], env=dict(os.environ, PATH=self.path)).save()
        self.assertEqual(run.status, 1)
        self.assertIn("quorel: error: Could not save the settings to", run.stderr_text)
        self.assertNotIn("Gtk-", run.stderr_text)

    def preview_text(self) -> str:
        """The preview's failure text, selected whole and copied as a person would."""
        deadline = time.monotonic() + 15
        text = ""
        while not text and time.monotonic() < deadline:
            self.click(PREVIEW_MARGIN + 40, PREVIEW_TOP + 40)
            xdotool("key", "ctrl+a")
            time.sleep(0.3)
            text = subprocess.run([GI_PYTHON, "-c", _READ_PRIMARY], capture_output=True, text=True,
                                  timeout=30).stdout
        return text

    def test_a_preview_says_what_became_of_its_folder(self):
        tmp = os.path.join(self.scratch, "tmp")
        os.makedirs(tmp)
        cases = {
            # A clean-up of temporary files removes the folder while the converter runs.
            "removed": ('rm -rf "$(dirname "$2")"; exit 1', tmp, "The folder the previews convert into, {folder},"
                        " was removed (by a clean-up of temporary files?)"),
            "full": ('head -c 3000000 /dev/zero > "$2" || exit 1', None, "rst2pdf failed: no space left in {folder}."),
        }
        for name, (body, where, expected) in cases.items():
            with self.subTest(name):
                if where is None:
                    if os.geteuid() != 0:
                        self.skipTest("a full file system needs a small one mounted, as root")
                    where = os.path.join(self.scratch, "small")
                    os.makedirs(where)
                    subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", where], check=True)
                    self.addCleanup(subprocess.run, ["umount", where])
                write_stand_in(self.bin, "rst2pdf", body)
                self.start("--config", self.document, env=dict(os.environ, PATH=self.path, TMPDIR=where))
                pdf_calls = lambda: [call for call in read_calls(self.bin) if call[0] == b"rst2pdf"]
                wait_until(pdf_calls, "the preview converts", 30)
                folder = os.path.dirname(pdf_calls()[0][2].decode())
                text = self.preview_text()
                self.press_cancel()
                self.assertEqual(self.finish(), 0, self.stderr)
                self.assertIn(expected.format(folder=folder), text)
                self.assertEqual(os.listdir(where), [])
                os.remove(os.path.join(self.bin, "calls.log"))
