"""The command line as a user types it: errors, which mode runs, trace lines."""
import os
import re
import shutil
import subprocess
import sys

from quorel_test import (SOURCE, QuorelTestCase, answer_box, clear_calls, find_window, headless_env, loaded_libraries,
                         read_calls, write_settings)

USAGE = (b"Usage: quorel [--html] [--pdf] [--watch] [--config] [--notify] [--help] [--version] ReST Source File...\n"
         b"  --html   \tConvert ReST file to HTML\n"
         b"  --pdf    \tConvert ReST file to PDF\n"
         b"  --watch  \tConvert again after each save of the document, until interrupted\n"
         b"  --config \tConfigure conversion parameters\n"
         b"  --notify \tTell the desktop how each conversion ended (for the desktop entry)\n"
         b"  --help   \tShow this help and the exit statuses\n"
         b"  --version\tShow the version\n")

HELP = USAGE + (
    b"\nExit status:\n"
    b"  0       every conversion asked for succeeded; the window was saved, cancelled or closed\n"
    b"  1       a conversion failed or was not run, the settings could not be saved, or the window not opened\n"
    b"  255     a command-line error (the message and the usage go to stderr; nothing is done)\n"
    b"  signal  ended by SIGTERM, SIGINT or SIGHUP, each passed on to a converter running then\n")

TRACE_LINES = (b"showing the options window", b"command line: no switch")


class CommandLineTest(QuorelTestCase):
    def setUp(self):
        super().setUp()
        self.path = self.add_stand_ins("rst2pdf", "rst2html")

    def forget_calls(self):
        clear_calls(self.bin)

    def converters(self):
        return [call[0] for call in read_calls(self.bin)]

    def conversions(self, tmp: str):
        """The converters run as conversions: the window's previews, which
        write into a private folder under `tmp`, left out."""
        preview = os.path.join(tmp, "quorel-preview-").encode()
        return [call[0] for call in read_calls(self.bin)
                if not call[2 if call[0] == b"rst2pdf" else -1].startswith(preview)]

    def assert_no_trace(self, *outputs):
        for output in outputs:
            for line in TRACE_LINES:
                self.assertNotIn(line, output)

    def test_errors_print_the_toolkit_message_and_usage_and_do_nothing(self):
        cases = [
            ([], b"The required parameter 'ReST Source File' was not specified."),
            ([b"--pdf"], b"The required parameter 'ReST Source File' was not specified."),
            ([b"--bogus", b"a.rst"], b"Unknown long option 'bogus'"),
            # Help has no short form; a wrong switch before it is still an error.
            ([b"-h", b"a.rst"], b"Unknown option 'h'"),
            ([b"--bogus", b"--help"], b"Unknown long option 'bogus'"),
            ([b"--PDF", b"a.rst"], b"Unknown long option 'PDF'"),
            ([b"--pdf=yes", b"a.rst"], b"Unexpected characters following option 'pdf'."),
            # A path that starts with a dash is read as switches unless "--" comes first.
            ([b"--pdf", b"-notes.rst"], b"Unknown option 'notes'"),
            # A watch needs something to convert, and never ends by itself.
            ([b"--watch", b"a.rst"], b"Option '--watch' needs '--pdf' or '--html': the conversions to run after each save."),
            ([b"--watch", b"--config", b"--pdf", b"a.rst"],
             b"Option '--watch' cannot go with '--config': the options window follows the document by itself."),
            ([b"--watch", b"--html", b""], b"Option '--watch' needs a document to watch."),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                # The display is there: an error must still open no window.
                result = self.run_quorel(*args, env=dict(os.environ, PATH=self.path), timeout=30)
                self.assertNotEqual(result.returncode, 0)
                self.assertEqual(result.stderr, message + b"\n" + USAGE)
                self.assertEqual(result.stdout, b"")
                self.assertEqual(self.converters(), [])
                self.assertFalse(os.path.exists(self.config_path))

    def test_errors_are_said_in_a_box_where_nobody_sees_stderr(self):
        """Started without stderr (as Windows starts quorel.exe from
        Explorer), a command-line error is said in a box too, answered here
        with Enter; without a display, nothing waits."""
        for args in ([b"--bogus", b"a.rst"], [b"--watch", b"a.rst"]):
            for display in (True, False):
                with self.subTest(args=args, display=display):
                    env = dict(os.environ, PATH=self.path) if display else headless_env(PATH=self.path)
                    process = subprocess.Popen([self.quorel, *args], stdout=subprocess.DEVNULL, env=env,
                                               preexec_fn=lambda: os.close(2))
                    self.addCleanup(process.kill)
                    if display:
                        answer_box("Command-line error", timeout=60)
                    self.assertEqual(process.wait(timeout=30), 255)
                    self.assertEqual(self.converters(), [])

    def test_help_and_version_print_to_stdout_and_do_nothing_else(self):
        project = open(os.path.join(SOURCE, "CMakeLists.txt")).read()
        version = re.search(r"project\(Quorel VERSION ([0-9.]+)", project).group(1)
        cases = [
            ([b"--help"], HELP),
            ([b"--pdf", b"--help", b"a.rst"], HELP),
            ([b"--version"], b"quorel " + version.encode() + b"\n"),
            ([b"--version", b"--help"], b"quorel " + version.encode() + b"\n"),
            ([b"--html", b"a.rst", b"--version"], b"quorel " + version.encode() + b"\n"),
        ]
        # A settings file that a start would complain about, keep or lock.
        unusable = b"<quorel><unclosed"
        with open(self.config_path, "wb") as config:
            config.write(unusable)
        trace = os.path.join(self.scratch, "loader")
        for args, stdout in cases:
            with self.subTest(args=args):
                self.forget_calls()
                # The display is there, so that opening it would show.
                result = self.run_quorel(*args, env=dict(os.environ, PATH=self.path, LD_DEBUG="files",
                                                         LD_DEBUG_OUTPUT=trace), timeout=30)
                self.assertEqual(result.stdout, stdout)
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                self.assertEqual(self.converters(), [])
                self.assertEqual(sorted(os.listdir(self.install_dir)),
                                 ["config.xml", "quorel", "quorel-warm", "quorel-warm.py", "quorel-webview.so", "quorel-window.so",
                                  "samples", "styles"])
                with open(self.config_path, "rb") as config:
                    self.assertEqual(config.read(), unusable)
                self.assertNotIn("quorel-window.so", loaded_libraries(trace))

    def test_conversion_switches_run_their_converters_without_a_window(self):
        cases = [
            ([b"--pdf", b"a.rst"], [b"rst2pdf"], b"a.rst"),
            ([b"--html", b"a.rst"], [b"rst2html"], b"a.rst"),
            # PDF first, whatever the order on the command line.
            ([b"--html", b"--pdf", b"a.rst"], [b"rst2pdf", b"rst2html"], b"a.rst"),
            ([b"a.rst", b"--pdf"], [b"rst2pdf"], b"a.rst"),
            # Only the first document is used.
            ([b"--pdf", b"--html", b"a.rst", b"b.rst"], [b"rst2pdf", b"rst2html"], b"a.rst"),
            ([b"--pdf", b"--", b"-notes.rst"], [b"rst2pdf"], b"-notes.rst"),
            # After "--" even "--help" is a document's name.
            ([b"--pdf", b"--", b"--help"], [b"rst2pdf"], b"--help"),
            # An empty document path is accepted, and there is nothing to convert.
            ([b"--pdf", b"--html", b""], [], None),
        ]
        for args, converters, document in cases:
            with self.subTest(args=args):
                self.forget_calls()
                result = self.run_quorel(*args, env=headless_env(PATH=self.path), timeout=30)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout, b"")
                self.assertEqual(result.stderr, b"")
                calls = read_calls(self.bin)
                self.assertEqual([call[0] for call in calls], converters)
                for call in calls:
                    self.assertTrue(call[-1 if call[0] == b"rst2pdf" else -2].endswith(document), call)
                    self.assertNotIn(b"b.rst", b"\0".join(call))

    def test_a_symlink_to_the_executable_uses_the_installation_folder(self):
        write_settings(self.config_path, {"a.rst": {"pdf.style": "chosen.json"}})
        elsewhere = os.path.join(self.scratch, "elsewhere")
        os.makedirs(elsewhere)
        link = os.path.join(elsewhere, "quorel")
        os.symlink(self.quorel, link)
        result = subprocess.run([link, "--pdf", "a.rst"], capture_output=True, timeout=30,
                                env=headless_env(PATH=self.path))
        self.assertEqual(result.returncode, 0, result.stderr)
        [call] = read_calls(self.bin)
        self.assertEqual(call[4], os.path.join(self.install_dir, "styles", "pdf", "chosen.json").encode())
        self.assertEqual(os.listdir(elsewhere), ["quorel"])

    def test_configuration_modes_open_the_window(self):
        cases = [
            ([b"a.rst"], []),
            ([b"--config", b"a.rst"], []),
            ([b""], []),
            ([b"a.rst", b"b.rst"], []),
            # The conversion runs first, then the window opens.
            ([b"--config", b"--pdf", b"a.rst"], [b"rst2pdf"]),
        ]
        tmp = os.path.join(self.scratch, "tmp")
        os.makedirs(tmp)
        for args, converters in cases:
            with self.subTest(args=args):
                self.forget_calls()
                process = subprocess.Popen([self.quorel, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                           env=dict(os.environ, PATH=self.path, TMPDIR=tmp))
                try:
                    find_window("Quorel", timeout=30)
                    self.assertEqual(self.conversions(tmp), converters)
                    self.assertIsNone(process.poll())
                finally:
                    process.kill()
                    out, err = process.communicate(timeout=30)
                self.assert_no_trace(out, err)

    def test_trace_lines_go_to_the_system_log_only(self):
        if os.geteuid() != 0 or shutil.which("unshare") is None or subprocess.run(
                ["unshare", "--mount", "true"], capture_output=True, timeout=30).returncode != 0:
            self.skipTest("needs a private mount namespace for a /dev/log of our own")
        # In a private mount namespace a fresh /dev holds a log socket of our own.
        listener = r'''
import os, socket, subprocess, sys
os.system("mount -t tmpfs none /dev && mknod -m 666 /dev/null c 1 3 && mknod -m 666 /dev/urandom c 1 9")
log = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
log.bind("/dev/log")
log.settimeout(20)
process = subprocess.Popen(sys.argv[1:], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
received = []
try:
    while len(received) < 2:
        received.append(log.recv(4096))
finally:
    process.kill()
    out, err = process.communicate(timeout=20)
sys.stdout.buffer.write(b"\0".join(received + [out, err]))
'''
        result = subprocess.run(["unshare", "--mount", "--propagation", "private", sys.executable, "-c", listener,
                                 self.quorel, "a.rst"], capture_output=True, timeout=60,
                                env=dict(os.environ, PATH=self.path))
        self.assertEqual(result.returncode, 0, result.stderr)
        first, second, out, err = result.stdout.split(b"\0")
        # <15>: the user facility at debug priority.
        self.assertRegex(first, rb"^<15>.* quorel\[\d+\]: command line: no switch, so the options window\n$")
        self.assertRegex(second, rb"^<15>.* quorel\[\d+\]: showing the options window\n$")
        self.assert_no_trace(out, err)


if __name__ == "__main__":
    import unittest
    unittest.main()
