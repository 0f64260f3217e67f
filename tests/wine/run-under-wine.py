#!/usr/bin/env python3
"""Runs a Windows program under Wine as the cross build's emulator, and watches a test program's
end.

Now and then a process under Wine does not end after GoogleTest has printed its summary. Rather
than let the test time out and run again, this notices it: when the process outlives its summary
line by LUMARO_WINE_GRACE seconds (10 unless set), every thread's backtrace goes to the log through
winedbg, the process is ended, and the run keeps GoogleTest's verdict under a line that starts
with HANG_MARK, which the test command looks for. A program that stops before its summary is not
helped: ctest's time-out fails it.

Usage: run-under-wine.py program.exe [arguments...]
"""

import ntpath
import os
import re
import subprocess
import sys
import tempfile
import threading

WINE = "/usr/lib/wine/wine64"
WINEDBG = "winedbg"
HANG_MARK = "WINE HANG AFTER SUMMARY"
# GoogleTest's last lines: the count of what ran, then PASSED, then the failures if any.
SUMMARY = re.compile(r"^\[==========\] \d+ tests? from \d+ test suites? ran\.")
VERDICT = re.compile(r"^\[  (PASSED|FAILED)  \] ")
# winedbg's "info thread": a line for each process (its id in hex, its executable), under it a
# line for each of its threads (its id in hex), indented by a tab.
PROCESS_LINE = re.compile(r"^([0-9a-fA-F]{8}) (?:\(D\) )?(.*)$")
THREAD_LINE = re.compile(r"^\t([0-9a-fA-F]{8})\s")


def winedbg(*arguments):
    return subprocess.run(
        [WINEDBG, *arguments],
        stdin=subprocess.DEVNULL,
        stdout=subprocess.PIPE,
        stderr=subprocess.STDOUT,
        text=True,
        errors="replace",
        timeout=120,
    ).stdout


def threads_of(executable):
    """The processes that run that executable now, each with its thread ids."""
    name = ntpath.basename(executable).lower()
    processes = {}
    threads = None
    for line in winedbg("--command", "info thread").splitlines():
        process = PROCESS_LINE.match(line)
        if process:
            ours = ntpath.basename(process.group(2)).lower() == name
            threads = processes.setdefault(int(process.group(1), 16), []) if ours else None
            continue
        thread = THREAD_LINE.match(line)
        if thread and threads is not None:
            threads.append(thread.group(1))
    return processes


def dump_threads(executable):
    """Every thread's backtrace of the program's processes, as winedbg sees them."""
    processes = threads_of(executable)
    if not processes:
        return "winedbg found no process of %s\n" % executable
    report = []
    for pid, threads in processes.items():
        with tempfile.NamedTemporaryFile("w", suffix=".winedbg", delete=False) as script:
            script.write("".join("bt 0x%s\n" % tid for tid in threads) + "detach\nquit\n")
        try:
            report.append("--- winedbg, process %04x\n" % pid)
            report.append(winedbg("--file", script.name, str(pid)))
        finally:
            os.unlink(script.name)
    return "".join(report)


def main(argv):
    if len(argv) < 2:
        sys.exit(__doc__)
    grace = float(os.environ.get("LUMARO_WINE_GRACE", "10"))
    program = subprocess.Popen(
        [WINE] + argv[1:],
        stdin=subprocess.DEVNULL,
        stdout=subprocess.PIPE,
        text=True,
        errors="replace",
        bufsize=1,
    )
    summarised = threading.Event()
    # Set by the summary, or by the end of the output of a program that prints none.
    settled = threading.Event()
    verdict = []

    def copy_output():
        for line in program.stdout:
            sys.stdout.write(line)
            sys.stdout.flush()
            if SUMMARY.match(line):
                summarised.set()
                settled.set()
            elif summarised.is_set() and VERDICT.match(line):
                verdict.append(VERDICT.match(line).group(1))
        settled.set()

    copier = threading.Thread(target=copy_output, daemon=True)
    copier.start()
    settled.wait()  # ctest's time-out bounds a program that neither summarises nor ends
    if not summarised.is_set():
        return program.wait()
    try:
        return_code = program.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        print(
            "%s: %s did not end %g s after GoogleTest's summary; its threads:"
            % (HANG_MARK, argv[1], grace),
            flush=True,
        )
        print(dump_threads(argv[1]), flush=True)
        program.kill()
        program.wait()
        copier.join(timeout=grace)
        passed = verdict[:1] == ["PASSED"] and "FAILED" not in verdict
        print(
            "%s: ended it; its tests %s" % (HANG_MARK, "passed" if passed else "failed"),
            flush=True,
        )
        return 0 if passed else 1
    copier.join(timeout=grace)
    return return_code

if __name__ == "__main__":
    sys.exit(main(sys.argv))
