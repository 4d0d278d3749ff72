"""A save killed at any moment leaves config.xml whole: the old content or the new."""
import os
import random
import signal
import subprocess
import time
import unittest
import xml.etree.ElementTree as ElementTree

from quorel_test import BUILD, QuorelTestCase, settings_bytes

PROBE = os.path.join(BUILD, "tests", "quorel_save_probe")
DOCUMENTS = 20000
ITERATIONS = 30
# Slow builds (sanitizers) get fewer rounds rather than a long run.
TIME_BUDGET = 40.0
MIN_ITERATIONS = 8


def store_bytes(documents: int) -> bytes:
    """A settings file as Save writes it, with `documents` entries."""
    entries = {f"/home/user/documents/notes-{number:06d}.rst": {"html.style": f"style-{number % 7}.css",
                                                                 "pdf.style": f"style-{number % 5}.json"}
               for number in range(documents)}
    entries["target.rst"] = {"pdf.style": "v0"}
    return settings_bytes(entries)


def target_entry(value: str) -> bytes:
    return f'<filename>target.rst</filename>\n    <var name="pdf.style" value="{value}"/>'.encode()


class KillDuringSaveTest(QuorelTestCase):
    def save(self, value: str) -> subprocess.Popen:
        return subprocess.Popen([PROBE, self.config_path, "target.rst", "pdf.style", value],
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

    def read_config(self) -> bytes:
        with open(self.config_path, "rb") as config:
            return config.read()

    def test_killed_saves_leave_old_or_new_file(self):
        installed = os.listdir(self.install_dir)
        with open(self.config_path, "wb") as config:
            config.write(store_bytes(DOCUMENTS))
        # An uninterrupted save first: the file is then in Save's own layout,
        # and its duration bounds the random delays.
        started = time.monotonic()
        self.assertEqual(self.save("v1").wait(timeout=60), 0)
        duration = time.monotonic() - started
        current, value = self.read_config(), "v1"
        self.assertIn(target_entry("v1"), current)
        random.seed(os.environ.get("QUOREL_KILL_SEED", "quorel"))
        outcomes = {"old": 0, "new": 0}
        loop_started = time.monotonic()
        for iteration in range(2, ITERATIONS + 2):
            if iteration - 2 >= MIN_ITERATIONS and time.monotonic() - loop_started > TIME_BUDGET:
                break
            new_value = f"v{iteration}"
            expected_new = current.replace(target_entry(value), target_entry(new_value))
            process = self.save(new_value)
            time.sleep(random.uniform(0, duration * 1.3))
            process.send_signal(signal.SIGKILL)
            process.wait(timeout=60)
            on_disk = self.read_config()
            with self.subTest(iteration=iteration):
                self.assertIn(on_disk, (current, expected_new))
                ElementTree.fromstring(on_disk)
            if on_disk == expected_new:
                outcomes["new"] += 1
                current, value = on_disk, new_value
            else:
                outcomes["old"] += 1
        print(f"kill during save: {outcomes['old']} old, {outcomes['new']} new, "
              f"one save of {DOCUMENTS} documents took {duration:.2f} s")
        # A completed save removes what the killed ones left behind.
        self.assertEqual(self.save("final").wait(timeout=60), 0)
        self.assertEqual(sorted(os.listdir(self.install_dir)), sorted([".config.xml.lock", "config.xml", *installed]))
        self.assertIn(target_entry("final"), self.read_config())


if __name__ == "__main__":
    unittest.main()
