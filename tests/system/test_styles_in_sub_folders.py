"""A style the window lists is the style used: a name recorded for a style
in a sub-folder of styles/<format>/ reaches the converter as that file, in
a conversion and in the window's preview alike, while config.xml keeps the
bare name. The built program with recording stand-in converters."""
import os

from options_window import OptionsWindowDriver, wait_until
from quorel_test import QuorelTestCase, headless_env, read_calls, settings_bytes


class StylesInSubFoldersTest(OptionsWindowDriver, QuorelTestCase):
    def setUp(self):
        super().setUp()
        self.document = self.add_document()
        self.path = self.add_stand_ins("rst2pdf", "rst2html")
        styles = os.path.join(self.install_dir, "styles")
        for relative in ("pdf/extra/deep/sub.json", "html/more/sub.css", "pdf/mine/both.json", "pdf/both.json"):
            os.makedirs(os.path.dirname(os.path.join(styles, relative)), exist_ok=True)
            with open(os.path.join(styles, relative), "w") as style:
                style.write("{}\n" if relative.endswith(".json") else "p {}\n")
        self.styles = styles

    def record(self, variable: str, style: str) -> bytes:
        settings = settings_bytes({self.document: {variable: style}})
        with open(self.config_path, "wb") as config:
            config.write(settings)
        return settings

    def test_a_recorded_name_resolves_where_the_list_found_it(self):
        cases = [
            # switch, variable, recorded, the file the converter gets, whether "Style not found" is said
            ("--pdf", "pdf.style", "sub.json", "pdf/extra/deep/sub.json", False),
            ("--html", "html.style", "sub.css", "html/more/sub.css", False),
            # Sub-folders come first in the list, so they come first here too.
            ("--pdf", "pdf.style", "both.json", "pdf/mine/both.json", False),
            ("--pdf", "pdf.style", "compact.json", "pdf/compact.json", False),
            ("--pdf", "pdf.style", "gone.json", "pdf/gone.json", True),
        ]
        for switch, variable, recorded, used, missing in cases:
            with self.subTest(recorded=recorded):
                settings = self.record(variable, recorded)
                result = self.run_quorel(switch, self.document, env=headless_env(PATH=self.path))
                self.assertEqual(result.returncode, 0, result.stderr)
                call = read_calls(self.bin)[-1]
                expected = os.path.join(self.styles, used).encode()
                self.assertIn(expected, call, "the converter is given the file the list shows")
                self.assertEqual(b"quorel: Style not found:" in result.stderr, missing, result.stderr)
                with open(self.config_path, "rb") as config:
                    self.assertEqual(config.read(), settings, "config.xml keeps the bare name")

    def test_the_preview_uses_the_same_file_and_save_keeps_the_bare_name(self):
        settings = self.record("pdf.style", "sub.json")
        self.start("--config", self.document, env=dict(os.environ, PATH=self.path))
        wanted = os.path.join(self.styles, "pdf/extra/deep/sub.json").encode()
        wait_until(lambda: any(wanted in call for call in read_calls(self.bin)), "the preview converts with it", 30)
        self.press_save()
        self.assertEqual(self.finish(), 0, self.stderr)
        with open(self.config_path, "rb") as config:
            saved = config.read()
        self.assertIn(b'<var name="pdf.style" value="sub.json"/>', saved)
        self.assertEqual(saved.count(b"sub.json"), settings.count(b"sub.json"))
