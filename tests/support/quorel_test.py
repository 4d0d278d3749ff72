"""Shared helpers for tests that run the built program as a user would."""
import json
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

STAGE = os.environ.get("QUOREL_STAGE", "")
BUILD = os.environ.get("QUOREL_BUILD", "")
SOURCE = os.environ.get("QUOREL_SOURCE", "")


def fresh_installation(folder: str) -> str:
    """Copies the staged installation (executable, window and web view
    modules, the warm converters' script and its parts, styles, sample) into
    `folder`.

    Each test gets its own, so config.xml written beside the executable is
    never shared between tests. Returns the executable's path.
    """
    os.makedirs(folder, exist_ok=True)
    for program in ("quorel", "quorel-window.so", "quorel-webview.so", "quorel-warm.py"):
        shutil.copy2(os.path.join(STAGE, program), os.path.join(folder, program))
    shutil.copytree(os.path.join(STAGE, "quorel-warm"), os.path.join(folder, "quorel-warm"), dirs_exist_ok=True)
    shutil.copytree(os.path.join(STAGE, "styles"), os.path.join(folder, "styles"), dirs_exist_ok=True)
    shutil.copytree(os.path.join(STAGE, "samples"), os.path.join(folder, "samples"), dirs_exist_ok=True)
    return os.path.join(folder, "quorel")


def _as_bytes(value) -> bytes:
    return value if isinstance(value, bytes) else str(value).encode("utf-8")


def _xml_text(value: bytes, attribute: bool = False) -> bytes:
    value = value.replace(b"&", b"&amp;").replace(b"<", b"&lt;").replace(b">", b"&gt;")
    if attribute:
        # Attribute values would otherwise have their line breaks turned into spaces.
        value = value.replace(b'"', b"&quot;").replace(b"\n", b"&#10;").replace(b"\t", b"&#9;")
    return value.replace(b"\r", b"&#13;")


def settings_bytes(entries: dict) -> bytes:
    """config.xml as Save writes it, recording per document path its
    variables ({path: {name: value}}; str or bytes)."""
    documents = sorted((_as_bytes(path), {_as_bytes(k): _as_bytes(v) for k, v in variables.items()})
                       for path, variables in entries.items())
    if not documents:
        return b'<?xml version="1.0" encoding="utf-8"?>\n<quorel/>\n'
    out = [b'<?xml version="1.0" encoding="utf-8"?>\n<quorel>\n']
    for document, variables in documents:
        out.append(b"  <file-config>\n    <filename>" + _xml_text(document) + b"</filename>\n")
        for name in sorted(variables):
            out.append(b'    <var name="' + _xml_text(name, True) + b'" value="' + _xml_text(variables[name], True)
                       + b'"/>\n')
        out.append(b"  </file-config>\n")
    out.append(b"</quorel>\n")
    return b"".join(out)


def write_settings(path: str, entries: dict) -> None:
    """Writes config.xml at `path` as settings_bytes(entries)."""
    with open(path, "wb") as config:
        config.write(settings_bytes(entries))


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

    def add_document(self, name: str = "doc.rst") -> str:
        """A small ReST document in the scratch folder; returns its path."""
        path = os.path.join(self.scratch, name)
        with open(path, "w") as document:
            document.write("Title\n=====\n")
        return path

    def add_sample_document(self) -> str:
        """The shipped sample, copied alone into scratch/documents
        (self.documents) as self.document; returns its path."""
        self.documents = os.path.join(self.scratch, "documents")
        os.makedirs(self.documents)
        self.document = os.path.join(self.documents, "sample.rst")
        shutil.copy(os.path.join(SOURCE, "samples", "sample.rst"), self.document)
        return self.document

    def add_private_tmp(self) -> str:
        """A TMPDIR of the test's own (self.tmp), to see what the program leaves in it."""
        self.tmp = os.path.join(self.scratch, "tmp")
        os.makedirs(self.tmp)
        return self.tmp

    def add_stand_ins(self, *names) -> str:
        """Recording stand-ins for the converters `names` in scratch/bin
        (self.bin); returns a PATH that finds them first."""
        self.bin = os.path.join(self.scratch, "bin")
        for name in names:
            write_stand_in(self.bin, name)
        return self.bin + os.pathsep + os.environ["PATH"]

    def run_quorel(self, *args, env=None, timeout=120, **kwargs):
        return subprocess.run([self.quorel, *args], capture_output=True, env=env, timeout=timeout, **kwargs)


def running(pid: int) -> bool:
    """Alive, not a zombie waiting to be reaped."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (FileNotFoundError, IndexError):
        return False


def _python_with_gi() -> str:
    """Debian's python3 has the GObject bindings; another python3 first on
    PATH may not."""
    found = subprocess.run([sys.executable, "-c", "import gi"], capture_output=True, timeout=30).returncode == 0
    return sys.executable if found else "/usr/bin/python3"


GI_PYTHON = _python_with_gi()

_READ_PRIMARY = """
import sys
import gi
gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gtk
sys.stdout.write(Gtk.Clipboard.get(Gdk.SELECTION_PRIMARY).wait_for_text() or "")
"""


def box_text(caption: str, timeout: float = 15.0) -> str:
    """The text of the message box titled `caption`, read as a person would
    copy it: Tab moves the focus from OK to the text, which selects it whole
    (the X primary selection); then Escape closes the box. A key sent before
    the box takes keys is lost, so Tab is sent again until the text is there."""
    window = find_window(caption, timeout)
    deadline = time.monotonic() + timeout
    text = ""
    while not text and time.monotonic() < deadline:
        xdotool("windowfocus", "--sync", window)
        xdotool("key", "--window", window, "Tab")
        time.sleep(0.3)
        text = subprocess.run([GI_PYTHON, "-c", _READ_PRIMARY], capture_output=True, text=True,
                              timeout=30).stdout
    while window in xdotool("search", "--onlyvisible", "--name", f"^{caption}$").stdout.split():
        if time.monotonic() > deadline:
            raise AssertionError(f"the box {caption!r} did not close")
        xdotool("key", "--window", window, "Escape")
        time.sleep(0.3)
    return text


def loaded_libraries(trace_prefix: str) -> str:
    """What the dynamic loader reported loading (LD_DEBUG=files with
    LD_DEBUG_OUTPUT=`trace_prefix`), for every process that wrote there."""
    folder, prefix = os.path.split(trace_prefix)
    text = ""
    for name in sorted(os.listdir(folder)):
        if name.startswith(prefix + "."):
            with open(os.path.join(folder, name), errors="replace") as trace:
                text += trace.read()
    return text


class SessionBus:
    """A private session bus (dbus-daemon) with nothing on it that starts on
    demand, and a recording notification service (notification_service.py)
    on it when asked. Stopped by stop(), which tests register as cleanup."""

    def __init__(self, parent: str):
        folder = tempfile.mkdtemp(prefix="bus-", dir=parent)
        self.folder = folder
        config = os.path.join(folder, "bus.conf")
        with open(config, "w") as file:
            file.write(f"""<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={folder}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
""")
        self.processes = []
        daemon = self._start(["dbus-daemon", "--config-file=" + config, "--nofork", "--print-address=1"])
        self.address = self._first_line(daemon, "dbus-daemon")
        self.log = os.path.join(folder, "calls.jsonl")

    def _start(self, command, env=None):
        process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
        self.processes.append(process)
        return process

    @staticmethod
    def _first_line(process, name) -> str:
        ready, _, _ = select.select([process.stdout], [], [], 20)
        if not ready:
            raise AssertionError(f"{name} did not start within 20 s")
        return process.stdout.readline().decode().strip()

    def start_notification_service(self, answer: str, file_manager: bool = False) -> None:
        service = os.path.join(os.path.dirname(os.path.abspath(__file__)), "notification_service.py")
        args = [GI_PYTHON, service, self.log, answer] + (["--file-manager"] if file_manager else [])
        process = self._start(args, env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.address))
        if self._first_line(process, "the notification service") != "ready":
            raise AssertionError("the notification service did not start")

    def calls(self) -> list:
        """What the notification service was asked, in order."""
        if not os.path.exists(self.log):
            return []
        with open(self.log) as log:
            return [json.loads(line) for line in log]

    def stop(self) -> None:
        for process in reversed(self.processes):
            process.terminate()
            process.wait(timeout=10)
            process.stdout.close()
        self.processes = []
