import os

from quorel_test import QuorelTestCase, headless_env, read_calls, write_stand_in


class SettingsProblemsDuringConversionTest(QuorelTestCase):
    """A settings file that cannot be used must not stop or crash a conversion,
    with or without a display: the parser's message goes to stderr."""

    CASES = [
        ("unclosed", b"<quorel><oops"),
        ("binary", bytes(range(256))),
        ("empty", b""),
    ]

    def test_conversion_survives_unusable_settings(self):
        bin_dir = os.path.join(self.scratch, "bin")
        write_stand_in(bin_dir, "rst2html")
        document = os.path.join(self.scratch, "doc.rst")
        for name, contents in self.CASES:
            for display in (False, True):
                with self.subTest(name=name, display=display):
                    with open(self.config_path, "wb") as config:
                        config.write(contents)
                    if os.path.exists(os.path.join(bin_dir, "calls.log")):
                        os.remove(os.path.join(bin_dir, "calls.log"))
                    env = dict(os.environ) if display else headless_env()
                    env["PATH"] = bin_dir + os.pathsep + "/usr/bin:/bin"
                    result = self.run_quorel("--html", document, env=env, timeout=60)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual(len(read_calls(bin_dir)), 1)
                    if contents:
                        self.assertIn(b"XML parsing error", result.stderr)
                    with open(self.config_path, "rb") as config:
                        self.assertEqual(config.read(), contents, "a conversion never rewrites the settings")
