"""A document opened only to pick a style fetches nothing: the previews'
converters (the real rst2pdf and rst2html) cannot reach the network, not
even a server on the machine itself, while what the document includes from
its own folder previews as it converts. An explicit conversion keeps the
converters' own behaviour."""
import glob
import os
import time

from options_window import OptionsWindowDriver, children_running, wait_until
from quorel_test import QuorelTestCase, read_calls, write_stand_in
from test_html_preview_viewer import RecordingServer, red_png

# Each directive names the server with a path of its own.
FETCHING = """
.. raw:: html
   :url: {url}/raw

.. csv-table:: Remote
   :url: {url}/table.csv

.. image:: {url}/image.png

.. figure:: {url}/figure.png

   A caption.
"""
LOCAL = """
.. include:: included.txt

.. image:: red.png
"""


class PreviewOfflineTest(OptionsWindowDriver, QuorelTestCase):
    def setUp(self):
        super().setUp()
        self.server = RecordingServer()
        self.addCleanup(self.server.stop)
        self.add_private_tmp()
        self.bin = os.path.join(self.scratch, "bin")
        # The real converters, behind stand-ins that note each start.
        for name in ("rst2pdf", "rst2html"):
            write_stand_in(self.bin, name, f'exec /usr/bin/{name} "$@"\n')
        self.env = dict(os.environ, TMPDIR=self.tmp, PATH=self.bin + os.pathsep + os.environ["PATH"])
        self.folder = os.path.join(self.scratch, "received")
        os.makedirs(self.folder)
        with open(os.path.join(self.folder, "included.txt"), "w") as included:
            included.write("Words from a file beside the document.\n")
        with open(os.path.join(self.folder, "red.png"), "wb") as picture:
            picture.write(red_png(60, 40))

    def write_document(self, body: str) -> str:
        path = os.path.join(self.folder, "doc.rst")
        with open(path, "w") as document:
            document.write("Received\n========\n" + body)
        return path

    def previewed(self, document: str) -> dict:
        """Opens the window on `document`, lets both pages convert, and
        returns the preview outputs made ({file name: contents})."""
        self.start("--config", document, env=self.env)
        wait_until(lambda: len(read_calls(self.bin)) >= 2, "both pages convert", 120)
        wait_until(lambda: not children_running(self.process.pid, b"rst2"), "the conversions end", 120)
        time.sleep(1)  # a late request would be seen now
        made = {}
        for path in glob.glob(os.path.join(self.tmp, "quorel-preview-*", "*")):
            with open(path, "rb") as output:
                made[os.path.basename(path)] = output.read()
        self.press_cancel()
        self.assertEqual(self.finish(), 0, self.stderr)
        return made

    def test_previews_fetch_nothing_a_document_names(self):
        url = f"http://127.0.0.1:{self.server.port}"
        document = self.write_document(FETCHING.format(url=url) + LOCAL)
        cases = [
            ("the window's previews", lambda: self.previewed(document), False),
            ("an explicit conversion to HTML", lambda: self.run_quorel("--html", document, env=self.env), True),
            ("an explicit conversion to PDF", lambda: self.run_quorel("--pdf", document, env=self.env), True),
        ]
        for name, run, fetches in cases:
            with self.subTest(run=name):
                self.server.requests.clear()
                run()
                if fetches:
                    self.assertNotEqual(self.server.requests, [], "the converter's own behaviour, as it is")
                else:
                    self.assertEqual(self.server.requests, [], "no request reached the server")

    def test_what_the_document_includes_from_its_folder_still_previews(self):
        made = self.previewed(self.write_document(LOCAL))
        pages = [contents for name, contents in made.items() if name.endswith(".html")]
        self.assertEqual(len(pages), 1, list(made))
        self.assertIn(b"Words from a file beside the document.", pages[0])
        self.assertEqual(len([name for name in made if name.endswith(".pdf")]), 1, list(made))


if __name__ == "__main__":
    import unittest
    unittest.main()
