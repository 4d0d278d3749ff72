"""The kept converter's server itself (the staged quorel-warm.py and its
parts), spoken to as the window speaks to it, with a stand-in converter:
its messages, cancelling, runs that cannot reach each other, its optional
parse-ahead part missing or broken, and files that are not what their
names say."""
import os
import resource
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import unittest

from quorel_test import STAGE

PYTHON = "/usr/bin/python3"

CONVERTER = r'''#!/usr/bin/python3
import json, os, subprocess, sys, time
import yaml
from reportlab.pdfbase import ttfonts
case = sys.argv[1]
print("argv", sys.argv[1:], "cwd", os.getcwd(), "name", __name__, "parent", os.getppid() != 1)
print("left by an earlier run", getattr(json, "quorel_mark", None))
json.quorel_mark = case
print("on stderr", file=sys.stderr)
sys.stdout.flush()
if case == "status":
    sys.exit(3)
if case == "message":
    sys.exit("stopped: a message")
if case == "slow":
    time.sleep(60)
if case == "sleeper":
    sleeper = subprocess.Popen(["sleep", "3333"])
    print("sleeper", sleeper.pid, flush=True)
    time.sleep(60)
if case == "sheet":
    print(sorted(yaml.safe_load(open(sys.argv[2]).read()).items()))
if case == "open":
    # As a converter that looks at a picture's first bytes: never waits
    # for a FIFO's writer, never reads a device to its end.
    for path in sys.argv[2:]:
        descriptor = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
        try:
            os.read(descriptor, 4)
        except OSError:
            pass
        os.close(descriptor)
    sys.exit(1)
'''


def protocol_value(name):
    with open(os.path.join(STAGE, "quorel-warm", "protocol.py")) as text:
        for line in text:
            if line.startswith(name + " = "):
                return eval(line.split("=", 1)[1], {})  # a plain number or product
    raise AssertionError("no %s in protocol.py" % name)


def status_field(pid, field):
    """A field of /proc/<pid>/status, in KiB."""
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def processor_time(pid):
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def runs(pid):
    try:
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


class KeptServer:
    """The server, started as the window starts it, with the test as the
    window."""

    def __init__(self, helper, script, memory_limit=None):
        self.window, theirs = socket.socketpair(socket.AF_UNIX, socket.SOCK_SEQPACKET)

        def limited():
            if memory_limit:
                resource.setrlimit(resource.RLIMIT_AS, (memory_limit, memory_limit))

        self.process = subprocess.Popen([PYTHON, helper, script], stdin=theirs, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, preexec_fn=limited, start_new_session=True)
        theirs.close()
        self.outputs = {}
        self.groups = []

    def reply(self, timeout=30):
        """The next message's fields; None once the server has ended."""
        self.window.settimeout(timeout)
        try:
            packet = self.window.recv(protocol_value("LONGEST_REPLY"))
        finally:
            self.window.settimeout(None)
        if not packet:
            return None
        fields = packet.split(b"\0")
        if fields[0] == b"started":
            self.groups.append(int(fields[2]))
        return fields

    def run(self, request, *arguments, folder=None):
        reading, writing = os.pipe()
        message = b"\0".join([b"run", str(request).encode(), os.fsencode(folder or os.getcwd()), b"converter"]
                             + [os.fsencode(argument) for argument in arguments])
        socket.send_fds(self.window, [message], [writing])
        os.close(writing)
        os.set_blocking(reading, False)
        self.outputs[request] = [reading, b""]

    def output(self, request):
        """What the run wrote so far."""
        reading = self.outputs[request]
        while reading[0] >= 0:
            try:
                chunk = os.read(reading[0], 65536)
            except BlockingIOError:
                break
            if not chunk:
                os.close(reading[0])
                reading[0] = -1
                break
            reading[1] += chunk
        return reading[1]

    def cancel(self, request):
        self.window.send(b"cancel\0" + str(request).encode())

    def run_to_end(self, request, *arguments, folder=None, timeout=30):
        """The run's replies, its wait status and its output."""
        self.run(request, *arguments, folder=folder)
        replies = []
        while True:
            fields = self.reply(timeout)
            if fields is None:
                raise AssertionError("the server ended")
            replies.append(fields[0])
            if fields[0] in (b"ended", b"cold", b"cancelled") and fields[1] == str(request).encode():
                status = int(fields[2]) if fields[0] == b"ended" else None
                return replies, status, self.output(request)

    def close(self):
        self.window.close()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        for group in self.groups:
            try:
                os.killpg(group, signal.SIGKILL)
            except OSError:
                pass
        for reading, _ in self.outputs.values():
            if reading >= 0:
                os.close(reading)


class KeptServerTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="quorel-warm-server-")
        self.addCleanup(shutil.rmtree, self.scratch, ignore_errors=True)
        self.converter = os.path.join(self.scratch, "converter")
        with open(self.converter, "w") as script:
            script.write(CONVERTER)
        os.chmod(self.converter, 0o755)
        self.helper = os.path.join(STAGE, "quorel-warm.py")

    def start(self, helper=None, memory_limit=None):
        server = KeptServer(helper or self.helper, self.converter, memory_limit)
        self.addCleanup(server.close)
        self.assertEqual(server.reply(), [b"ready", str(protocol_value("VERSION")).encode()])
        return server

    def cold(self, *arguments):
        result = subprocess.run([self.converter, *arguments], cwd=self.scratch, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, timeout=60)
        return result.returncode, result.stdout

    def installation_without(self, part, instead=None):
        """The staged server in a folder of its own, its part `part` taken
        away or replaced by `instead`."""
        folder = os.path.join(self.scratch, "installed")
        shutil.copytree(os.path.join(STAGE, "quorel-warm"), os.path.join(folder, "quorel-warm"))
        shutil.copy2(self.helper, folder)
        os.remove(os.path.join(folder, "quorel-warm", part))
        if instead is not None:
            with open(os.path.join(folder, "quorel-warm", part), "w") as text:
                text.write(instead)
        return os.path.join(folder, "quorel-warm.py")

    def test_each_run_is_the_converters_own_with_its_status_and_messages(self):
        server = self.start()
        cases = [("plain", 0), ("status", 3), ("message", 1), ("plain", 0)]
        for request, (case, code) in enumerate(cases, 1):
            with self.subTest(case=case):
                replies, status, output = server.run_to_end(request, case, "an argument", folder=self.scratch)
                self.assertEqual(replies, [b"started", b"ended"])
                self.assertTrue(os.WIFEXITED(status))
                self.assertEqual(os.WEXITSTATUS(status), code)
                self.assertEqual((code, output), self.cold(case, "an argument"))
                # What an earlier run changed, no later one sees.
                self.assertIn(b"left by an earlier run None", output)
        self.assertIn(b"stopped: a message", self.cold("message")[1])

    def test_a_cancelled_run_ends_and_one_waiting_never_starts(self):
        server = self.start()
        server.run(1, "slow", folder=self.scratch)
        self.assertEqual(server.reply()[0], b"started")
        server.run(2, "plain", folder=self.scratch)
        server.cancel(2)
        server.cancel(1)
        replies = [server.reply(), server.reply()]
        self.assertIn([b"cancelled", b"2"], replies)
        ended = [fields for fields in replies if fields[0] == b"ended"]
        self.assertEqual(len(ended), 1)
        self.assertEqual(ended[0][1], b"1")
        self.assertTrue(os.WIFSIGNALED(int(ended[0][2])))
        self.assertEqual(os.WTERMSIG(int(ended[0][2])), signal.SIGKILL)
        self.assertEqual(server.run_to_end(3, "plain", folder=self.scratch)[1], 0)

    def test_without_its_parse_ahead_part_the_same_runs_only_slower(self):
        sheet = os.path.join(self.scratch, "style.yaml")
        with open(sheet, "w") as text:
            text.write("fonts: [{size: 10}]\ncolour: [0.5, 1, 'red']\n")
        expected = self.cold("sheet", sheet)
        for name in ("as staged", "missing"):
            with self.subTest(part=name):
                server = self.start(self.installation_without("parse_ahead.py") if name == "missing" else None)
                for request in range(1, 4):
                    _, status, output = server.run_to_end(request, "sheet", sheet, folder=self.scratch)
                    self.assertEqual((os.WEXITSTATUS(status), output), expected)
                    time.sleep(0.7)  # parsed ahead meanwhile, if it can be
                server.close()
            shutil.rmtree(os.path.join(self.scratch, "installed"), ignore_errors=True)

    def test_a_broken_parse_ahead_part_costs_nothing_but_time(self):
        sheet = os.path.join(self.scratch, "style.yaml")
        with open(sheet, "w") as text:
            text.write("fonts: [{size: 10}]\n")
        expected = self.cold("sheet", sheet)
        broken = {
            "failing on load": "raise RuntimeError('broken')\n",
            "failing when used": "class ParsedAhead:\n    def __init__(self):\n        pass\n"
                                 "    def take_up(self):\n        raise RuntimeError('broken')\n",
        }
        for name, text in broken.items():
            with self.subTest(part=name):
                server = self.start(self.installation_without("parse_ahead.py", text))
                for request in range(1, 3):
                    _, status, output = server.run_to_end(request, "sheet", sheet, folder=self.scratch)
                    self.assertEqual((os.WEXITSTATUS(status), output), expected)
                server.close()
            shutil.rmtree(os.path.join(self.scratch, "installed"), ignore_errors=True)

    def test_devices_and_fifos_named_as_sheets_or_fonts_are_never_read(self):
        for name in ("zero.json", "zero.ttf"):
            os.symlink("/dev/zero", os.path.join(self.scratch, name))
        os.mkfifo(os.path.join(self.scratch, "waiting.yaml"))
        os.mkfifo(os.path.join(self.scratch, "waiting.ttf"))
        names = ["zero.json", "zero.ttf", "waiting.yaml", "waiting.ttf"]
        # Past the limit, a server reading a device to its end fails its
        # allocations; it must never come near.
        server = self.start(memory_limit=1 << 30)
        _, status, _ = server.run_to_end(1, "plain", folder=self.scratch)
        start = status_field(server.process.pid, "VmRSS")
        _, status, _ = server.run_to_end(2, "open", *names, folder=self.scratch)
        self.assertEqual(os.WEXITSTATUS(status), 1)
        # Past the half second after a run in which it parses nothing.
        time.sleep(2)
        replies, status, _ = server.run_to_end(3, "plain", folder=self.scratch, timeout=5)
        self.assertEqual((replies, status), ([b"started", b"ended"], 0))
        grown = status_field(server.process.pid, "VmHWM") - start
        self.assertLess(grown, 64 * 1024, "KiB grown at most")

    def test_a_document_naming_a_hundred_large_sheets_keeps_the_memory_bounded(self):
        # 1 MB each, and 117 KiB each over four runs: more than is parsed
        # ahead of one run, and more than is kept.
        large = []
        for index in range(100):
            large.append(os.path.join(self.scratch, "large-%03d.yaml" % index))
            with open(large[-1], "w") as text:
                text.write('{"text": "%s"}\n' % ("%03d" % index * 333334))
        smaller = []
        for index in range(100):
            smaller.append(os.path.join(self.scratch, "small-%03d.yaml" % index))
            with open(smaller[-1], "w") as text:
                text.write('{"text": "%s"}\n' % ("%03d" % index * 40000))
        server = self.start()
        server.run_to_end(1, "plain", folder=self.scratch)
        time.sleep(1)
        pid = server.process.pid
        start = status_field(pid, "VmRSS")
        server.run_to_end(2, "open", *large, folder=self.scratch)
        for request in range(3, 7):
            chosen = smaller[(request - 3) * 25:(request - 2) * 25]
            server.run_to_end(request, "open", *chosen, folder=self.scratch)
        # Until it has nothing more to parse: its processor time stays put.
        before = -1
        deadline = time.monotonic() + 60
        while processor_time(pid) != before and time.monotonic() < deadline:
            before = processor_time(pid)
            time.sleep(1.5)
        grown = status_field(pid, "VmRSS") - start
        self.assertLess(grown, 24 * 1024, "KiB grown at most")
        replies, status, _ = server.run_to_end(7, "plain", folder=self.scratch, timeout=5)
        self.assertEqual((replies, status), ([b"started", b"ended"], 0))

    def test_a_run_starts_nothing_before_the_window_knows_its_group(self):
        # The child waits for the server to have said "started": killed
        # right after, the server takes its child with it, and the window
        # ends the group it was told of with what the child had started.
        server = self.start()
        server.run(1, "sleeper", folder=self.scratch)
        started = server.reply()
        self.assertEqual(started[0], b"started")
        group = int(started[2])
        deadline = time.monotonic() + 30
        while b"\nsleeper " not in server.output(1) and time.monotonic() < deadline:
            time.sleep(0.05)
        sleeper = int(server.output(1).split(b"\nsleeper ")[1].split()[0])
        self.assertEqual(os.getpgid(sleeper), group)
        os.kill(server.process.pid, signal.SIGKILL)
        self.assertIsNone(server.reply())
        deadline = time.monotonic() + 10
        while runs(group) and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertFalse(runs(group), "the run's child goes with the server")
        self.assertTrue(runs(sleeper), "what it started is the window's to end")
        os.killpg(group, signal.SIGKILL)


if __name__ == "__main__":
    unittest.main()
