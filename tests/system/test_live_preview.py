"""The options window with the real converter as a writer meets it: every
page of a long document to scroll through, and a preview that follows the
editor's saves, once per burst of them."""
import os
import shutil
import subprocess
import time

from options_window import (PREVIEW_FROM_BOTTOM, PREVIEW_MARGIN, PREVIEW_TOP, OptionsWindowDriver, wait_until)
from quorel_test import QuorelTestCase, read_calls, write_stand_in, xdotool

# Where the "Page N of M" line sits: the bottom of the preview area.
PAGE_LINE_HEIGHT = 22


def long_document(pages: int, title: str = "Chapter") -> str:
    """A document of `pages` pages: one section per page."""
    sections = []
    for page in range(1, pages + 1):
        heading = f"{title} {page}"
        sections.append(f"{heading}\n{'=' * len(heading)}\n\n" + f"Text of {heading.lower()}. " * 20 + "\n")
    return "\n.. raw:: pdf\n\n   PageBreak\n\n".join(sections)


class LivePreviewTest(OptionsWindowDriver, QuorelTestCase):
    def setUp(self):
        super().setUp()
        self.documents = os.path.join(self.scratch, "documents")
        os.makedirs(self.documents)
        self.document = os.path.join(self.documents, "book.rst")
        self.add_private_tmp()
        # The real converter, behind a stand-in that notes each run.
        self.bin = os.path.join(self.scratch, "bin")
        write_stand_in(self.bin, "rst2pdf", f'exec {shutil.which("rst2pdf")} "$@"')
        self.env = dict(os.environ, TMPDIR=self.tmp, PATH=self.bin + os.pathsep + os.environ["PATH"])

    def save(self, text: str, by_rename: bool = False) -> None:
        target = os.path.join(self.documents, ".book.rst.swp") if by_rename else self.document
        with open(target, "w") as document:
            document.write(text)
        if by_rename:
            os.replace(target, self.document)

    def conversions(self) -> int:
        return len(read_calls(self.bin))

    def page_line(self) -> bytes:
        """The pixels of the "Page N of M" line below the pages."""
        top = self.y + self.height - PREVIEW_FROM_BOTTOM - PAGE_LINE_HEIGHT + 12
        grab = subprocess.run(["import", "-window", "root", "-crop",
                               f"{self.width - 2 * PREVIEW_MARGIN}x{PAGE_LINE_HEIGHT}+{self.x + PREVIEW_MARGIN}+{top}",
                               "-depth", "8", "rgb:-"], capture_output=True, timeout=30, check=True)
        return grab.stdout

    def focus_pages(self) -> None:
        """A click in the pages gives them the keys; the pointer stays there."""
        self.click(self.width // 2, PREVIEW_TOP + 100)

    def test_a_long_document_scrolls_to_its_later_pages(self):
        self.save(long_document(12))
        self.start("--config", self.document, env=self.env)
        self.settled_preview(b"rst2pdf")
        self.focus_pages()
        first = self.settled_preview(b"rst2pdf")  # with the focus shown
        first_line = self.page_line()
        self.screenshot("pages-first.png")
        for key, what in (("End", "the last page"), ("Page_Up", "the page before"), ("Home", "the first page")):
            with self.subTest(key=key):
                xdotool("key", key)
                if key == "Home":
                    wait_until(lambda: self.preview_pixels() == first, "back at the first page")
                    self.assertEqual(self.page_line(), first_line, "the line says page 1 again")
                    continue
                shown = self.settled_preview(b"rst2pdf", changed_from=first)
                self.screenshot(f"pages-{key}.png")
                self.assertNotEqual(shown, first, what)
                self.assertNotEqual(self.page_line(), first_line, "the line tells another page")
        self.assertEqual(self.conversions(), 1, "scrolling converts nothing")
        self.press_cancel()
        self.assertEqual(self.finish(), 0, self.stderr)

    def test_the_preview_follows_the_editors_saves_once_per_burst(self):
        self.save(long_document(1, "Before"))
        self.start("--config", self.document, env=self.env)
        before = self.settled_preview(b"rst2pdf")
        self.assertEqual(self.conversions(), 1)

        # Written in place, then at once replaced by rename: one conversion, of the latest.
        self.save(long_document(1, "Half-way"))
        self.save("After\n=====\n\n" + "A table follows.\n\n" + "=====  =====\nA      B\n=====  =====\n1      2\n"
                  "=====  =====\n", by_rename=True)
        wait_until(lambda: self.conversions() >= 2, "the save is converted", 30)
        after = self.settled_preview(b"rst2pdf", changed_from=before)
        self.screenshot("followed-save.png")
        time.sleep(1)
        self.assertEqual(self.conversions(), 2, "one conversion for two saves in quick succession")
        self.assertNotEqual(after, before)
        [_, call] = read_calls(self.bin)
        self.assertEqual(call[-1].decode(), self.document)

        self.press_cancel()
        self.assertEqual(self.finish(), 0, self.stderr)
        self.assertEqual(os.listdir(self.tmp), [], "nothing left behind")

    def test_a_linked_document_and_a_folder_that_comes_back_are_followed(self):
        real = os.path.join(self.scratch, "real")
        os.makedirs(real)
        target = os.path.join(real, "book.rst")
        with open(target, "w") as document:
            document.write(long_document(1, "First"))
        os.symlink(target, self.document)
        self.start("--config", self.document, env=self.env)
        wait_until(lambda: self.conversions() >= 1, "the first conversion", 60)

        def save_target():
            with open(target, "w") as document:
                document.write(long_document(1, "Saved"))

        def remove_and_make_again():
            shutil.rmtree(self.documents)
            time.sleep(1)  # seen gone first
            os.makedirs(self.documents)
            os.symlink(target, self.document)

        for count, (name, act) in enumerate((("the link's target saved", save_target),
                                             ("the folder removed and made again", remove_and_make_again),
                                             ("the target saved after that", save_target)), start=2):
            with self.subTest(step=name):
                act()
                wait_until(lambda: self.conversions() >= count, "converted again", 60)
        wait_until(lambda: b"rst2pdf" not in subprocess.run(["ps", "-o", "args=", "--ppid", str(self.process.pid)],
                                                              capture_output=True).stdout, "the conversion ends", 60)
        self.press_cancel()
        self.assertEqual(self.finish(), 0, self.stderr)
        self.assertEqual(os.listdir(self.tmp), [], "nothing left behind")


if __name__ == "__main__":
    import unittest
    unittest.main()
