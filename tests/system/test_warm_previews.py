"""Previews from converters kept loaded are the documents the converters
make when started on their own: every shipped style, the real converters,
the real window."""
import os
import re
import shutil
import subprocess

from options_window import WARM_CONVERTER, OptionsWindowDriver, listed, processes_under, wait_until
from quorel_test import QuorelTestCase


def pdf_text_and_pages(path: str) -> tuple:
    text = subprocess.run(["pdftotext", path, "-"], capture_output=True, check=True, timeout=60).stdout
    info = subprocess.run(["pdfinfo", path], capture_output=True, text=True, check=True, timeout=60).stdout
    pages = [line.split()[1] for line in info.splitlines() if line.startswith("Pages:")]
    return text, int(pages[0])


def pdf_without_date_and_id(path: str) -> bytes:
    """The file's bytes, less what differs from run to run: the dates of
    its making and its identifier (made from them)."""
    with open(path, "rb") as pdf:
        data = pdf.read()
    data, dates = re.subn(rb"/(CreationDate|ModDate) \(D:[0-9+\-Z']*\)", rb"/\1 ()", data)
    data, ids = re.subn(rb"/ID\s*\[\s*<[0-9a-fA-F]*>\s*<[0-9a-fA-F]*>\s*\]", b"/ID []", data)
    assert dates == 2 and ids == 1, f"{path}: {dates} dates, {ids} identifiers"
    return data


class WarmPreviewsTest(OptionsWindowDriver, QuorelTestCase):
    def setUp(self):
        super().setUp()
        self.add_sample_document()
        self.add_private_tmp()
        self.kept = os.path.join(self.scratch, "kept")
        os.makedirs(self.kept)

    def converted(self, name: str, word: bytes) -> str:
        """Waits for the preview's file `name`, its conversion ended; a copy of it."""
        [folder] = [f for f in os.listdir(self.tmp) if f.startswith("quorel-preview-")]
        path = os.path.join(self.tmp, folder, name)
        wait_until(lambda: os.path.exists(path), f"{name} is converted", 120)
        self.settled_preview(word)
        copy = os.path.join(self.kept, name)
        shutil.copy(path, copy)
        return copy

    def direct(self, *command) -> None:
        subprocess.run(command, check=True, capture_output=True, timeout=300)

    def test_every_shipped_style_previews_as_its_converter_converts(self):
        styles = os.path.join(self.install_dir, "styles")
        pdf = listed(os.path.join(styles, "pdf"), "json")
        html = listed(os.path.join(styles, "html"), "css")
        self.start("--config", self.document, env=dict(os.environ, TMPDIR=self.tmp))
        previews = {}
        # The PDF page: first with no style chosen, then each style in turn.
        self.converted("pdf-1.pdf", b"rst2pdf")
        for number, style in enumerate(pdf, start=2):
            self.choose(pdf.index(style))
            previews[style] = self.converted(f"pdf-{number}.pdf", b"rst2pdf")
        # The HTML page converted ahead with its preselected style, then the others.
        self.show_page(1)
        previews["html4css1.css"] = self.converted("html-1.html", b"rst2html")
        others = [style for style in html if style != "html4css1.css"]
        for number, style in enumerate(others, start=2):
            self.choose(html.index(style))
            previews[style] = self.converted(f"html-{number}.html", b"rst2html")
        helpers = processes_under(self.process.pid, WARM_CONVERTER)
        self.assertEqual(len(helpers), 2, "both converters were kept loaded")
        self.press_cancel()
        self.assertEqual(self.finish(), 0, self.stderr)

        for style in pdf:
            with self.subTest(style=style):
                alone = os.path.join(self.kept, f"alone-{style}.pdf")
                self.direct("rst2pdf", "-o", alone, "-s", os.path.join(styles, "pdf", style), self.document)
                warm_text, warm_pages = pdf_text_and_pages(previews[style])
                text, pages = pdf_text_and_pages(alone)
                self.assertEqual(warm_pages, pages)
                self.assertEqual(warm_text, text)
                # The fonts and style sheets parsed ahead make no difference.
                self.assertEqual(pdf_without_date_and_id(previews[style]), pdf_without_date_and_id(alone))
        for style in html:
            with self.subTest(style=style):
                alone = os.path.join(self.kept, f"alone-{style}.html")
                self.direct("rst2html", "--traceback", "-i", "utf-8", "-o", "utf-8", "--stylesheet",
                            os.path.join(styles, "html", style), "--template",
                            os.path.join(styles, "html", "template.txt"), self.document, alone)
                with open(previews[style], "rb") as warm, open(alone, "rb") as started:
                    self.assertEqual(warm.read(), started.read())
