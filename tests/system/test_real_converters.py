"""The sample document through Debian's rst2pdf and rst2html, with the shipped styles."""
import os
import re
import shutil
import subprocess

from quorel_test import SOURCE, STAGE, QuorelTestCase, fresh_installation, headless_env, write_settings

SAMPLE_TEXT = ["Quorel Sample Document", "Καλημέρα κόσμε", "Привет, мир", "25 €"]
A4 = "595.276 x 841.89 pts"
B5 = "498.898 x 708.661 pts"


def tool_output(*command) -> str:
    return subprocess.run(command, capture_output=True, text=True, check=True, timeout=60).stdout


def font_families(pdf: str) -> set:
    """The embedded fonts' names without their subset prefix; fails on a font that is not embedded."""
    families = set()
    for line in tool_output("pdffonts", pdf).splitlines()[2:]:
        fields = line.split()
        assert fields[-5] == "yes", f"font not embedded: {line}"
        families.add(re.sub(r"^[A-Z]{6}\+", "", fields[0]))
    return families


class RealConvertersTest(QuorelTestCase):
    def setUp(self):
        super().setUp()
        for tool in ("rst2pdf", "rst2html", "pdftotext", "pdfinfo", "pdffonts"):
            self.assertIsNotNone(shutil.which(tool), f"{tool} is not installed")
        # A folder with a space and non-ASCII letters, as users' folders are.
        self.docs = os.path.join(self.scratch, "my Έγγραφα")
        os.makedirs(self.docs)
        self.document = os.path.join(self.docs, "sample.rst")
        shutil.copy(os.path.join(SOURCE, "samples", "sample.rst"), self.document)

    def record_styles(self, pdf_style: str, html_style: str) -> None:
        write_settings(self.config_path, {self.document: {"pdf.style": pdf_style, "html.style": html_style}})

    def convert(self):
        """Runs both conversions and returns the paths of the new PDF and HTML files."""
        pdf, html = self.document + ".pdf", self.document + ".html"
        for output in (pdf, html):
            if os.path.exists(output):
                os.remove(output)
        result = self.run_quorel("--pdf", "--html", self.document, env=headless_env(), timeout=90)
        self.assertEqual(result.returncode, 0, result.stderr)
        # The shipped styles load cleanly: no missing font, style or stylesheet.
        self.assertNotIn(b"WARNING", result.stderr)
        self.assertNotIn(b"ERROR", result.stderr)
        self.assertTrue(os.path.isfile(pdf), result.stderr)
        self.assertTrue(os.path.isfile(html), result.stderr)
        return pdf, html

    def test_styles_take_effect(self):
        cases = [
            # (name, recorded PDF and HTML styles or None, page size, font family used, absent family,
            #  stylesheet text expected in the HTML, markers of other stylesheets)
            ("never configured", None, A4, "DejaVuSans", "DejaVuSerif",
             ["/* Quorel default HTML style */", "max-width: 46em;"], ["/* Quorel dark HTML style */"]),
            ("book-serif and dark recorded", ("book-serif.json", "dark.css"), B5, "FreeSerif", "DejaVuSans",
             ["/* Quorel dark HTML style */"], ["/* Quorel default HTML style */"]),
            ("compact and print-serif recorded", ("compact.json", "print-serif.css"), A4,
             "DejaVuSansCondensed", "DejaVuSerif", ["/* Quorel print-serif HTML style */"],
             ["/* Quorel default HTML style */", "/* Quorel dark HTML style */"]),
        ]
        for name, styles, page_size, family, absent, rules, other_markers in cases:
            with self.subTest(name):
                if styles is not None:
                    self.record_styles(*styles)

                pdf, html = self.convert()

                text = tool_output("pdftotext", "-enc", "UTF-8", pdf, "-")
                for expected in SAMPLE_TEXT:
                    self.assertIn(expected, text)
                self.assertNotIn("■", text)
                self.assertIn(f"Page size:       {page_size}", tool_output("pdfinfo", pdf))
                families = font_families(pdf)
                self.assertIn(family, families)
                self.assertFalse({f for f in families if f.split("-")[0] == absent}, families)

                with open(html, encoding="utf-8") as page:
                    content = page.read()
                for expected in SAMPLE_TEXT:
                    self.assertIn(expected, content)
                self.assertIn("<!-- generated with the Quorel template -->", content)
                for rule in rules:
                    self.assertIn(rule, content)
                for other in other_markers:
                    self.assertNotIn(other, content)

    def test_an_installation_folder_with_a_comma_keeps_its_styles(self):
        """Both converters split their style value at commas. Installed
        under a folder with a comma, the recorded styles still take effect,
        with the same output as from a folder without one, and the
        document's own relative paths still work."""
        with open(os.path.join(self.docs, "part.rst"), "w", encoding="utf-8") as part:
            part.write("Included from beside the document.\n")
        with open(self.document, "a", encoding="utf-8") as document:
            document.write("\n.. include:: part.rst\n")
        results = {}
        for label, folder in (("plain", "install"), ("comma", os.path.join("Smith, Jones", "Quorel"))):
            if folder != "install":
                install = os.path.join(self.scratch, folder)
                self.quorel = fresh_installation(install)
                self.config_path = os.path.join(install, "config.xml")
                # As installed there: the styles name the fonts beside them, by a path with the comma.
                pdf_styles = os.path.join(install, "styles", "pdf")
                for name in os.listdir(pdf_styles):
                    with open(os.path.join(pdf_styles, name), encoding="utf-8") as sheet:
                        text = sheet.read()
                    with open(os.path.join(pdf_styles, name), "w", encoding="utf-8") as sheet:
                        sheet.write(text.replace(os.path.join(STAGE, "styles", "fonts") + "/",
                                                 os.path.join(install, "styles", "fonts") + "/"))
            self.record_styles("book-serif.json", "dark.css")
            results[label] = self.convert()
            for output in results[label]:
                os.rename(output, output + "." + label)
        (plain_pdf, plain_html), (comma_pdf, comma_html) = (
            [path + "." + label for path in results[label]] for label in ("plain", "comma"))
        with open(plain_html, "rb") as plain, open(comma_html, "rb") as comma:
            html = comma.read()
            self.assertEqual(html, plain.read())
        self.assertIn(b"/* Quorel dark HTML style */", html)
        self.assertIn(b"Included from beside the document.", html)
        text = tool_output("pdftotext", "-enc", "UTF-8", comma_pdf, "-")
        self.assertEqual(text, tool_output("pdftotext", "-enc", "UTF-8", plain_pdf, "-"))
        self.assertIn("Included from beside the document.", text)
        self.assertIn(f"Page size:       {B5}", tool_output("pdfinfo", comma_pdf))
        self.assertEqual(font_families(comma_pdf), font_families(plain_pdf))
        self.assertIn("FreeSerif", font_families(comma_pdf))
        # Given the style's own path, the converter loses it: the check proves something.
        style = os.path.join(self.scratch, "Smith, Jones", "Quorel", "styles", "html", "dark.css")
        lost = subprocess.run(["rst2html", "--stylesheet", style, self.document], capture_output=True, timeout=90)
        self.assertNotIn(b"/* Quorel dark HTML style */", lost.stdout)
