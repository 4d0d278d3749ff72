"""The network guard that keeps a Windows preview's converter offline
(preview/network-guard/sitecustomize.py, first on the converter's
PYTHONPATH), run here with the real Debian rst2html and rst2pdf against a
server on the loopback that records every request: nothing reaches it,
what the document takes from its own folder still converts, and the result
(status, messages, output) is the one an offline machine gives, which a
network namespace of its own stands in for. The user's own sitecustomize
still runs."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from quorel_test import SOURCE
from test_html_preview_viewer import RecordingServer, red_png

GUARD = os.path.join(SOURCE, "preview", "network-guard")

# Each directive names the server with a path of its own, by address and by name.
FETCHING = """
.. raw:: html
   :url: {url}/raw

.. csv-table:: Remote
   :url: {named}/table.csv
"""
PICTURES = """
.. image:: {url}/image.png

.. figure:: {named}/figure.png

   A caption.
"""
LOCAL = """
.. include:: included.txt

.. image:: red.png
"""


def offline_machine_available() -> bool:
    return shutil.which("unshare") is not None and subprocess.run(
        ["unshare", "--user", "--map-root-user", "--net", "true"], capture_output=True).returncode == 0


class NetworkGuardTest(unittest.TestCase):
    def setUp(self):
        self.server = RecordingServer()
        self.addCleanup(self.server.stop)
        scratch = tempfile.TemporaryDirectory(prefix="quorel-guard-")
        self.addCleanup(scratch.cleanup)
        self.folder = scratch.name
        with open(os.path.join(self.folder, "included.txt"), "w") as included:
            included.write("Words from a file beside the document.\n")
        with open(os.path.join(self.folder, "red.png"), "wb") as picture:
            picture.write(red_png(60, 40))
        # Reportlab's invariant mode: the same PDF for the same input.
        self.env = dict(os.environ, PYTHONDONTWRITEBYTECODE="1", RL_invariant="1")
        self.env.pop("PYTHONPATH", None)

    def document(self, name: str, body: str) -> str:
        url = f"http://127.0.0.1:{self.server.port}"
        named = f"http://localhost:{self.server.port}"
        path = os.path.join(self.folder, name + ".rst")
        with open(path, "w") as document:
            document.write("Received\n========\n" + body.format(url=url, named=named))
        return path

    def convert(self, converter: str, document: str, how: str, python_path: str = None) -> tuple:
        """Converts with the real converter: "guarded", "offline" (a network
        namespace of its own) or "as is"; returns (status, stderr, output)."""
        output = f"{document}.{how.replace(' ', '-')}.{'pdf' if converter == 'rst2pdf' else 'html'}"
        command = [f"/usr/bin/{converter}", document, *(["-o", output] if converter == "rst2pdf" else [output])]
        env = dict(self.env)
        if how == "guarded":
            env["PYTHONPATH"] = GUARD + (os.pathsep + python_path if python_path else "")
        elif how == "offline":
            command = ["unshare", "--user", "--map-root-user", "--net", *command]
        done = subprocess.run(command, capture_output=True, env=env, cwd=self.folder, timeout=180)
        made = b""
        if os.path.exists(output):
            with open(output, "rb") as file:
                made = file.read()
            os.remove(output)
        return done.returncode, done.stderr.decode("utf-8", "replace").replace(output, "OUTPUT"), made

    def test_nothing_reaches_the_server_and_the_result_is_an_offline_machines(self):
        if not offline_machine_available():
            self.skipTest("no network namespace to compare with")
        documents = {"fetching": FETCHING + LOCAL, "pictures": PICTURES + LOCAL, "local": LOCAL}
        for converter in ("rst2html", "rst2pdf"):
            for name, body in documents.items():
                with self.subTest(converter=converter, document=name):
                    document = self.document(name, body)
                    self.server.requests.clear()
                    guarded = self.convert(converter, document, "guarded")
                    self.assertEqual(self.server.requests, [], "no request reached the server")
                    self.assertEqual(guarded, self.convert(converter, document, "offline"))
                    if name == "local":
                        self.assertEqual(guarded[0], 0, guarded[1])
                        self.assertEqual(guarded, self.convert(converter, document, "as is"))
                        if converter == "rst2html":
                            self.assertIn(b"Words from a file beside the document.", guarded[2])

    def test_the_converters_own_fetches_are_what_the_guard_stops(self):
        """Without it, the same converters do reach the server: the test above
        would otherwise prove nothing."""
        document = self.document("fetching", FETCHING)
        for converter in ("rst2html", "rst2pdf"):
            with self.subTest(converter=converter):
                self.server.requests.clear()
                self.convert(converter, document, "as is")
                self.assertNotEqual(self.server.requests, [])

    def test_the_users_own_sitecustomize_still_runs_after_the_guard(self):
        own = os.path.join(self.folder, "own")
        os.mkdir(own)
        marker = os.path.join(self.folder, "own-ran")
        with open(os.path.join(own, "sitecustomize.py"), "w") as script:
            script.write(f"import sys\nopen({marker!r}, 'w').write(__name__ + ' ' + repr(sys.path[:2]))\n")
        document = self.document("fetching", FETCHING + LOCAL)
        status, stderr, _ = self.convert("rst2html", document, "guarded", python_path=own)
        with open(marker) as ran:
            self.assertEqual(ran.read(), "sitecustomize " + repr([GUARD, own]))
        self.assertEqual(self.server.requests, [])
        self.assertNotEqual(status, 0)
        self.assertIn("Network is unreachable", stderr)

    def test_what_the_guard_refuses_and_allows(self):
        """Each case runs in a fresh guarded Python and prints what it met."""
        port = self.server.port
        browser = os.path.join(self.folder, "browser")
        opened = os.path.join(self.folder, "opened")
        with open(browser, "w") as script:
            script.write(f"#!/bin/sh\necho \"$@\" > {opened}\n")
        os.chmod(browser, 0o755)
        cases = [
            ("a fetch by address", f"import urllib.request as u; u.urlopen('http://127.0.0.1:{port}/a')",
             "URLError(OSError(101, 'Network is unreachable'))"),
            ("a fetch by name", f"import urllib.request as u; u.urlopen('http://localhost:{port}/b')",
             "URLError(OSError(101, 'Network is unreachable'))"),
            ("a name looked up", "import socket; socket.getaddrinfo('example.invalid', 80)",
             "gaierror(-3, 'Temporary failure in name resolution')"),
            ("a datagram sent", f"import socket; socket.socket(socket.AF_INET, socket.SOCK_DGRAM)"
                                f".sendto(b'x', ('127.0.0.1', {port}))",
             "OSError(101, 'Network is unreachable')"),
            ("a listener", "import socket; socket.socket().bind(('0.0.0.0', 0))",
             "OSError(99, 'Cannot assign requested address')"),
            ("a page opened in the browser", "import webbrowser; webbrowser.open('http://127.0.0.1/')",
             "PermissionError(1, 'A preview opens nothing: http://127.0.0.1/')"),
            ("a local socket pair", "import socket; a, b = socket.socketpair(); a.send(b'x'); print(b.recv(1))",
             "b'x'"),
            ("a program run", "import subprocess; print(subprocess.run(['true']).returncode)", "0"),
        ]
        for name, code, met in cases:
            with self.subTest(name):
                program = f"try:\n    {code}\nexcept Exception as error:\n    print(repr(error))\n"
                env = dict(self.env, PYTHONPATH=GUARD, BROWSER=browser)
                done = subprocess.run([sys.executable, "-c", program], capture_output=True, text=True, env=env,
                                      timeout=60)
                self.assertEqual(done.stdout.strip(), met, done.stderr)
        self.assertEqual(self.server.requests, [])
        self.assertFalse(os.path.exists(opened))


if __name__ == "__main__":
    unittest.main()
