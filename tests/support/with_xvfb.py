#!/usr/bin/env python3
"""Runs a command with DISPLAY set to a private Xvfb server, then stops it."""
import os
import subprocess
import sys


def main() -> int:
    read_fd, write_fd = os.pipe()
    # -noreset: otherwise the server resets whenever its last client leaves,
    # and a program connecting during that reset fails to open the display.
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"],
        pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as pipe:
        number = pipe.readline().strip()
    if not number:
        print("with_xvfb: Xvfb did not start", file=sys.stderr)
        return 1
    env = dict(os.environ, DISPLAY=":" + number)
    try:
        return subprocess.call(sys.argv[1:], env=env)
    finally:
        server.terminate()
        server.wait(timeout=10)


if __name__ == "__main__":
    sys.exit(main())
