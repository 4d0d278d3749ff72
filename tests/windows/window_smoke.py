#!/usr/bin/env python3
"""Drives the cross-built window check as a person would, under wine in Xvfb.

    window_smoke.py WINE_RUN PROGRAM

Run it with DISPLAY set (tests/support/with_xvfb.py). The window is looked
for by its title and photographed; its style list is opened by pointer,
the second style taken with the keys, and Save clicked; the program must
write that style and end with status 0. There is no window manager under Xvfb, so keys go
to the window with xdotool's --window. Screenshots go to
QUOREL_SCREENSHOT_DIR when it is set.
"""
import os
import signal
import subprocess
import sys
import tempfile
import time

TITLE = "Quorel window check"


def xdotool(*arguments: str) -> str:
    return subprocess.run(["xdotool", *arguments], check=True, capture_output=True, text=True,
                          timeout=30).stdout.strip()


def screenshot(name: str) -> None:
    folder = os.environ.get("QUOREL_SCREENSHOT_DIR")
    if folder:
        os.makedirs(folder, exist_ok=True)
        subprocess.run(["import", "-window", "root", os.path.join(folder, name)], check=True, timeout=30)


def find_window(deadline: float) -> str:
    while time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", TITLE],
                               capture_output=True, text=True, timeout=30).stdout.split()
        if found:
            return found[0]
        time.sleep(0.5)
    raise AssertionError(f"no window titled {TITLE!r} appeared")


def run(wine_run: str, program: str) -> int:
    with tempfile.TemporaryDirectory() as scratch:
        out = os.path.join(scratch, "chosen style.txt")
        windows_out = "Z:" + out.replace("/", "\\")
        env = dict(os.environ, QUOREL_WINE_WAIT="1", QUOREL_WINE_TIMEOUT="120")
        child = subprocess.Popen([wine_run, program, "--out", windows_out], stdout=subprocess.PIPE, text=True,
                                 env=env, start_new_session=True)
        try:
            # The program prints where its controls are once it is shown.
            places = {}
            for line in child.stdout:
                name, x, y = line.split()
                places[name] = (x, y)
                if len(places) == 2:
                    break
            if len(places) != 2:
                raise AssertionError("the program ended before showing its window")
            window = find_window(time.monotonic() + 60)
            time.sleep(1)
            screenshot("window-shown.png")

            # Open the style list by pointer, then pick its second entry.
            xdotool("mousemove", *places["styles"], "click", "1")
            time.sleep(1)
            screenshot("style-list-open.png")
            xdotool("key", "--window", window, "Down", "Return")
            time.sleep(1)
            screenshot("style-chosen.png")
            xdotool("mousemove", *places["save"], "click", "1")

            status = child.wait(timeout=90)
        finally:
            if child.poll() is None:
                # The runner, wine and the program, then whatever else the prefix still runs.
                os.killpg(child.pid, signal.SIGKILL)
                child.wait()
                subprocess.run(["/usr/lib/wine/wineserver64", "-k"], timeout=30, check=False)
            child.stdout.close()
        if status != 0:
            raise AssertionError(f"the program ended with status {status}")
        with open(out, encoding="utf-8") as chosen:
            text = chosen.read()
        if text != "dark.css\n":
            raise AssertionError(f"Save wrote {text!r}, expected the second style")
        print("window check: shown, style chosen, saved")
        return 0


def main() -> int:
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    return run(sys.argv[1], sys.argv[2])


if __name__ == "__main__":
    sys.exit(main())
