"""Document paths reach the converters and the settings byte for byte, whatever the locale."""
import os
import subprocess

from quorel_test import QuorelTestCase, clear_calls, find_window, headless_env, read_calls, settings_bytes
from options_window import end_window

LOCALES = ["C", "POSIX", "C.UTF-8"]
UTF8_PATH = "café.rst".encode("utf-8")
LATIN1_PATH = b"caf\xe9.rst"  # not UTF-8: a path from an older file system

SETTINGS = settings_bytes({"café.rst": {"html.style": "recorded.css", "pdf.style": "recorded.json"}})


def locale_env(base, locale):
    env = {name: value for name, value in base.items() if not name.startswith(("LC_", "LANG"))}
    env["LC_ALL"] = locale
    return env


class LocaleTest(QuorelTestCase):
    def setUp(self):
        super().setUp()
        self.path = self.add_stand_ins("rst2pdf", "rst2html")
        # The recorded styles are there (a missing one would be said on stderr).
        for style in ("pdf/recorded.json", "html/recorded.css"):
            open(os.path.join(self.install_dir, "styles", style), "w").close()

    def forget_calls(self):
        clear_calls(self.bin)
        with open(self.config_path, "wb") as settings:
            settings.write(SETTINGS)
        self.styles = os.path.join(self.install_dir, "styles").encode()

    def test_conversion_gets_the_path_and_its_recorded_styles_unchanged(self):
        cases = [
            (UTF8_PATH, b"recorded.json", b"recorded.css"),
            # Never read as some other spelling of café: the defaults apply.
            (LATIN1_PATH, b"default.json", b"html4css1.css"),
        ]
        for locale in LOCALES:
            for document, pdf_style, html_style in cases:
                with self.subTest(locale=locale, document=document):
                    self.forget_calls()
                    result = self.run_quorel(b"--pdf", b"--html", document,
                                             env=locale_env(headless_env(PATH=self.path), locale), timeout=30)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual(result.stderr, b"")
                    pdf, html = read_calls(self.bin)
                    self.assertEqual(pdf, [b"rst2pdf", b"-o", document + b".pdf",
                                           b"-s", self.styles + b"/pdf/" + pdf_style, document])
                    self.assertEqual(html[0], b"rst2html")
                    self.assertEqual(html[-2:], [document, document + b".html"])
                    self.assertIn(self.styles + b"/html/" + html_style, html)
                    with open(self.config_path, "rb") as settings:
                        self.assertEqual(settings.read(), SETTINGS)

    def test_window_opens_for_any_path(self):
        for locale in LOCALES:
            for document in (UTF8_PATH, LATIN1_PATH):
                with self.subTest(locale=locale, document=document):
                    process = subprocess.Popen([self.quorel, b"--config", document], stdout=subprocess.PIPE,
                                               stderr=subprocess.PIPE, env=locale_env(os.environ, locale))
                    try:
                        shown = find_window("Quorel", timeout=30)
                    except AssertionError:
                        shown = None
                    finally:
                        status = process.poll()
                        end_window(process)
                        _, err = process.communicate(timeout=30)
                    self.assertIsNotNone(shown, err)
                    self.assertIsNone(status, err)


if __name__ == "__main__":
    import unittest
    unittest.main()
