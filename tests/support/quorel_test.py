"""Shared helpers for tests that run the built program as a user would."""
import os
import shutil
import subprocess
import tempfile
import time
import unittest

STAGE = os.environ.get("QUOREL_STAGE", "")
BUILD = os.environ.get("QUOREL_BUILD", "")
SOURCE = os.environ.get("QUOREL_SOURCE", "")


def fresh_installation(folder: str) -> str:
    """Copies the staged installation (executable, web view module, styles,
    sample) into `folder`.

    Each test gets its own, so config.xml written beside the executable is
    never shared between tests. Returns the executable's path.
    """
    os.makedirs(folder, exist_ok=True)
    for program in ("quorel", "quorel-webview.so"):
        shutil.copy2(os.path.join(STAGE, program), os.path.join(folder, program))
    shutil.copytree(os.path.join(STAGE, "styles"), os.path.join(folder, "styles"), dirs_exist_ok=True)
    shutil.copytree(os.path.join(STAGE, "samples"), os.path.join(folder, "samples"), dirs_exist_ok=True)
    return os.path.join(folder, "quorel")


def write_stand_in(folder: str, name: str, body: str = "") -> str:
    """A stand-in converter called `name` in `folder` that appends its argv,
    one argument per line and NUL-terminated, to $folder/calls.log, then runs
    the shell `body` (exit 0 by default)."""
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, name)
    with open(path, "w") as script:
        script.write(
            "#!/bin/sh\n"
            f'log="{folder}/calls.log"\n'
            f'printf "%s\\0" "{name}" >> "$log"\n'
            'for a in "$@"; do printf "%s\\0" "$a" >> "$log"; done\n'
            'printf "\\n\\0" >> "$log"\n'
            + body + "\n")
    os.chmod(path, 0o755)
    return path


def read_calls(folder: str) -> list:
    """The argument vectors the stand-ins recorded, in call order, as bytes."""
    path = os.path.join(folder, "calls.log")
    if not os.path.exists(path):
        return []
    with open(path, "rb") as log:
        parts = log.read().split(b"\0")
    calls, current = [], []
    for part in parts:
        if part == b"\n":
            calls.append(current)
            current = []
        elif part or current:
            current.append(part)
    return calls


def clear_calls(folder: str) -> None:
    """Forgets what the stand-ins in `folder` recorded so far."""
    log = os.path.join(folder, "calls.log")
    if os.path.exists(log):
        os.remove(log)


def headless_env(**extra) -> dict:
    """An environment without a display."""
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    env.update(extra)
    return env


def xdotool(*args, check=False, timeout=10):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=timeout, check=check)


def find_window(title: str, timeout: float = 15.0) -> str:
    """The X window id of the first window whose title is exactly `title`."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = xdotool("search", "--onlyvisible", "--name", f"^{title}$").stdout.split()
        if found:
            return found[0]
        time.sleep(0.1)
    raise AssertionError(f"no window titled {title!r} appeared within {timeout} s")


def answer_box(caption: str, timeout: float = 15.0) -> None:
    """Finds the message box by its caption and presses its OK button (Enter)."""
    window = find_window(caption, timeout)
    xdotool("windowfocus", "--sync", window)
    xdotool("key", "--window", window, "Return")


class QuorelTestCase(unittest.TestCase):
    """Gives each test a scratch folder with its own installation."""

    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="quorel-test-")
        self.addCleanup(shutil.rmtree, self.scratch, True)
        self.install_dir = os.path.join(self.scratch, "install")
        self.quorel = fresh_installation(self.install_dir)
        self.config_path = os.path.join(self.install_dir, "config.xml")

    def add_stand_ins(self, *names) -> str:
        """Recording stand-ins for the converters `names` in scratch/bin
        (self.bin); returns a PATH that finds them first."""
        self.bin = os.path.join(self.scratch, "bin")
        for name in names:
            write_stand_in(self.bin, name)
        return self.bin + os.pathsep + os.environ["PATH"]

    def run_quorel(self, *args, env=None, timeout=120, **kwargs):
        return subprocess.run([self.quorel, *args], capture_output=True, env=env, timeout=timeout, **kwargs)
