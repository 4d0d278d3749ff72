"""The options window of the built program, driven with real pointer and key
events on the test's Xvfb display."""
import os
import shutil
import time
import xml.etree.ElementTree as ElementTree

from options_window import (STYLE_LIST, OptionsWindowDriver, find_window, listed, send_close_request, visible_windows,
                            wait_until, window_exists)
from quorel_test import QuorelTestCase, answer_box, write_settings, xdotool

# Style sheets of the test installation; readdir order is the list order.
PDF_STYLES = ["alpha.json", "beta.json", "native.json"]
HTML_STYLES = ["html4css1.css", "gamma.css", "delta.css"]


class OptionsWindowTest(OptionsWindowDriver, QuorelTestCase):
    def setUp(self):
        super().setUp()
        for kind in ("pdf", "html"):
            shutil.rmtree(os.path.join(self.install_dir, "styles", kind))
        self.pdf_folder = os.path.join(self.install_dir, "styles", "pdf")
        self.html_folder = os.path.join(self.install_dir, "styles", "html")
        for folder, names in ((self.pdf_folder, PDF_STYLES), (self.html_folder, HTML_STYLES + ["template.txt"])):
            os.makedirs(folder)
            for name in names:
                with open(os.path.join(folder, name), "w") as style:
                    style.write("\n")
        self.document = os.path.join(self.scratch, "doc.rst")
        with open(self.document, "w") as document:
            document.write("Title\n=====\n")
        self.process = None

    def config_bytes(self):
        if not os.path.exists(self.config_path):
            return None
        with open(self.config_path, "rb") as config:
            return config.read()

    def record(self, pdf_style: str, html_style: str) -> None:
        write_settings(self.config_path, {self.document: {"html.style": html_style, "pdf.style": pdf_style}})

    def recorded(self, document: str) -> dict:
        for entry in ElementTree.parse(self.config_path).getroot().iter("file-config"):
            if entry.findtext("filename") == document:
                return {var.get("name"): var.get("value") for var in entry.iter("var")}
        return {}

    def test_save_records_the_chosen_styles(self):
        pdf = listed(self.pdf_folder, "json")
        html = listed(self.html_folder, "css")
        # Not the preselected defaults, so that the choice shows.
        pdf_choice = next(name for name in reversed(pdf) if name != "native.json")
        html_choice = next(name for name in reversed(html) if name != "html4css1.css")

        self.start("--config", self.document)
        self.choose(pdf.index(pdf_choice))
        self.screenshot("options-window.png")
        self.show_page(1)
        self.choose(html.index(html_choice))
        self.screenshot("options-window-html.png")
        self.press_save()

        self.assertEqual(self.finish(), 0, self.stderr)
        self.assertEqual(self.recorded(self.document), {"pdf.style": pdf_choice, "html.style": html_choice})

    def test_save_records_both_formats_when_one_page_is_changed(self):
        self.record("NATIVE.JSON", "gone.css")
        self.start(self.document)  # no switch opens the window too
        self.show_page(1)
        self.choose(listed(self.html_folder, "css").index("gamma.css"))
        self.press_save()
        self.assertEqual(self.finish(), 0)
        # The PDF entry was preselected ignoring case and is recorded as listed.
        self.assertEqual(self.recorded(self.document), {"pdf.style": "native.json", "html.style": "gamma.css"})

    def test_cancel_and_close_box_leave_config_untouched(self):
        ways_to_leave = {
            "Cancel": lambda: self.press_cancel(),
            "close box": lambda: send_close_request(self.window),
        }
        for configured in (False, True):
            for way, leave in ways_to_leave.items():
                with self.subTest(way=way, configured=configured):
                    if configured:
                        self.record("alpha.json", "delta.css")
                    elif os.path.exists(self.config_path):
                        os.remove(self.config_path)
                    before = self.config_bytes()
                    self.start("--config", self.document)
                    self.choose(listed(self.pdf_folder, "json").index("beta.json"))
                    leave()
                    self.assertEqual(self.finish(), 0)
                    self.assertEqual(self.config_bytes(), before)

    def test_empty_document_path_warns_twice_writes_the_store_and_fails(self):
        self.record("alpha.json", "delta.css")
        before = self.recorded(self.document)
        self.start("--config", "")
        self.press_save()
        for _ in range(2):
            box = find_window("error")
            answer_box("error")
            wait_until(lambda: not window_exists(box), "the box goes away")
        self.assertEqual(self.finish(), 1)
        self.assertEqual(self.stderr.count(b"quorel: error: bad rst file"), 2)
        self.assertEqual(self.recorded(self.document), before)
        self.assertNotIn(b"<filename></filename>", self.config_bytes())

    def test_save_that_cannot_write_fails(self):
        os.makedirs(self.config_path)  # a folder where the settings file belongs
        self.start("--config", self.document)
        self.press_save()
        answer_box("error")
        self.assertNotEqual(self.finish(), 0)
        self.assertTrue(os.path.isdir(self.config_path))

    def test_escape_closes_an_open_list_then_cancels(self):
        self.record("alpha.json", "delta.css")
        before = self.config_bytes()
        self.start("--config", self.document)
        self.click(*STYLE_LIST)
        closed = visible_windows()
        xdotool("key", "alt+Down")
        wait_until(lambda: len(visible_windows()) > len(closed), "the list opens")
        time.sleep(0.2)
        opened = visible_windows() - closed
        xdotool("key", "Escape")
        wait_until(lambda: not opened & visible_windows(), "the list closes")
        time.sleep(0.3)
        self.assertIsNone(self.process.poll(), "the first Escape only closes the list")
        self.press_key("Escape")
        self.assertEqual(self.finish(), 0)
        self.assertEqual(self.config_bytes(), before)
