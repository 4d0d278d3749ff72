"""The files a desktop and a terminal user see besides the program: the
desktop entry, the manual page and the icon."""
import configparser
import os
import re
import shutil
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

from quorel_test import SOURCE, STAGE, headless_env

DESKTOP_ENTRY = os.path.join(SOURCE, "desktop/quorel.desktop")
MANUAL_PAGE = os.path.join(SOURCE, "man/quorel.1")
COMPLETION = os.path.join(SOURCE, "completion/quorel")
ICON = os.path.join(SOURCE, "desktop/quorel.svg")


class DesktopEntryTest(unittest.TestCase):
    def test_entry_validates(self):
        result = subprocess.run(["desktop-file-validate", DESKTOP_ENTRY], capture_output=True, text=True, timeout=30)
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, "", ""))

    def test_opening_a_rest_file_configures_and_actions_convert(self):
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(DESKTOP_ENTRY)
        cases = [
            ("Desktop Entry", "Exec", "quorel %f"),
            ("Desktop Entry", "MimeType", "text/x-rst;"),
            ("Desktop Entry", "Icon", "quorel"),
            ("Desktop Action convert-to-pdf", "Name", "Convert to PDF"),
            # Only the actions say that the desktop started them.
            ("Desktop Action convert-to-pdf", "Exec", "quorel --notify --pdf %f"),
            ("Desktop Action convert-to-html", "Name", "Convert to HTML"),
            ("Desktop Action convert-to-html", "Exec", "quorel --notify --html %f"),
        ]
        for group, key, value in cases:
            with self.subTest(group=group, key=key):
                self.assertEqual(entry[group][key], value)
        self.assertEqual(entry["Desktop Entry"]["Actions"], "convert-to-pdf;convert-to-html;")


class ManualPageTest(unittest.TestCase):
    def render(self):
        env = dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING="0", LC_ALL="C.UTF-8")
        result = subprocess.run(["man", "--warnings", "-l", MANUAL_PAGE], capture_output=True, text=True,
                                env=env, timeout=60)
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        # Without a terminal man still overstrikes bold text; drop that.
        return re.sub(".\b", "", result.stdout)

    def test_renders_without_warnings_with_every_section(self):
        page = self.render()
        for section in ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "FILES", "EXIT STATUS", "EXAMPLES"):
            with self.subTest(section=section):
                self.assertRegex(page, rf"(?m)^{section}$")

    def test_documents_every_switch_the_program_knows(self):
        options = self.render().split("\nOPTIONS\n")[1].split("\nFILES\n")[0]
        for switch in sorted(program_switches()):
            with self.subTest(switch=switch):
                self.assertRegex(options, rf"(?m)^ +{switch}\b")

    def test_exit_statuses_match_the_help(self):
        section = self.render().split("\nEXIT STATUS\n")[1].split("\nEXAMPLES\n")[0]
        help_text = subprocess.run([os.path.join(STAGE, "quorel"), "--help"], capture_output=True, text=True,
                                   env=headless_env(), timeout=60).stdout
        statuses = re.findall(r"(?m)^  (\S+) ", help_text.split("Exit status:\n")[1])
        self.assertEqual(statuses, ["0", "1", "255", "signal"])
        for status in statuses:
            with self.subTest(status=status):
                self.assertRegex(section, rf"(?m)^ {{7}}{'[a-z ]*signal' if status == 'signal' else status}\b")


def program_switches() -> set:
    """The switches the usage text lists."""
    usage = subprocess.run([os.path.join(STAGE, "quorel")], capture_output=True, text=True,
                           env=headless_env(), timeout=60).stderr
    switches = set(re.findall(r"--[a-z]+", usage))
    assert switches, usage
    return switches


class BashCompletionTest(unittest.TestCase):
    def complete(self, folder, *words) -> list:
        """What completing the last of `words` after "quorel" offers, in `folder`."""
        script = (f"source {COMPLETION}; COMP_WORDS=(quorel \"$@\"); COMP_CWORD=$#; _quorel; "
                  'printf "%s\\n" "${COMPREPLY[@]}"')
        result = subprocess.run(["bash", "-c", script, "bash", *words], cwd=folder, capture_output=True, text=True,
                                timeout=30)
        self.assertEqual(result.returncode, 0, result.stderr)
        return sorted(line for line in result.stdout.split("\n") if line)

    def test_offers_the_switches_and_rest_documents(self):
        folder = tempfile.mkdtemp(prefix="quorel-completion-")
        self.addCleanup(shutil.rmtree, folder)
        os.makedirs(os.path.join(folder, "drafts"))
        for name in ("notes.rst", "my report.rst", "OLD.RST", "-dash.rst", "notes.rst.pdf", "readme.txt"):
            open(os.path.join(folder, name), "w").close()
        cases = [
            (["--"], sorted(program_switches() | {"--"})),
            (["--h"], ["--help", "--html"]),
            (["--pdf", ""], ["-dash.rst", "OLD.RST", "drafts", "my report.rst", "notes.rst"]),
            (["no"], ["notes.rst"]),
            (["--pdf", "--", "-"], ["-dash.rst"]),
        ]
        for words, offered in cases:
            with self.subTest(words=words):
                self.assertEqual(self.complete(folder, *words), offered)


class IconTest(unittest.TestCase):
    def test_icon_is_a_square_svg(self):
        root = ElementTree.parse(ICON).getroot()
        self.assertEqual(root.tag, "{http://www.w3.org/2000/svg}svg")
        _, _, width, height = (float(number) for number in root.get("viewBox").split())
        self.assertEqual(width, height)
        self.assertGreater(len(root), 1, "the icon draws something")


if __name__ == "__main__":
    unittest.main()
