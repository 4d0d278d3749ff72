"""Every shipped style on real documents: each document converted with each style by the built
quorel, then checked as a reader would look at it (see style_layout.py for how)."""
import glob
import json
import os
import re
import shutil
import sys
import tempfile
import time
import unittest

import style_layout as layout
from quorel_test import QuorelTestCase

# Styles that claim Chinese, Japanese and Korean; the others cover Latin,
# Greek, Cyrillic and technical symbols only.
CJK_STYLES = {"cjk-sans.json"}
CJK_DOCUMENTS = {"zh-reporting-issues", "ja-howto", "ko-howto", "zh-tw-howto"}
# rst2pdf stops on the first formula matplotlib's mathtext cannot parse, with
# its own default style as well; that document is checked in HTML only.
HTML_ONLY = {"mathematics"}
# Characters the fonts of a style lack, as the README says; any other
# character drawn without a glyph is a fault. The built fonts leave none
# but CJK in the Latin styles.
DOCUMENTED_GAPS = {}

FIELD_NAMES = {
    "demo": ["Author:", "Address:", "Contact:", "Authors:", "Organization:", "Version:", "Status:",
             "Copyright:"],
    "kvm-api": ["Capability:", "Architectures:", "Type:", "Parameters:", "Returns:"],
    "directives": ["Elements:", "Arguments:", "Options:", "Content:"],
}


def pdf_cases(document, style):
    """(check name, function returning a list of faults) for one PDF."""
    return [
        ("fonts embedded, every character drawn has a glyph", lambda c: glyph_faults(c, style)),
        # The converter widens tables with narrow columns past the frame even
        # with its own style (ConverterLimitTest): words outside only in the
        # rows where its are.
        ("no words off the paper, or outside the frame where the converter's style keeps them in",
         lambda c: outside_faults(c)),
        ("no words printed over each other", lambda c: layout.overlapping_words(c.pages)[:10]),
        ("text no smaller than 5 pt", lambda c: [f"{size:.1f} pt"] if (size := layout.smallest_text(c.pages)) < 5
         else []),
    ] + ([("field names whole", lambda c: layout.broken_words(c.pages, FIELD_NAMES[document]))]
         if document in FIELD_NAMES else []) + [
        # Every titled table of the document, whole titles ("Table 1-10: ..."
        # cannot pass for "Table 1-1: ...").
        ("captions on the page of their table",
         lambda c: layout.captions_at_page_end(c.pages, layout.table_titles(c.source), c.style_file))] + (
        [("CJK lines without wide gaps", lambda c: layout.wide_gaps(c.pages)[:10])]
        if document in CJK_DOCUMENTS and style in CJK_STYLES else []) + (
        [("formulas typeset", math_faults)] if document == "memory-model" else [])


def outside_faults(conversion):
    reference = conversion.reference
    past = layout.words_past_converter(conversion.pages, conversion.style_file,
                                       getattr(reference, "pages", None))
    return [f"{len(past)} words off the paper or outside the frame where the converter's style keeps the text in"] \
        + past[:10] if past else []


def glyph_faults(conversion, style):
    faults = []
    for name, font in conversion.fonts.items():
        if not font["embedded"]:
            faults.append(f"{name} not embedded")
        missing = [c for c in font["missing"] if (style in CJK_STYLES or not layout.is_cjk(c))
                   and c not in DOCUMENTED_GAPS.get(style, ())]
        if missing:
            faults.append(f"{name} has no glyph for {''.join(missing)!r}")
    return faults


def math_faults(conversion):
    text = " ".join(w.text for p in conversion.pages for w in p.words)
    faults = ["matplotlib missing"] if "Math support not available" in conversion.stderr else []
    return faults + (["formula printed as LaTeX source"] if re.search(r"\\_|\^ *\{", text) else [])


# Documents whose pages show the HTML faults looked for below.
HTML_DOCUMENTS = ["demo", "directives", "mathematics", "kvm-api", "ethtool-netlink", "proc", "devlink-reload",
                  "ja-howto"]

HTML_CASES = [
    # (check name, documents or None for all of HTML_DOCUMENTS, print media, function returning faults)
    ("no horizontal page overflow at 1024 px", None, False,
     lambda r: [f"page {r['pageWidth']} px wide"] if r["pageWidth"] > r["viewportWidth"] else []),
    ("nothing past the text column or its box", None, False, lambda r: r["escapes"][:10]),
    ("nothing silently cut off", None, False, lambda r: r["clipped"][:10]),
    ("text colours readable (body 7:1, all 4.5:1)", None, False, lambda r: r["contrast"][:10]),
    ("images on a light backdrop", {"demo"}, False, lambda r: r["images"]),
    ("tables and lists upright", {"kvm-api", "ethtool-netlink"}, False, lambda r: r["italicBlocks"][:10]),
    ("address in the text font", {"demo"}, False, lambda r: r["address"]),
    ("matrix brackets in one piece", {"mathematics"}, False, lambda r: r["brackets"][:10]),
    ("code highlighted", {"devlink-reload"}, False,
     lambda r: [f"{r['plainCode']} uncoloured code blocks"] if r["plainCode"] or not r["colouredCode"] else []),
    ("printed: literal blocks wrap, nothing cut or past the page", None, True,
     lambda r: (r["clipped"] + r["escapes"])[:10]),
]


# HTML faults the whole documents show that the HTML styles do not yet
# avoid: (document, style, check) -> what is seen. Reported as skipped.
KNOWN_HTML_FAULTS = {}


class StyleLayoutTest(QuorelTestCase):
    # The long references have a test of their own (test_style_layout_references.py).
    DOCUMENTS = [d for d in layout.CORPUS if d not in layout.LONG_DOCUMENTS]

    def setUp(self):
        super().setUp()
        for tool in ("rst2pdf", "rst2html", "pdftotext", "pdffonts", "chromium", layout.DEBIAN_PYTHON):
            self.assertIsNotNone(shutil.which(tool), f"{tool} is not installed")
        for package, path, _ in layout.CORPUS.values():
            self.assertTrue(os.path.isfile(os.path.join(package, path)), f"{package}/{path} is not installed")

    def test_shipped_styles_on_real_documents(self):
        styles = os.path.join(self.install_dir, "styles")
        pdf_styles = sorted(os.path.basename(p) for p in glob.glob(os.path.join(styles, "pdf", "*.json")))
        html_styles = sorted(os.path.basename(p) for p in glob.glob(os.path.join(styles, "html", "*.css")))
        self.assertTrue(CJK_STYLES <= set(pdf_styles), pdf_styles)
        pdf_documents = [d for d in self.DOCUMENTS if d not in HTML_ONLY]
        html_documents = [d for d in HTML_DOCUMENTS if d in self.DOCUMENTS]
        began = time.monotonic()
        conversions = layout.convert_all(self.quorel, self.install_dir, os.path.join(self.scratch, "docs"),
                                         {d: pdf_styles for d in pdf_documents},
                                         {d: html_styles for d in html_documents})

        # Reading the results back takes as long as converting: two at a time as well.
        def read_pdf(conversion):
            if conversion.returncode == 0 and os.path.isfile(conversion.output):
                conversion.style_file = conversion.style and os.path.join(styles, "pdf", conversion.style)
                conversion.pages = layout.pdf_pages(conversion.output)
                conversion.fonts = layout.pdf_fonts(conversion.output)

        pdfs = [conversions[(d, s)] for d in pdf_documents for s in pdf_styles]
        pages = [conversions[(d, s)] for d in html_documents for s in html_styles]
        started = time.monotonic()
        layout.parallel(read_pdf, pdfs)
        # Words outside the frame are compared with rst2pdf's own style on
        # the same document, which is converted only where that matters.
        for conversion in pdfs:
            conversion.reference = None
            if hasattr(conversion, "pages"):
                conversion.outside = layout.words_outside(conversion.pages, conversion.style_file)
        overflowing = sorted({c.document for c in pdfs if getattr(c, "outside", None)})
        references = layout.convert_with_converter_style(os.path.join(self.scratch, "docs"), overflowing)
        layout.parallel(read_pdf, list(references.values()))
        for conversion in pdfs:
            conversion.reference = references.get(conversion.document)
        read = time.monotonic()
        # Print: A4 less margins of about 2.4 cm, at 96 px to the inch.
        jobs = [(f"{c.document}|{c.style}|{print_media}", c.output, 620 if print_media else 1024, print_media)
                for c in pages if c.returncode == 0 and os.path.isfile(c.output)
                for print_media in sorted({m for _, docs, m, _ in HTML_CASES if docs is None or c.document in docs})]
        found = layout.probe_pages(jobs)
        for conversion in pages:
            conversion.reports = {print_media: found[f"{conversion.document}|{conversion.style}|{print_media}"]
                                  for print_media in (False, True)
                                  if f"{conversion.document}|{conversion.style}|{print_media}" in found}
        # The figures that keep this check lean, in the test log.
        print(f"\nconverted in {started - began:.0f} s, PDFs read in {read - started:.0f} s, "
              f"pages laid out in {time.monotonic() - read:.0f} s", file=sys.stderr)
        # Each style's coverage of the corpus, as the README gives it.
        for style in pdf_styles:
            drawn, missing = set(), set()
            for conversion in (c for c in pdfs if c.style == style and hasattr(c, "fonts")):
                for font in conversion.fonts.values():
                    drawn |= set(font["drawn"])
                    missing |= set(font["missing"])
            cjk = {c for c in missing if layout.is_cjk(c)}
            print(f"{style}: {len(drawn)} characters drawn; without a glyph {len(cjk)} CJK and "
                  f"{''.join(sorted(missing - cjk)) or 'nothing else'}", file=sys.stderr)

        for conversion in pdfs:
            document, style = conversion.document, conversion.style
            with self.subTest(document=document, style=style, check="converts"):
                self.assertEqual(conversion.returncode, 0, conversion.stderr[-3000:])
                self.assertTrue(os.path.isfile(conversion.output))
            if not hasattr(conversion, "pages"):
                continue
            for check, faults_of in pdf_cases(document, style):
                with self.subTest(document=document, style=style, check=check):
                    self.assertEqual(faults_of(conversion), [])

        for conversion in pages:
            document, style = conversion.document, conversion.style
            with self.subTest(document=document, style=style, check="converts to HTML"):
                self.assertEqual(conversion.returncode, 0, conversion.stderr[-3000:])
                self.assertTrue(os.path.isfile(conversion.output))
            for check, documents, print_media, faults_of in HTML_CASES:
                if print_media in conversion.reports and (documents is None or document in documents):
                    with self.subTest(document=document, style=style, check=check):
                        if (document, style, check) in KNOWN_HTML_FAULTS:
                            self.skipTest(KNOWN_HTML_FAULTS[(document, style, check)])
                        self.assertEqual(faults_of(conversion.reports[print_media]), [])


class ConverterLimitTest(unittest.TestCase):
    """What the layout check above lets pass, and the styles' "about" names:
    rst2pdf makes a table with one-character columns wider than the text
    frame with its own style too. Shown on a minimal document, so that the
    allowance goes once rst2pdf no longer does it."""

    def test_converters_own_style_puts_narrow_column_tables_past_the_frame(self):
        document = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "layout",
                                "narrow-columns.rst")
        with tempfile.TemporaryDirectory(prefix="quorel-limit-") as folder:
            output = os.path.join(folder, "narrow-columns.pdf")
            result = layout.run(["rst2pdf", "-o", output, document])
            self.assertEqual(result.returncode, 0, result.stderr[-3000:])
            outside = layout.words_outside(layout.pdf_pages(output), None)
        self.assertNotEqual(outside, [])
        self.assertTrue(all(w.x0 > 300 for w in outside), outside)


class CaptionAtPageFootTest(QuorelTestCase):
    """Every shipped style keeps a table's caption on the page of its table.
    Where a caption lands in a whole document depends on all the text before
    it, so a corpus document shows a parted caption only with the style and
    converter that happen to put it at the foot of a page. Here a generated
    document puts a caption at every height near the foot, 4 pt apart, on a
    page each, so the check meets that place whatever the style's page and
    type. The same style with its captions not kept with their tables shows
    that the document does part them there, and that the check sees it."""

    def test_captions_kept_with_their_tables_at_every_page_height(self):
        styles = os.path.join(self.install_dir, "styles", "pdf")
        names = sorted(os.path.basename(p) for p in glob.glob(os.path.join(styles, "*.json")))
        document = os.path.join(self.scratch, "captions.rst")
        captions = layout.write_caption_sweep(document, 400, 760, 4)
        jobs = []
        for name in names:
            with open(os.path.join(styles, name), encoding="utf-8") as style:
                sheet = json.load(style)
            sheet["styles"]["table-title"]["keepWithNext"] = False
            unkept = os.path.join(self.scratch, "unkept-" + name)
            with open(unkept, "w", encoding="utf-8") as style:
                json.dump(sheet, style)
            jobs += [(name, os.path.join(styles, name), "shipped"), (name, unkept, "unkept")]

        def convert(job):
            name, style_file, kind = job
            output = os.path.join(self.scratch, f"{kind}-{name}.pdf")
            result = layout.run(["rst2pdf", "-s", style_file, "-o", output, document], timeout=300,
                                cwd=self.scratch)
            self.assertEqual(result.returncode, 0, result.stderr[-3000:])
            return layout.captions_at_page_end(layout.pdf_pages(output), captions, style_file)

        for (name, _, kind), orphans in zip(jobs, layout.parallel(convert, jobs)):
            with self.subTest(style=name, captions=kind):
                if kind == "shipped":
                    self.assertEqual(orphans, [])
                else:
                    self.assertNotEqual(orphans, [], "the document leaves no caption at a page's foot")
