"""The per-user install as a user meets it: scripts/install.sh into a home
folder, the command found on PATH converting a document, then
scripts/uninstall.sh leaving only the user's own files behind."""
import os
import shlex
import shutil
import subprocess
import tempfile
import unittest

from quorel_test import BUILD, SOURCE, headless_env, read_calls, settings_bytes, write_stand_in


def files_under(folder: str) -> set:
    """Every file and link below `folder`, as paths relative to it."""
    found = set()
    for parent, _, names in os.walk(folder):
        for name in names:
            found.add(os.path.relpath(os.path.join(parent, name), folder))
    return found


class InstallTest(unittest.TestCase):
    def setUp(self):
        # A space in the home folder makes the scripts and the desktop entry quote their paths.
        self.home = tempfile.mkdtemp(prefix="quorel home ")
        self.addCleanup(shutil.rmtree, self.home, True)
        self.env = headless_env(HOME=self.home, QUOREL_BUILD_DIR=BUILD)
        for inherited in ("XDG_DATA_HOME", "XDG_CACHE_HOME", "QUOREL_PREFIX"):
            self.env.pop(inherited, None)
        self.prefix = os.path.join(self.home, ".local/lib/quorel")
        self.share = os.path.join(self.home, ".local/share")

    def script(self, name, *args):
        result = subprocess.run([os.path.join(SOURCE, "scripts", name), *args], env=self.env,
                                capture_output=True, text=True, timeout=120)
        self.assertEqual(result.returncode, 0, f"{name} {args}: {result.stdout}{result.stderr}")
        return result

    def assert_installed(self):
        link = os.path.join(self.home, ".local/bin/quorel")
        self.assertEqual(os.readlink(link), os.path.join(self.prefix, "quorel"))
        self.assertTrue(os.access(os.path.join(self.prefix, "quorel"), os.X_OK))
        for shipped in ("styles/pdf/default.json", "styles/html/html4css1.css", "styles/html/template.txt",
                        "samples/sample.rst", "quorel-webview.so", "quorel-warm.py", "quorel-warm/protocol.py",
                        "quorel-warm/learning.py", "quorel-warm/parse_ahead.py"):
            self.assertTrue(os.path.isfile(os.path.join(self.prefix, shipped)), shipped)
        self.assertTrue(os.path.isfile(os.path.join(self.share, "icons/hicolor/scalable/apps/quorel.svg")))
        # man finds the page from the bin folder on PATH, with no MANPATH set.
        man_env = dict(self.env, PATH=os.pathsep.join([os.path.join(self.home, ".local/bin"), "/usr/bin", "/bin"]))
        man_env.pop("MANPATH", None)
        found = subprocess.run(["man", "-w", "quorel"], env=man_env, capture_output=True, text=True, timeout=30)
        self.assertEqual(found.stdout.strip(), os.path.join(self.share, "man/man1/quorel.1"))

        entry = os.path.join(self.share, "applications/quorel.desktop")
        valid = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True, timeout=30)
        self.assertEqual((valid.returncode, valid.stdout), (0, ""))
        with open(entry) as text:
            commands = [line[len("Exec="):].strip() for line in text if line.startswith("Exec=")]
        # The entry names the installed executable itself: a desktop session
        # need not have ~/.local/bin on its PATH.
        self.assertEqual([shlex.split(command) for command in commands],
                         [[os.path.join(self.prefix, "quorel"), *args]
                          for args in (["%f"], ["--notify", "--pdf", "%f"], ["--notify", "--html", "%f"])])

        # bash-completion finds the completion by the command's name, under the data folder.
        completion = os.path.join(self.share, "bash-completion/completions/quorel")
        words = subprocess.run(["bash", "-c", f'source {shlex.quote(completion)}; COMP_WORDS=(quorel --n); '
                                'COMP_CWORD=1; _quorel; echo "${COMPREPLY[@]}"'],
                               capture_output=True, text=True, timeout=30)
        self.assertEqual(words.stdout, "--notify\n")

    def convert_through_path(self):
        """Runs `quorel --pdf --html` by name: a stand-in rst2pdf records its
        arguments, the real rst2html writes the page."""
        documents = os.path.join(self.home, "documents")
        stand_ins = os.path.join(self.home, "stand-ins")
        os.makedirs(documents)
        shutil.copy(os.path.join(SOURCE, "samples/sample.rst"), documents)
        write_stand_in(stand_ins, "rst2pdf")
        path = os.pathsep.join([os.path.join(self.home, ".local/bin"), stand_ins, self.env["PATH"]])
        result = subprocess.run(["quorel", "--pdf", "--html", "sample.rst"], cwd=documents,
                                env=dict(self.env, PATH=path), capture_output=True, timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr)

        # Started through the link, the program still finds its own folder.
        [call] = read_calls(stand_ins)
        style = call[call.index(b"-s") + 1].decode()
        self.assertEqual(style, os.path.join(self.prefix, "styles/pdf/default.json"))
        with open(os.path.join(self.prefix, "styles/html/html4css1.css")) as css:
            first_line = css.readline().strip()
        with open(os.path.join(documents, "sample.rst.html")) as page:
            self.assertIn(first_line, page.read(), "the page embeds the installed default style")
        shutil.rmtree(documents)
        shutil.rmtree(stand_ins)

    def test_install_convert_reinstall_uninstall_and_purge(self):
        self.script("install.sh", "--no-build")
        self.assert_installed()
        self.convert_through_path()

        # What the user made: settings from the window, a style of their own.
        config = os.path.join(self.prefix, "config.xml")
        settings = settings_bytes({"/home/ann/notes.rst": {"pdf.style": "mine.json"}})
        with open(config, "wb") as file:
            file.write(settings)
        with open(os.path.join(self.prefix, "styles/pdf/mine.json"), "w") as file:
            file.write("{}\n")

        # Installing again updates in place and keeps them.
        self.script("install.sh", "--no-build")
        self.assert_installed()
        with open(config, "rb") as file:
            self.assertEqual(file.read(), settings)

        self.script("uninstall.sh")
        self.assertEqual(files_under(self.home),
                         {".local/lib/quorel/config.xml", ".local/lib/quorel/styles/pdf/mine.json"})

        self.script("uninstall.sh", "--purge")
        self.assertEqual(files_under(self.home), set())

    def test_purge_straight_from_an_installation_leaves_nothing(self):
        self.script("install.sh", "--no-build")
        with open(os.path.join(self.prefix, "config.xml"), "w") as file:
            file.write('<?xml version="1.0" encoding="utf-8"?>\n<quorel/>\n')
        # Website data a web view may have kept under the program's name.
        for kept in (".local/share/quorel/storage", ".cache/quorel/WebKitCache"):
            os.makedirs(os.path.join(self.home, kept))
            with open(os.path.join(self.home, kept, "data"), "w") as file:
                file.write("x\n")
        self.script("uninstall.sh", "--purge")
        self.assertEqual(files_under(self.home), set())
        self.assertFalse(os.path.exists(self.prefix))


if __name__ == "__main__":
    unittest.main()
