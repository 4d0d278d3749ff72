import os

import subprocess

from quorel_test import QuorelTestCase, answer_box, headless_env, read_calls, write_stand_in


class SettingsProblemsDuringConversionTest(QuorelTestCase):
    """A settings file that cannot be used must not stop or crash a conversion,
    with or without a display: the user is told once, naming the file and the
    line, on stderr and in a box where there is a display."""

    CASES = [
        ("unclosed", b"<quorel><oops", "XML parsing error: 'unclosed token' at line 1 of {path}."),
        ("binary", bytes(range(256)), "XML parsing error: 'not well-formed (invalid token)' at line 1 of {path}."),
        ("empty", b"", "XML parsing error: 'no element found' at line 1 of {path}."),
        ("another root", b"<settings/>", "is not a Quorel settings file: its root element is <settings>"),
        ("nested too deep", b"<quorel>" + b"<a>" * 300 + b"</a>" * 300 + b"</quorel>",
         "nests deeper, holds longer text or declares entities beyond any settings file"),
    ]

    def test_conversion_survives_unusable_settings(self):
        bin_dir = os.path.join(self.scratch, "bin")
        write_stand_in(bin_dir, "rst2html")
        document = os.path.join(self.scratch, "doc.rst")
        for name, contents, told in self.CASES:
            for display in (False, True):
                with self.subTest(name=name, display=display):
                    with open(self.config_path, "wb") as config:
                        config.write(contents)
                    if os.path.exists(os.path.join(bin_dir, "calls.log")):
                        os.remove(os.path.join(bin_dir, "calls.log"))
                    env = dict(os.environ) if display else headless_env()
                    env["PATH"] = bin_dir + os.pathsep + "/usr/bin:/bin"
                    process = subprocess.Popen([self.quorel, "--html", document], env=env,
                                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                    self.addCleanup(process.kill)
                    if display:
                        answer_box("error")
                    _, stderr = process.communicate(timeout=60)
                    self.assertEqual(process.returncode, 0, stderr)
                    self.assertEqual(len(read_calls(bin_dir)), 1)
                    line = f"quorel: error: {told}".format(path=self.config_path) if told.startswith("XML") \
                        else told
                    self.assertIn(line.encode(), stderr)
                    self.assertEqual(stderr.count(b"quorel: "), 1, stderr)
                    with open(self.config_path, "rb") as config:
                        self.assertEqual(config.read(), contents, "a conversion never rewrites the settings")
