#!/usr/bin/env python3
"""The emulator of the Windows tests, with a shell in place of Wine: a run ends with the program,
whatever the processes it started hold open, and a program that outlives its tests' summary fails."""

import os
import subprocess
import sys
import time
import unittest

WRAPPER = os.path.join(os.path.dirname(__file__), "..", "..", "cmake", "run-under-wine.py")
SUMMARY = 'echo "[==========] 1 test from 1 test suite ran. (5 ms total)"; echo "[  PASSED  ] 1 test."'


def run(script, grace="10"):
    environment = dict(os.environ, LUMARO_WINE="/bin/sh", LUMARO_WINEDBG="/bin/true",
                       LUMARO_WINE_GRACE=grace)
    started = time.monotonic()
    # Read to the pipes' end, as ctest does.
    done = subprocess.run([sys.executable, WRAPPER, "-c", script], env=environment,
                          capture_output=True, text=True, timeout=60)
    return done, time.monotonic() - started


class RunUnderWine(unittest.TestCase):
    def test_ends_with_the_program_though_what_it_started_holds_its_output(self):
        # Wine's desktop, started by a test, lives on with the test's output open.
        done, took = run("sleep 30 & " + SUMMARY + "; echo a complaint >&2; exit 3")
        self.assertLess(took, 10)
        self.assertEqual(done.returncode, 3)
        self.assertTrue(done.stdout.endswith("[  PASSED  ] 1 test.\n"), done.stdout)
        self.assertEqual(done.stderr, "a complaint\n")

    def test_copies_a_long_output_whole(self):
        done, _ = run("seq 1 200000")
        self.assertEqual(done.returncode, 0)
        self.assertEqual(done.stdout, "".join("%d\n" % n for n in range(1, 200001)))

    def test_a_program_that_outlives_its_summary_fails(self):
        done, took = run(SUMMARY + "; exec sleep 30", grace="0.5")
        self.assertLess(took, 10)
        self.assertEqual(done.returncode, 1)
        self.assertIn("WINE HANG AFTER SUMMARY: -c did not end 0.5 s after GoogleTest's summary",
                      done.stdout)

    def test_a_program_without_a_summary_runs_to_its_end(self):
        done, _ = run("sleep 1; echo listed", grace="0.2")
        self.assertEqual(done.returncode, 0)
        self.assertEqual(done.stdout, "listed\n")

    def test_a_program_that_fails_before_its_summary_says_how_it_ended(self):
        # Its buffered output may be lost; a test passes by its summary alone, so the exit code is
        # all that tells a crash.
        done, _ = run("echo started; exit 5")
        self.assertEqual(done.returncode, 5)
        self.assertEqual(done.stdout, "started\n")
        self.assertEqual(done.stderr, "-c ended with exit code 0x5 before GoogleTest's summary\n")


if __name__ == "__main__":
    unittest.main()
