"""Conversions started from the desktop entry (--notify) as its user meets
them: a notification on a private session bus, recorded by a stand-in
notification service, whose actions open the file or show it in its folder;
and runs without the switch, which send nothing and load nothing for it."""
import os
import subprocess
import time
import urllib.parse

from quorel_test import (QuorelTestCase, SessionBus, answer_box, find_window, headless_env, loaded_libraries,
                         read_calls, write_settings, write_stand_in)

# Each stand-in converter writes a small file of its kind where it was asked to.
WRITES_PDF = 'printf "%%PDF-1.4\\n%%%%EOF\\n" > "$2"'
WRITES_HTML = 'eval "out=\\${$#}"; printf "<html><body>page</body></html>\\n" > "$out"'
OPEN = ["default", "Open", "open", "Open"]
SHOW = ["show-in-folder", "Show in Folder"]


def shown(text: str) -> str:
    """`text` as the body of a notification to a service that takes markup."""
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


class DesktopNotificationsTest(QuorelTestCase):
    def setUp(self):
        super().setUp()
        # The service takes markup: the folder's name must reach it as text.
        self.folder = os.path.join(self.scratch, "documents <b>")
        self.shown_folder = self.folder.replace("<", "&lt;").replace(">", "&gt;")
        os.makedirs(self.folder)
        self.document = os.path.join(self.folder, "report.rst")
        with open(self.document, "w") as document:
            document.write("Title\n=====\n")
        self.path = self.add_stand_ins()
        write_stand_in(self.bin, "rst2pdf", WRITES_PDF)
        write_stand_in(self.bin, "rst2html", WRITES_HTML)
        self.viewer_log = os.path.join(self.scratch, "viewer.log")
        self.env = headless_env(PATH=self.path, **self.default_viewer())

    def default_viewer(self) -> dict:
        """A desktop whose default application for PDF and HTML is a stand-in
        viewer that records what it was asked to open."""
        viewer = os.path.join(self.scratch, "viewer")
        with open(viewer, "w") as script:
            script.write(f'#!/bin/sh\nprintf "%s\\n" "$@" >> "{self.viewer_log}"\n')
        os.chmod(viewer, 0o755)
        data, config = os.path.join(self.scratch, "data"), os.path.join(self.scratch, "config")
        os.makedirs(os.path.join(data, "applications"))
        os.makedirs(config)
        with open(os.path.join(data, "applications", "test-viewer.desktop"), "w") as entry:
            entry.write(f"[Desktop Entry]\nType=Application\nName=Viewer\nExec={viewer} %f\n"
                        "MimeType=application/pdf;text/html;\n")
        with open(os.path.join(config, "mimeapps.list"), "w") as defaults:
            defaults.write("[Default Applications]\napplication/pdf=test-viewer.desktop\n"
                           "text/html=test-viewer.desktop\n")
        return {"XDG_DATA_HOME": data, "XDG_CONFIG_HOME": config}

    def bus(self, answer=None, file_manager=False) -> SessionBus:
        bus = SessionBus(self.scratch)
        self.addCleanup(bus.stop)
        if answer is not None:
            bus.start_notification_service(answer, file_manager)
        return bus

    def notifications(self, bus) -> list:
        return [call for call in bus.calls() if call["method"] == "Notify"]

    def viewer_calls(self, count: int) -> list:
        """The files the viewer was asked to open, once `count` were (it runs on its own)."""
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            if os.path.exists(self.viewer_log):
                with open(self.viewer_log) as log:
                    opened = log.read().splitlines()
                if len(opened) >= count:
                    return opened
            time.sleep(0.1)
        return []

    def test_each_conversion_notifies_and_its_actions_are_carried_out(self):
        pdf, html = self.document + ".pdf", self.document + ".html"
        uri = "file://" + urllib.parse.quote(pdf)
        cases = [
            # answer, file manager on the bus, actions offered, files opened, folders shown
            ("open", False, OPEN, [pdf, html], []),
            ("default", True, OPEN + SHOW, [pdf, html], []),
            ("show-in-folder", True, OPEN + SHOW, [], [uri]),
            ("closed", True, OPEN + SHOW, [], []),
        ]
        for answer, file_manager, actions, opened, shown in cases:
            with self.subTest(answer=answer, file_manager=file_manager):
                if os.path.exists(self.viewer_log):
                    os.remove(self.viewer_log)
                bus = self.bus(answer, file_manager)
                started = time.monotonic()
                result = self.run_quorel("--notify", "--html", "--pdf", self.document,
                                         env=dict(self.env, DBUS_SESSION_BUS_ADDRESS=bus.address))
                self.assertLess(time.monotonic() - started, 15, "answered at once: no wait for the time limit")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, b"")
                sent = self.notifications(bus)
                self.assertEqual([(note["summary"], note["body"]) for note in sent],
                                 [("report.rst.pdf is ready", f"In {self.shown_folder}"),
                                  ("report.rst.html is ready", f"In {self.shown_folder}")])
                for note in sent:
                    self.assertEqual(note["actions"], actions)
                    self.assertEqual((note["app_name"], note["hints"]["desktop-entry"], note["hints"]["urgency"]),
                                     ("Quorel", "quorel", "1"))
                    self.assertEqual(note["expire_timeout"], 20000)
                if opened:
                    self.assertEqual(sorted(self.viewer_calls(len(opened))), sorted(opened))
                else:
                    self.assertFalse(os.path.exists(self.viewer_log))
                self.assertEqual([call["uris"] for call in bus.calls() if call["method"] == "ShowItems"],
                                 [[uri.replace(".pdf", suffix)] for suffix in (".pdf", ".html")] if shown else [])
                # What was answered is not withdrawn.
                self.assertNotIn("CloseNotification", [call["method"] for call in bus.calls()])
                bus.stop()

    def test_a_failure_notifies_besides_the_box(self):
        write_stand_in(self.bin, "rst2pdf", "echo 'LayoutError: too large' >&2; exit 1")
        write_settings(self.config_path, {self.document: {"html.style": "gone.css"}})
        bus = self.bus("open")
        process = subprocess.Popen([self.quorel, "--notify", "--pdf", "--html", self.document],
                                   # NO_AT_BRIDGE: GTK would look for an accessibility bus on this one.
                                   env=dict(self.env, DISPLAY=os.environ["DISPLAY"], NO_AT_BRIDGE="1",
                                            DBUS_SESSION_BUS_ADDRESS=bus.address),
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.addCleanup(process.kill)
        find_window("Conversion failed", timeout=60)
        # The box waits for its answer; the failure's notification has not waited for the box.
        deadline = time.monotonic() + 10
        while not self.notifications(bus) and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertEqual([note["summary"] for note in self.notifications(bus)], ["report.rst was not converted to PDF"])
        answer_box("Conversion failed", timeout=60)
        _, stderr = process.communicate(timeout=60)
        self.assertEqual(process.returncode, 1)
        failed = (f"rst2pdf exited with status 1 while converting {self.document} to {self.document}.pdf.")
        missing = (f'The style file "gone.css" recorded for {self.document} is not in '
                   f"{self.install_dir}/styles/html, so rst2html will write the page without a style sheet, "
                   "in the browser's default look. Choose a style in the options window.")
        self.assertEqual(stderr, b"LayoutError: too large\nquorel: Conversion failed: " + failed.encode() +
                         b"\nquorel: Style not found: " + missing.encode() + b"\n")
        failure, success = self.notifications(bus)
        self.assertEqual((failure["summary"], failure["body"], failure["actions"], failure["hints"]["urgency"]),
                         ("report.rst was not converted to PDF", shown(failed), [], "2"))
        self.assertEqual((success["summary"], success["body"], success["actions"]),
                         ("report.rst.html is ready", f"In {self.shown_folder}\n{shown(missing)}", OPEN))
        self.assertEqual(self.viewer_calls(1), [self.document + ".html"])

    def test_without_a_service_nothing_breaks_or_hangs(self):
        empty_runtime = os.path.join(self.scratch, "runtime")
        os.makedirs(empty_runtime)
        cases = [
            ("no bus at all", lambda: {"XDG_RUNTIME_DIR": empty_runtime}),
            ("a bus without a notification service", lambda: {"DBUS_SESSION_BUS_ADDRESS": self.bus().address}),
            ("a bus address that leads nowhere",
             lambda: {"DBUS_SESSION_BUS_ADDRESS": f"unix:path={self.scratch}/no-such-socket"}),
            ("a service that never replies", lambda: {"DBUS_SESSION_BUS_ADDRESS": self.bus("stuck").address}),
        ]
        for name, bus_env in cases:
            with self.subTest(name):
                env = dict(self.env, **bus_env())
                if name == "no bus at all":
                    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
                started = time.monotonic()
                result = self.run_quorel("--notify", "--pdf", "--html", self.document, env=env, timeout=60)
                # A stuck service costs one call's time limit (2 s) per notification at most.
                self.assertLess(time.monotonic() - started, 10)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, b"")
                self.assertEqual([call[0] for call in read_calls(self.bin)][-2:], [b"rst2pdf", b"rst2html"])
                self.assertTrue(os.path.exists(self.document + ".html"))

    def test_a_notification_nobody_answers_is_withdrawn_after_its_time(self):
        bus = self.bus("silent")
        started = time.monotonic()
        result = self.run_quorel("--notify", "--pdf", self.document,
                                 env=dict(self.env, DBUS_SESSION_BUS_ADDRESS=bus.address), timeout=90)
        elapsed = time.monotonic() - started
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertGreater(elapsed, 18)
        self.assertLess(elapsed, 40)
        [note] = self.notifications(bus)
        self.assertEqual(bus.calls()[-1], {"method": "CloseNotification", "id": note["id"]})
        self.assertFalse(os.path.exists(self.viewer_log))

    def test_without_the_switch_nothing_is_sent_and_the_module_is_not_loaded(self):
        bus = self.bus("open")
        trace = os.path.join(self.scratch, "loader")
        for switches, notified in ((["--pdf", "--html"], False), (["--notify", "--pdf"], True)):
            with self.subTest(switches=switches):
                for name in os.listdir(self.scratch):
                    if name.startswith("loader."):
                        os.remove(os.path.join(self.scratch, name))
                result = self.run_quorel(*switches, self.document,
                                         env=dict(self.env, DBUS_SESSION_BUS_ADDRESS=bus.address, LD_DEBUG="files",
                                                  LD_DEBUG_OUTPUT=trace))
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(bool(self.notifications(bus)), notified)
                self.assertEqual("quorel-window.so" in loaded_libraries(trace), notified)


if __name__ == "__main__":
    import unittest
    unittest.main()
