"""Faults and awkward input met by the built program: for each, what is on
disk afterwards, what the user was told, and the exit status."""
import os
import shutil
import stat
import subprocess
import time
import xml.etree.ElementTree as ElementTree

from options_window import end_window
from quorel_test import (QuorelTestCase, find_window, fresh_installation, headless_env, read_calls,
                         settings_bytes, write_stand_in, xdotool)

NOBODY = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
OTHER_DOCUMENTS = settings_bytes({"/kept/other.rst": {"pdf.style": "kept.json"}})


def recorded(config_bytes: bytes) -> dict:
    """Document path (bytes) -> {variable: value} of a settings file."""
    entries = {}
    for entry in ElementTree.fromstring(config_bytes).iter("file-config"):
        name = entry.find("filename").text or ""
        entries[name.encode()] = {var.get("name"): var.get("value") for var in entry.iter("var")}
    return entries


class WindowRun:
    """One run of the options window: Save pressed, every box answered with
    Enter, until the program ends."""

    def __init__(self, command: list, env=None):
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
        self.boxes = set()

    def save(self, startup_boxes=()) -> "WindowRun":
        """`startup_boxes`: captions of boxes shown before the window opens
        (what loading the settings file met), answered in order."""
        try:
            for caption in startup_boxes:
                box = find_window(caption, timeout=60)
                xdotool("windowfocus", "--sync", box)
                xdotool("key", "--window", box, "Return")
                deadline = time.monotonic() + 10
                while box in xdotool("search", "--onlyvisible", "--name", f"^{caption}$").stdout.split():
                    self.assertion(time.monotonic() < deadline, f"the box {caption!r} did not close")
                    time.sleep(0.1)
                self.boxes.add(box)
            window = find_window("Quorel", timeout=60)
            time.sleep(0.3)  # let the first layout settle before clicking
            geometry = dict(line.split("=", 1)
                            for line in xdotool("getwindowgeometry", "--shell", window).stdout.split())
            x, y = int(geometry["X"]), int(geometry["Y"])
            width, height = int(geometry["WIDTH"]), int(geometry["HEIGHT"])
            # Save is the bottom-right button.
            xdotool("mousemove", str(x + width - 20), str(y + height - 15), "click", "1")
            self.answer_boxes_until_exit(timeout=20)
            _, self.stderr = self.process.communicate(timeout=10)
        finally:
            if self.process.returncode is None:
                end_window(self.process)
                self.process.communicate(timeout=10)
        self.stderr_text = self.stderr.decode("utf-8", "backslashreplace")
        return self

    @staticmethod
    def assertion(condition: bool, message: str) -> None:
        if not condition:
            raise AssertionError(message)

    def answer_boxes_until_exit(self, timeout: float) -> None:
        deadline = time.monotonic() + timeout
        while self.process.poll() is None:
            if time.monotonic() > deadline:
                raise AssertionError("the program did not end after Save")
            for box in xdotool("search", "--onlyvisible", "--name", "^error$").stdout.split():
                self.boxes.add(box)
                xdotool("windowfocus", "--sync", box)
                xdotool("key", "--window", box, "Return")
            time.sleep(0.2)

    @property
    def status(self) -> int:
        return self.process.returncode


class SaveFaultsTest(QuorelTestCase):
    def setUp(self):
        super().setUp()
        self.document = os.path.join(self.scratch, "doc.rst")
        with open(self.document, "w") as document:
            document.write("Title\n=====\n")

    def write_config(self, data: bytes) -> None:
        with open(self.config_path, "wb") as config:
            config.write(data)

    def read(self, path: str) -> bytes:
        with open(path, "rb") as file:
            return file.read()

    def leftovers(self) -> list:
        return [name for name in os.listdir(self.install_dir) if ".tmp-" in name]

    def as_nobody(self) -> list:
        """A command prefix that drops root, for whom permissions do not count.
        The user gets a home of its own, as a real one has: the converters keep
        their caches there rather than in folders of TMPDIR that a converter
        ended by Save would leave behind."""
        os.chmod(self.scratch, 0o755)
        os.chmod(self.document, 0o644)
        home = os.path.join(self.scratch, "home")
        os.makedirs(home, exist_ok=True)
        os.chown(home, 65534, 65534)
        return NOBODY + ["env", f"HOME={home}"]

    def test_fault_table(self):
        path = self.config_path
        lock = os.path.join(self.install_dir, ".config.xml.lock")
        outside = os.path.join(self.scratch, "elsewhere")
        cases = [
            # (name, prepare, runs as, boxes before the window opens, exit
            #  status, told on stderr, check afterwards). Each message on
            # stderr is also shown in a box.
            ("config.xml is a folder",
             lambda: (os.mkdir(path), self.write_inside(path)),
             "root", [], 1, [f"quorel: error: Could not save the settings to {path}: Is a directory"],
             lambda: self.assertEqual(self.read(os.path.join(path, "inside")), b"kept")),
            ("config.xml cannot be parsed",
             lambda: self.write_config(b"<quorel><file-config><filename>half"),
             "root", ["error"], 0, [f"quorel: error: XML parsing error: 'no element found' at line 1 of {path}.",
                                    f"quorel: error: The settings file {path} could not be read; it was kept as {path}.bad "
                                    "and replaced with the current settings."],
             lambda: (self.assertEqual(self.read(path + ".bad"), b"<quorel><file-config><filename>half"),
                      self.assertEqual(set(recorded(self.read(path))), {self.document.encode()}))),
            ("folder not writable",
             lambda: (self.write_config(OTHER_DOCUMENTS), os.chmod(path, 0o644)),
             "nobody", [], 1, [f"quorel: error: Could not save the settings to {path}: its lock file {lock} "
                               "cannot be used (Permission denied); nothing was saved."],
             lambda: self.assertEqual(self.read(path), OTHER_DOCUMENTS)),
            # A lock file that cannot be used is never a reason to save unlocked.
            ("lock file is a folder",
             lambda: (self.write_config(OTHER_DOCUMENTS), os.mkdir(lock)),
             "root", [], 1, [f"quorel: error: Could not save the settings to {path}: its lock file {lock} "
                             "cannot be used (Is a directory); nothing was saved."],
             lambda: self.assertEqual(self.read(path), OTHER_DOCUMENTS)),
            ("lock file read-only, of another user",
             lambda: (self.write_config(OTHER_DOCUMENTS), os.chown(path, 65534, 65534),
                      os.chmod(self.install_dir, 0o777), self.write_lock(0o444)),
             "nobody", [], 1, [f"quorel: error: Could not save the settings to {path}: its lock file {lock} "
                               "cannot be used (Permission denied); nothing was saved."],
             lambda: self.assertEqual(self.read(path), OTHER_DOCUMENTS)),
            ("lock file links to a file elsewhere",
             lambda: (self.write_config(OTHER_DOCUMENTS), self.write_outside(b"theirs"), os.symlink(outside, lock)),
             "root", [], 1, [f"quorel: error: Could not save the settings to {path}: its lock file {lock} "
                             "cannot be used (it is a symbolic link, which Quorel does not follow); nothing was saved."],
             lambda: (self.assertEqual(self.read(path), OTHER_DOCUMENTS),
                      self.assertEqual(self.read(outside), b"theirs"))),
            ("lock file links to nothing elsewhere",
             lambda: (self.write_config(OTHER_DOCUMENTS), os.symlink(outside, lock)),
             "root", [], 1, [f"quorel: error: Could not save the settings to {path}: its lock file {lock} "
                             "cannot be used (it is a symbolic link, which Quorel does not follow); nothing was saved."],
             lambda: (self.assertEqual(self.read(path), OTHER_DOCUMENTS),
                      self.assertFalse(os.path.lexists(outside), "nothing is made outside the installation"))),
            ("config.xml not readable",
             lambda: (self.write_config(OTHER_DOCUMENTS), os.chmod(path, 0o000), os.chown(path, 65534, 65534),
                      os.chmod(self.install_dir, 0o777)),
             "nobody", ["error"], 0, [f"quorel: error: The settings file {path} could not be read: Permission denied.",
                                      f"quorel: error: The settings file {path} could not be read; it was kept as {path}.bad"],
             lambda: (self.assertEqual(self.read(path + ".bad"), OTHER_DOCUMENTS),
                      self.assertEqual(set(recorded(self.read(path))), {self.document.encode()}),
                      # The new file is the owner's to read and write.
                      self.assertEqual(os.stat(path).st_mode & 0o777, 0o600))),
            # Nothing put in the settings file's place is replaced unseen.
            ("config.xml is a FIFO",
             lambda: os.mkfifo(path),
             "root", ["error"], 0, [f"quorel: error: The settings file {path} could not be read: it is not a plain "
                                    "file (a FIFO, a socket or a device).",
                                    f"quorel: error: The settings file {path} could not be read; it was kept as {path}.bad"],
             lambda: (self.assertTrue(stat.S_ISFIFO(os.stat(path + ".bad").st_mode)),
                      self.assertEqual(set(recorded(self.read(path))), {self.document.encode()}))),
        ]
        for name, prepare, user, startup, status, told, check in cases:
            with self.subTest(name):
                self.reset_installation()
                prepare()
                prefix = self.as_nobody() if user == "nobody" else []
                run = WindowRun(prefix + [self.quorel, "--config", self.document]).save(startup)
                self.assertEqual(run.status, status, run.stderr_text)
                for text in told:
                    self.assertIn(text, run.stderr_text)
                self.assertTrue(run.boxes, "no box was shown")
                check()
                self.assertEqual(self.leftovers(), [])

    def write_lock(self, mode: int) -> None:
        """A lock file of root's with `mode`."""
        lock = os.path.join(self.install_dir, ".config.xml.lock")
        with open(lock, "wb"):
            pass
        os.chmod(lock, mode)

    def write_outside(self, data: bytes) -> None:
        with open(os.path.join(self.scratch, "elsewhere"), "wb") as outside:
            outside.write(data)

    def write_inside(self, folder: str) -> None:
        with open(os.path.join(folder, "inside"), "wb") as inside:
            inside.write(b"kept")

    def reset_installation(self) -> None:
        outside = os.path.join(self.scratch, "elsewhere")
        if os.path.lexists(outside):
            os.remove(outside)
        for name in os.listdir(self.install_dir):
            if name.startswith("config.xml") or name.startswith(".config.xml"):
                target = os.path.join(self.install_dir, name)
                if os.path.isdir(target):
                    shutil.rmtree(target)
                else:
                    os.remove(target)
        os.chmod(self.install_dir, 0o755)

    def test_document_path_that_is_not_utf8(self):
        """Converted byte for byte; Save names it readably, writes nothing
        corrupt and keeps the other documents."""
        self.write_config(OTHER_DOCUMENTS)
        document = os.path.join(self.scratch.encode(), b"caf\xe9 \xff.rst")
        with open(document, "wb") as file:
            file.write(b"Title\n=====\n")
        bin_dir = os.path.join(self.scratch, "bin")
        for converter in ("rst2pdf", "rst2html"):
            write_stand_in(bin_dir, converter)
        env = headless_env(PATH=bin_dir + os.pathsep + os.environ["PATH"])
        converted = self.run_quorel("--pdf", "--html", document, env=env, timeout=60)
        self.assertEqual(converted.returncode, 0, converted.stderr)
        calls = read_calls(bin_dir)
        self.assertEqual([call[-1] for call in calls], [document, document + b".html"])
        self.assertEqual(calls[0][2], document + b".pdf")

        run = WindowRun([self.quorel, "--config", document]).save()
        self.assertEqual(run.status, 1)
        shown = (self.scratch + "/caf\\xE9 \\xFF.rst").encode()
        self.assertIn(b'quorel: error: The settings for "' + shown + b'" cannot be recorded in ', run.stderr)
        self.assertTrue(run.boxes)
        self.assertEqual(recorded(self.read(self.config_path)), {b"/kept/other.rst": {"pdf.style": "kept.json"}})
        self.assertEqual(self.leftovers(), [])

    def test_empty_document_argument(self):
        self.write_config(OTHER_DOCUMENTS)
        run = WindowRun([self.quorel, "--config", ""]).save()
        self.assertEqual(run.status, 1)
        self.assertEqual(run.stderr_text.count("quorel: error: bad rst file"), 2)
        self.assertEqual(recorded(self.read(self.config_path)), {b"/kept/other.rst": {"pdf.style": "kept.json"}})


class AwkwardInputTest(QuorelTestCase):
    """Nothing crashes and nothing hangs, whatever the arguments and folders."""

    def setUp(self):
        super().setUp()
        self.bin_dir = os.path.join(self.scratch, "bin")
        for converter in ("rst2pdf", "rst2html"):
            write_stand_in(self.bin_dir, converter)
        self.env = headless_env(PATH=self.bin_dir + os.pathsep + os.environ["PATH"])

    def long_path(self, length: int) -> bytes:
        """An existing document whose path is `length` bytes long."""
        folder = self.scratch.encode()
        while len(folder) + 1 + 200 < length - 40:
            folder = os.path.join(folder, b"d" * 200)
        os.makedirs(folder)
        document = os.path.join(folder, b"n" * (length - len(folder) - 1 - 4) + b".rst")
        with open(document, "wb") as file:
            file.write(b"Title\n=====\n")
        self.assertEqual(len(document), length)
        return document

    def test_conversion_arguments(self):
        awkward = os.path.join(self.scratch.encode(),
                               b"-lead 'single' \"double\" back\\slash $HOME `cmd` ;&|<>*?[a] ~ #!%^()=+{}"
                               b"\t tab \xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80 trail ")
        with open(awkward, "wb") as file:
            file.write(b"Title\n=====\n")
        newline = os.path.join(self.scratch.encode(), b"new\nline.rst")
        with open(newline, "wb") as file:
            file.write(b"Title\n=====\n")
        cases = [
            ("empty argument", b"", []),
            # Not run at all: a converter cannot read a folder (and would wait for ever on a FIFO).
            ("a folder", self.scratch.encode(), "refused"),
            ("a missing document", b"/no/such/document.rst", [b"/no/such/document.rst"]),
            ("a path of 4000 bytes", self.long_path(4000), None),
            ("every awkward character", awkward, None),
            ("a line break", newline, None),
        ]
        for name, document, expected_last in cases:
            with self.subTest(name):
                log = os.path.join(self.bin_dir, "calls.log")
                if os.path.exists(log):
                    os.remove(log)
                result = self.run_quorel("--pdf", "--html", document, env=self.env, timeout=60)
                calls = read_calls(self.bin_dir)
                if expected_last == "refused":
                    self.assertEqual(result.returncode, 1)
                    self.assertIn(b"is not a regular file", result.stderr)
                    self.assertEqual(calls, [])
                    continue
                self.assertEqual(result.returncode, 0, result.stderr)
                if not document:
                    self.assertEqual(calls, [])
                    continue
                self.assertEqual(len(calls), 2)
                operand = b"./" + document if document.startswith(b"-") else document
                self.assertEqual(calls[0][-1], operand)
                self.assertEqual(calls[1][-2:], [operand, operand + b".html"])

    def test_window_with_awkward_document_paths_saves_them(self):
        for name, document in (("a path of 4000 bytes", self.long_path(4000)),
                               ("quotes, backslash, markup and tab", os.path.join(
                                   self.scratch.encode(), b"'\"\\<&>]]>\t\xc3\xa9.rst"))):
            with self.subTest(name):
                run = WindowRun([self.quorel, "--config", document]).save()
                self.assertEqual(run.status, 0, run.stderr_text)
                with open(self.config_path, "rb") as config:
                    self.assertIn(document, recorded(config.read()))

    def test_awkward_style_folders(self):
        pdf = os.path.join(self.install_dir, "styles", "pdf")

        def folder_is_a_file():
            shutil.rmtree(pdf)
            with open(pdf, "w") as file:
                file.write("not a folder\n")

        def symlink_loops():
            for name, target in (("up", ".."), ("self", "."), ("again", "."), ("a", "b"), ("b", "a"),
                                 ("nested/back", "..")):
                os.makedirs(os.path.dirname(os.path.join(pdf, name)), exist_ok=True)
                os.symlink(target, os.path.join(pdf, name))

        def thousands_of_styles():
            for number in range(3000):
                with open(os.path.join(pdf, f"style-{number:04d}.json"), "w") as file:
                    file.write("{}\n")

        cases = [("styles/pdf is a file", folder_is_a_file, []),
                 ("styles/pdf is unreadable", lambda: os.chmod(pdf, 0o000), NOBODY),
                 ("styles/pdf full of symlink loops", symlink_loops, []),
                 ("3000 style files", thousands_of_styles, [])]
        for name, prepare, prefix in cases:
            with self.subTest(name):
                self.reinstall()
                prepare()
                if prefix:
                    for folder in (self.scratch, self.install_dir):
                        os.chmod(folder, 0o777)
                started = time.monotonic()
                run = WindowRun(prefix + [self.quorel, "--config", "doc.rst"]).save()
                print(f"{name}: window shown and saved in {time.monotonic() - started:.1f} s")
                self.assertEqual(run.status, 0, run.stderr_text)
                with open(self.config_path, "rb") as config:
                    self.assertIn(b"doc.rst", recorded(config.read()))

    def reinstall(self) -> None:
        shutil.rmtree(self.install_dir)
        self.quorel = fresh_installation(self.install_dir)
