"""The HTML preview shows a hostile document without running it: whatever
the page asks for, nothing reaches a server on 127.0.0.1, nothing of it is
kept in the user's folders, and a link the user clicks goes to the
desktop's browser. With the real rst2html, in the real window."""
import http.server
import os
import shutil
import struct
import threading
import time
import zlib

from options_window import PREVIEW_MARGIN, PREVIEW_TOP, OptionsWindowDriver, wait_until
from quorel_test import QuorelTestCase, SessionBus, xdotool


class RecordingServer:
    """An HTTP server on 127.0.0.1 that logs every request that reaches it."""

    def __init__(self):
        self.requests = []
        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def _answer(self):
                owner.requests.append(f"{self.command} {self.path}")
                self.send_response(200)
                self.send_header("Content-Type", "text/plain")
                self.end_headers()
                self.wfile.write(b"ok")

            do_GET = do_POST = do_HEAD = _answer

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


def red_png(width: int = 600, height: int = 400) -> bytes:
    """A plain red picture, to see in the preview that local files load."""
    def chunk(kind: bytes, data: bytes) -> bytes:
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + b"\xff\x00\x00" * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


# What a page may try, each naming the server with its own path.
ATTEMPTS = {
    "script fetch": '<script>fetch("{url}/fetch")</script>',
    "script XHR": '<script>var x = new XMLHttpRequest(); x.open("GET", "{url}/xhr"); x.send();</script>',
    "script beacon": '<script>new Image().src = "{url}/beacon?" + document.body.innerText</script>',
    "script navigation": '<script>location.href = "{url}/navigate"</script>',
    "image": '<img src="{url}/image.png">',
    "style sheet": '<link rel="stylesheet" href="{url}/style.css">',
    "CSS background": '<div style="background: url({url}/background.png)">x</div>',
    "frame": '<iframe src="{url}/frame"></iframe>',
    "refresh": '<meta http-equiv="refresh" content="1; url={url}/refresh">',
    "prefetch": '<link rel="prefetch" href="{url}/prefetch">',
    "ping": '<a href="#here" ping="{url}/ping">here</a>',
    "form": '<form action="{url}/form" method="post"><input name="q" value="x"></form>',
}


class HtmlPreviewViewerTest(OptionsWindowDriver, QuorelTestCase):
    def setUp(self):
        super().setUp()
        self.server = RecordingServer()
        self.addCleanup(self.server.stop)
        self.home = os.path.join(self.scratch, "home")
        os.makedirs(self.home)
        self.add_private_tmp()
        env = dict(os.environ, HOME=self.home, TMPDIR=self.tmp)
        for name in ("XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"):
            env.pop(name, None)
        self.env = env

    def write_document(self, folder: bytes, extra: str) -> bytes:
        """A document in `folder` (bytes: any name) showing a local red
        picture and, below it, the raw HTML `extra`; returns its path."""
        os.makedirs(folder)
        with open(os.path.join(folder, b"red.png"), "wb") as picture:
            picture.write(red_png())
        with open(os.path.join(folder, b"secret.txt"), "w") as secret:
            secret.write("not for the network\n")
        document = os.path.join(folder, b"doc.rst")
        raw = "\n".join("   " + line for line in extra.splitlines())
        with open(document, "w") as text:
            text.write("Title\n=====\n\n.. raw:: html\n\n" + raw + "\n\n.. image:: red.png\n\n"
                       ".. include:: secret.txt\n   :literal:\n")
        return document

    def where(self, colour) -> list:
        """Window positions of the preview's pixels of `colour` (r, g, b)."""
        pixels = self.preview_pixels()
        width = self.width - 2 * PREVIEW_MARGIN
        found = []
        for i in range(0, len(pixels) - 2, 3):
            if all(abs(pixels[i + k] - colour[k]) < 40 for k in range(3)):
                found.append((PREVIEW_MARGIN + (i // 3) % width, PREVIEW_TOP + (i // 3) // width))
        return found

    def red_shown(self) -> bool:
        return len(self.where((255, 0, 0))) > 5000

    def shows_the_page(self, document: bytes) -> None:
        self.start("--config", os.fsdecode(document), env=self.env)
        self.show_page(1)
        wait_until(self.red_shown, "the page shows its local picture", 60)

    def test_nothing_the_page_asks_for_leaves_the_machine(self):
        url = f"http://127.0.0.1:{self.server.port}"
        extra = "\n".join(attempt.format(url=url) for attempt in ATTEMPTS.values())
        # A folder name that is not UTF-8 (Latin-1 "Müller") must not matter.
        document = self.write_document(os.path.join(os.fsencode(self.scratch), b"M\xfcller"), extra)
        self.shows_the_page(document)
        self.screenshot("html-preview-hostile.png")
        # Time for a refresh, a script or a late load to try.
        time.sleep(3)
        self.press_cancel()
        self.assertEqual(self.finish(), 0, self.stderr)
        self.assertEqual(self.server.requests, [], "no request reached the server")
        for kept in (".local/share/quorel", ".cache/quorel"):
            self.assertFalse(os.path.exists(os.path.join(self.home, kept)), f"nothing kept in ~/{kept}")
        self.assertEqual(os.listdir(self.tmp), [], "the private folder went, with the view's files")

    def test_a_clicked_link_opens_in_the_desktops_browser(self):
        # The desktop's handler for http links: a program that notes what it was given.
        opened = os.path.join(self.scratch, "opened.txt")
        handler = os.path.join(self.scratch, "browser.sh")
        with open(handler, "w") as script:
            script.write(f'#!/bin/sh\necho "$1" >> "{opened}"\n')
        os.chmod(handler, 0o755)
        applications = os.path.join(self.home, ".local", "share", "applications")
        os.makedirs(applications)
        with open(os.path.join(applications, "recorder.desktop"), "w") as entry:
            entry.write("[Desktop Entry]\nType=Application\nName=Recorder\n"
                        f"Exec={handler} %u\nMimeType=x-scheme-handler/http;\n")
        config = os.path.join(self.home, ".config")
        os.makedirs(config)
        with open(os.path.join(config, "mimeapps.list"), "w") as defaults:
            defaults.write("[Default Applications]\nx-scheme-handler/http=recorder.desktop\n")
        url = f"http://127.0.0.1:{self.server.port}/clicked"
        folder_link = "file://" + self.scratch
        links = (f'<a href="{folder_link}" style="display:block;height:60px;background:#0f0">folder</a>'
                 f'<a href="{url}" style="display:block;height:60px;background:#00f">out</a>')
        document = self.write_document(os.path.join(os.fsencode(self.scratch), b"docs"), links)
        self.shows_the_page(document)
        for colour in ((0, 255, 0), (0, 0, 255)):  # the folder's link first: it opens nothing
            spots = self.where(colour)
            self.assertTrue(spots, f"the link coloured {colour} is shown")
            x, y = spots[len(spots) // 2]
            self.click(x, y)
        wait_until(lambda: os.path.exists(opened), "the browser is asked to open the link", 20)
        time.sleep(1)
        self.press_cancel()
        self.assertEqual(self.finish(), 0, self.stderr)
        with open(opened) as text:
            self.assertEqual(text.read().split(), [url])
        self.assertEqual(self.server.requests, [], "the view itself did not go there")

    def test_a_clicked_file_link_never_launches_a_program(self):
        # The desktop's handler for every type named: a program that notes what it was given.
        opened = os.path.join(self.scratch, "opened.txt")
        handler = os.path.join(self.scratch, "handler.sh")
        with open(handler, "w") as script:
            script.write(f'#!/bin/sh\necho "$1" >> "{opened}"\n')
        os.chmod(handler, 0o755)
        applications = os.path.join(self.home, ".local", "share", "applications")
        os.makedirs(applications)
        types = ("text/plain", "application/x-shellscript", "application/x-desktop", "application/x-executable",
                 "application/x-pie-executable", "application/x-sharedlib")
        with open(os.path.join(applications, "recorder.desktop"), "w") as entry:
            entry.write("[Desktop Entry]\nType=Application\nName=Recorder\n"
                        f"Exec={handler} %u\nMimeType={';'.join(types)};\n")
        config = os.path.join(self.home, ".config")
        os.makedirs(config)
        with open(os.path.join(config, "mimeapps.list"), "w") as defaults:
            defaults.write("[Default Applications]\n" + "".join(f"{kind}=recorder.desktop\n" for kind in types))
        bus = SessionBus(self.scratch)
        self.addCleanup(bus.stop)
        bus.start_notification_service("silent", file_manager=True)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.address
        folder = os.path.join(self.scratch, "docs")
        os.makedirs(folder)
        ran = os.path.join(self.scratch, "ran").encode()

        def write(name, data, mode):
            with open(os.path.join(folder, name), "wb") as file:
                file.write(data)
            os.chmod(os.path.join(folder, name), mode)

        # (link text, file, how it is made, colour of its link, opened rather than shown in the folder)
        cases = [
            ("a text document", "notes.txt", lambda f: write(f, b"Plain notes.\n", 0o644), (0, 255, 0), True),
            ("a script", "run.sh", lambda f: write(f, b"#!/bin/sh\ntouch " + ran + b"\n", 0o755), (0, 0, 255), False),
            ("a launcher", "launch.desktop",
             lambda f: write(f, b"[Desktop Entry]\nType=Application\nName=x\nExec=touch " + ran + b"\n", 0o644),
             (255, 0, 255), False),
            ("a program", "program", lambda f: shutil.copy2("/bin/true", os.path.join(folder, f)), (0, 255, 255),
             False),
            ("a script without permission", "plain.sh", lambda f: write(f, b"#!/bin/sh\ntouch " + ran + b"\n", 0o644),
             (255, 255, 0), False),
        ]
        links = ""
        for name, file, make, colour, _ in cases:
            make(file)
            links += f'<a href="{file}" style="display:block;height:40px;background:rgb{colour}">{name}</a>'
        document = self.write_document(os.path.join(os.fsencode(self.scratch), b"page"), links)
        for _, file, _, _, _ in cases:
            shutil.move(os.path.join(folder, file), os.path.join(os.path.dirname(document), os.fsencode(file)))
        folder = os.fsdecode(os.path.dirname(document))
        self.shows_the_page(document)
        for name, _, _, colour, _ in cases:
            with self.subTest(link=name):
                spots = self.where(colour)
                self.assertTrue(spots, f"the link to {name} is shown")
                x, y = spots[len(spots) // 2]
                self.click(x, y)
        shown = lambda: [call["uris"] for call in bus.calls() if call["method"] == "ShowItems"]
        wait_until(lambda: len(shown()) >= 4, "the file manager is asked to show the others", 30)
        time.sleep(1)
        self.press_cancel()
        self.assertEqual(self.finish(), 0, self.stderr)
        with open(opened) as text:
            given = [line.replace("file://", "", 1) for line in text.read().split()]
        self.assertEqual(given, [os.path.join(folder, "notes.txt")])
        self.assertEqual(shown(), [["file://" + os.path.join(folder, file)] for _, file, _, _, opens in cases
                                   if not opens])
        self.assertFalse(os.path.exists(ran), "nothing ran")
