"""The options window's previews in the built program, with the real
converters and with slow stand-ins, driven with the pointer and keys."""
import os
import shutil
import signal
import time

from options_window import OptionsWindowDriver, listed, send_close_request, wait_until
from quorel_test import QuorelTestCase, clear_calls, read_calls, running, write_stand_in


class PreviewTest(OptionsWindowDriver, QuorelTestCase):
    def setUp(self):
        super().setUp()
        self.add_sample_document()
        self.add_private_tmp()
        self.env = dict(os.environ, TMPDIR=self.tmp)

    def preview_folders(self) -> list:
        return [name for name in os.listdir(self.tmp) if name.startswith("quorel-preview-")]

    def assert_nothing_left(self):
        self.assertEqual(self.preview_folders(), [], "the private folder is removed")
        self.assertEqual(os.listdir(self.documents), ["sample.rst"], "nothing is written beside the document")

    def test_the_preview_follows_the_chosen_style(self):
        pdf = listed(os.path.join(self.install_dir, "styles", "pdf"), "json")
        html = listed(os.path.join(self.install_dir, "styles", "html"), "css")
        self.start("--config", self.document, env=self.env)
        self.assertEqual(len(self.preview_folders()), 1)

        shots = {}
        last = self.settled_preview(b"rst2pdf")
        for style in ("compact.json", "book-serif.json"):
            self.choose(pdf.index(style))
            shots[style] = last = self.settled_preview(b"rst2pdf", changed_from=last)
            self.screenshot(f"preview-pdf-{style}.png")
        self.assertNotEqual(shots["compact.json"], shots["book-serif.json"], "another style, another picture")
        # Back to the first: the kept result, with no new conversion.
        [folder] = self.preview_folders()
        converted = sorted(os.listdir(os.path.join(self.tmp, folder)))
        self.choose(pdf.index("compact.json"))
        back = self.settled_preview(b"rst2pdf", changed_from=last)
        self.screenshot("preview-pdf-back.png")
        self.assertEqual(back, shots["compact.json"])
        self.assertEqual(sorted(os.listdir(os.path.join(self.tmp, folder))), converted, "nothing converted again")

        self.show_page(1)
        # The web view is up before the list is worked.
        last = self.settled_preview(b"rst2html", changed_from=back)
        for style in ("dark.css", "html4css1.css"):
            self.choose(html.index(style))
            shots[style] = last = self.settled_preview(b"rst2html", changed_from=last)
            self.screenshot(f"preview-html-{style}.png")
        self.assertNotEqual(shots["dark.css"], shots["html4css1.css"])

        self.press_cancel()
        self.assertEqual(self.finish(), 0, self.stderr)
        self.assertFalse(os.path.exists(self.config_path))
        self.assert_nothing_left()

    def test_a_missing_or_empty_document_previews_the_shipped_sample(self):
        # The real converter, behind a stand-in that notes what it is asked to convert.
        bin_folder = os.path.join(self.scratch, "bin")
        write_stand_in(bin_folder, "rst2pdf", f'exec {shutil.which("rst2pdf")} "$@"')
        env = dict(self.env, PATH=bin_folder + os.pathsep + os.environ["PATH"])
        empty = os.path.join(self.documents, "empty.rst")
        open(empty, "w").close()
        sample = os.path.join(self.install_dir, "samples", "sample.rst")
        for document in (empty, os.path.join(self.documents, "missing.rst")):
            with self.subTest(document=os.path.basename(document)):
                clear_calls(bin_folder)
                self.start("--config", document, env=env)
                [folder] = self.preview_folders()
                output = os.path.join(self.tmp, folder, "pdf-1.pdf")
                wait_until(lambda: read_calls(bin_folder), "the preview starts", 30)
                self.settled_preview(b"rst2pdf")
                self.assertTrue(os.path.exists(output), "converted well")
                if document == empty:
                    self.screenshot("preview-sample.png")
                [call] = read_calls(bin_folder)
                self.assertEqual(call[-1].decode(), sample)
                self.assertEqual(call[2].decode(), output)
                self.press_cancel()
                self.assertEqual(self.finish(), 0, self.stderr)
                self.assertEqual(sorted(os.listdir(self.documents)), ["empty.rst", "sample.rst"])

    def test_leaving_while_a_preview_runs_ends_it_and_leaves_nothing(self):
        # A converter that takes its time: the window must not wait for it.
        bin_folder = os.path.join(self.scratch, "bin")
        write_stand_in(bin_folder, "rst2pdf", 'echo $$ > "$(dirname "$0")/slow.pid"\nexec sleep 60')
        env = dict(self.env, PATH=bin_folder + os.pathsep + os.environ["PATH"])
        pid_file = os.path.join(bin_folder, "slow.pid")
        ways_to_leave = {
            "Save": (self.press_save, 0, True),
            "Cancel": (self.press_cancel, 0, False),
            "close box": (lambda: send_close_request(self.window), 0, False),
            "Escape": (lambda: self.press_key("Escape"), 0, False),
            "Enter": (lambda: self.press_key("Return"), 0, True),
            "SIGTERM": (lambda: self.process.send_signal(signal.SIGTERM), 128 + signal.SIGTERM, False),
        }
        settings = ('<?xml version="1.0" encoding="utf-8"?>\n<quorel>\n  <file-config>\n'
                    '    <filename>/home/ann/notes.rst</filename>\n'
                    '    <var name="pdf.style" value="compact.json"/>\n  </file-config>\n</quorel>\n')
        for way, (leave, status, saves) in ways_to_leave.items():
            with self.subTest(way=way):
                with open(self.config_path, "w") as config:
                    config.write(settings)
                if os.path.exists(pid_file):
                    os.remove(pid_file)
                self.start("--config", self.document, env=env)
                wait_until(lambda: os.path.exists(pid_file) and os.path.getsize(pid_file) > 0, "the preview starts")
                with open(pid_file) as text:
                    converter = int(text.read())
                self.assertEqual(len(self.preview_folders()), 1)
                started = time.monotonic()
                leave()
                self.assertEqual(self.finish(), status, self.stderr)
                self.assertLess(time.monotonic() - started, 5, "leaving does not wait for the converter")
                self.assertFalse(os.path.exists(f"/proc/{converter}"), "the converter is ended")
                self.assert_nothing_left()
                with open(self.config_path) as config:
                    written = config.read()
                if saves:
                    self.assertIn(f"<filename>{self.document}</filename>", written)
                    self.assertIn("/home/ann/notes.rst", written)
                else:
                    self.assertEqual(written, settings, "config.xml is left as it was")

    def test_a_window_killed_outright_is_cleaned_up_by_the_next(self):
        # Killed, the window can neither end its converter nor remove its
        # folder; the next window to start does both.
        bin_folder = os.path.join(self.scratch, "bin")
        write_stand_in(bin_folder, "rst2pdf", 'echo $$ > "$(dirname "$0")/slow.pid"\nexec sleep 60')
        env = dict(self.env, PATH=bin_folder + os.pathsep + os.environ["PATH"])
        pid_file = os.path.join(bin_folder, "slow.pid")
        self.start("--config", self.document, env=env)
        wait_until(lambda: os.path.exists(pid_file) and os.path.getsize(pid_file) > 0, "the preview starts")
        with open(pid_file) as text:
            converter = int(text.read())
        [abandoned] = self.preview_folders()
        self.process.kill()
        self.finish()
        os.remove(pid_file)

        write_stand_in(bin_folder, "rst2pdf", "exit 0")
        self.start("--config", self.document, env=env)
        wait_until(lambda: abandoned not in self.preview_folders(), "the abandoned folder is removed")
        wait_until(lambda: not running(converter), "the abandoned converter is ended")
        self.assertEqual(len(self.preview_folders()), 1, "the new window's own folder stays")
        self.press_cancel()
        self.assertEqual(self.finish(), 0, self.stderr)
        self.assert_nothing_left()

