"""Runs a window benchmark program in a fresh process each time and
collects the figures it prints, one row of numbers per run."""
import os
import subprocess
import sys


def rows_of_runs(command: list, runs: int, timeout: int) -> list:
    rows = []
    for _ in range(runs):
        result = subprocess.run(command, capture_output=True, text=True, timeout=timeout)
        if result.returncode != 0:
            sys.exit(f"{os.path.basename(command[0])} failed: {result.stderr.strip()}")
        rows.append([float(field) for field in result.stdout.split()])
    return rows
