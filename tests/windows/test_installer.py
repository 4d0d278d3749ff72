#!/usr/bin/env python3
"""The per-user installer under wine: /S installs into the user's own
programs folder with its Start-menu entry and .rst verbs, the installed
program converts, and /S uninstalls everything but config.xml and the
styles the user added.

Environment: QUOREL_WINE_RUN, QUOREL_SETUP (the installer), QUOREL_STAND_IN,
WINEPREFIX, DISPLAY.
"""
import glob
import os
import shutil
import subprocess
import tempfile
import time
import unittest

WINE_RUN = os.environ["QUOREL_WINE_RUN"]
SETUP = os.environ["QUOREL_SETUP"]
STAND_IN = os.environ["QUOREL_STAND_IN"]


def windows_path(path: str) -> str:
    return "Z:" + path.replace("/", "\\")


def wine(*arguments: str, **extra) -> subprocess.CompletedProcess:
    env = dict(os.environ, QUOREL_WINE_TIMEOUT="120", **extra)
    return subprocess.run([WINE_RUN, *arguments], capture_output=True, text=True, env=env, timeout=180)


def drive_c_path(path: str) -> str:
    """The Windows name of a path inside the prefix's drive C:."""
    inside = os.path.relpath(path, os.path.join(os.environ["WINEPREFIX"], "drive_c"))
    return "C:\\" + inside.replace("/", "\\")


def user_folder(*parts: str) -> str:
    """A folder of the prefix's user (named after the Unix user)."""
    found = glob.glob(os.path.join(os.environ["WINEPREFIX"], "drive_c", "users", "*", *parts))
    found = [path for path in found if "/users/Public/" not in path]
    return found[0] if found else ""


class InstallerTest(unittest.TestCase):
    def test_install_convert_uninstall(self):
        self.assertEqual(wine(SETUP, "/S").returncode, 0)
        folder = user_folder("AppData", "Local", "Programs", "Quorel")
        self.assertTrue(folder, "nothing was installed into the user's programs folder")
        self.addCleanup(shutil.rmtree, folder, True)
        for name in ("quorel.exe", "uninstall.exe", "README.md", "samples/sample.rst", "styles/pdf/default.json",
                     "styles/html/template.txt"):
            self.assertTrue(os.path.isfile(os.path.join(folder, name)), name)
        self.assertTrue(user_folder("AppData", "Roaming", "Microsoft", "Windows", "Start Menu", "Programs", "Quorel",
                                    "Quorel.lnk"))
        verbs = {"Quorel.pdf": ("Convert to PDF", "--pdf"), "Quorel.html": ("Convert to HTML", "--html")}
        for verb, (label, switch) in verbs.items():
            key = "HKCU\\Software\\Classes\\SystemFileAssociations\\.rst\\shell\\" + verb
            self.assertIn(label, wine("reg", "query", key, "/v", "MUIVerb").stdout)
            command = wine("reg", "query", key + "\\command").stdout
            self.assertIn(f'"{drive_c_path(folder)}\\quorel.exe" {switch} "%1"', command)
        self.assertIn("quorel.exe", wine("reg", "query", "HKCU\\Software\\Classes\\.rst\\OpenWithList").stdout)

        with tempfile.TemporaryDirectory(prefix="quorel-installed-") as scratch:
            os.mkdir(os.path.join(scratch, "bin"))
            shutil.copy(STAND_IN, os.path.join(scratch, "bin", "rst2html.exe"))
            rst = os.path.join(scratch, "notes é.rst")
            with open(rst, "w", encoding="utf-8") as file:
                file.write("Title\n=====\n")
            run = wine(os.path.join(folder, "quorel.exe"), "--html", windows_path(rst),
                       WINEPATH=windows_path(os.path.join(scratch, "bin")))
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertTrue(os.path.isfile(rst + ".html"))

        # What the user added, as the README says to: it outlives the uninstall.
        added = ["config.xml", "styles/pdf/mine.json", "styles/html/mine.css", "styles/pdf/team/theirs.json"]
        for name in added:
            os.makedirs(os.path.dirname(os.path.join(folder, name)), exist_ok=True)
            with open(os.path.join(folder, name), "w", encoding="utf-8") as file:
                file.write('<?xml version="1.0" encoding="utf-8"?>\n<quorel/>\n' if name == "config.xml" else "{}\n")
        self.assertEqual(wine(os.path.join(folder, "uninstall.exe"), "/S").returncode, 0)

        def left() -> list:
            return sorted(os.path.relpath(os.path.join(top, name), folder)
                          for top, _, files in os.walk(folder) for name in files)
        # The uninstaller runs on from a copy of itself, after this returns.
        deadline = time.monotonic() + 60
        while left() != sorted(added) and time.monotonic() < deadline:
            time.sleep(0.5)
        self.assertEqual(left(), sorted(added))
        # Folders emptied of shipped files go; those holding the user's stay.
        self.assertEqual(sorted(os.listdir(os.path.join(folder, "styles"))), ["html", "pdf"])
        self.assertFalse(user_folder("AppData", "Roaming", "Microsoft", "Windows", "Start Menu", "Programs", "Quorel"))
        self.assertNotEqual(wine("reg", "query", "HKCU\\Software\\Classes\\SystemFileAssociations\\.rst\\shell\\"
                                 "Quorel.pdf").returncode, 0)


if __name__ == "__main__":
    unittest.main()
