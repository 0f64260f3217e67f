#!/usr/bin/python3
"""Runs a Windows program under Wine: the cross build's emulator, for the build's tools and for the
tests.

Wine's desktop process, and its services when the server is new, start from the first program that
needs them and inherit that program's output. They outlive it, the desktop for as long as any
program of the prefix shows a window, and whoever reads that output to its end (ninja, ctest) waits
for them: tests that had passed ran into ctest's time-out that way, now and then, when the desktop
had gone idle and a test started it again. So the program writes into pipes of this script, and the
program's own end, not the end of those pipes, ends the run: what it wrote is copied, and nothing
that a process it started holds open is waited for.

A test program that outlives GoogleTest's summary by LUMARO_WINE_GRACE seconds (10 unless set)
waits for something of its own, which a test must not hide: every thread's backtrace goes to the
log through winedbg, the program is ended, and a line that starts with HANG_MARK fails the test.

Usage: run-under-wine.py program.exe [arguments...]
LUMARO_WINE and LUMARO_WINEDBG name other programs in place of Wine's (its tests use them).
"""

import ntpath
import os
import re
import selectors
import subprocess
import sys
import tempfile
import time

# Debian keeps wine64 off the PATH.
WINE = os.environ.get("LUMARO_WINE", "/usr/lib/wine/wine64")
WINEDBG = os.environ.get("LUMARO_WINEDBG", "winedbg")
HANG_MARK = "WINE HANG AFTER SUMMARY"
# GoogleTest's line that counts what ran, before its verdict.
SUMMARY = re.compile(rb"^\[==========\] \d+ tests? from \d+ test suites? ran\.", re.MULTILINE)
# winedbg's "info thread": a line for each process (its id in hex, its executable), under it a
# line for each of its threads (its id in hex), indented by a tab.
PROCESS_LINE = re.compile(r"^([0-9a-fA-F]{8}) (?:\(D\) )?(.*)$")
THREAD_LINE = re.compile(r"^\t([0-9a-fA-F]{8})\s")


def winedbg(*arguments):
    # Into a file, not a pipe: winedbg is a Wine program too, and what it starts may hold a pipe.
    with tempfile.TemporaryFile() as output:
        try:
            subprocess.run(
                [WINEDBG, *arguments],
                stdin=subprocess.DEVNULL,
                stdout=output,
                stderr=subprocess.STDOUT,
                timeout=30,
            )
        except subprocess.TimeoutExpired:
            return "winedbg did not answer within 30 s\n"
        output.seek(0)
        return output.read().decode(errors="replace")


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


class Copy:
    """Copies what arrives on one of the program's pipes to one of ours, and notices the summary."""

    def __init__(self, pipe, target):
        self.fd = pipe.fileno()
        os.set_blocking(self.fd, False)
        self.target = target
        self.summarised = False
        self.tail = b""  # the last line so far, which the summary may yet complete

    def read(self):
        """Copies what is there now; False at the pipe's end."""
        while True:
            try:
                chunk = os.read(self.fd, 65536)
            except BlockingIOError:
                return True
            if not chunk:
                return False
            self.target.write(chunk)
            self.target.flush()
            lines = self.tail + chunk
            self.summarised = self.summarised or bool(SUMMARY.search(lines))
            self.tail = lines[lines.rfind(b"\n") + 1 :]


def main(argv):
    if len(argv) < 2:
        sys.exit(__doc__)
    grace = float(os.environ.get("LUMARO_WINE_GRACE", "10"))
    program = subprocess.Popen(
        [WINE] + argv[1:], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE
    )
    out = Copy(program.stdout, sys.stdout.buffer)
    err = Copy(program.stderr, sys.stderr.buffer)
    ended = os.pidfd_open(program.pid)
    watch = selectors.DefaultSelector()
    watch.register(out.fd, selectors.EVENT_READ, out)
    watch.register(err.fd, selectors.EVENT_READ, err)
    watch.register(ended, selectors.EVENT_READ, None)
    deadline = None
    while True:
        timeout = None if deadline is None else max(0.0, deadline - time.monotonic())
        ready = watch.select(timeout)
        if not ready:
            break
        for key, _ in ready:
            if key.data is None:
                # Everything the program wrote is in the pipes by now.
                out.read()
                err.read()
                status = program.wait()
                if status != 0 and not out.summarised:
                    # A test passes by its summary alone, so this is all that tells a crash.
                    print(
                        "%s ended with exit code %#x before GoogleTest's summary"
                        % (argv[1], status & 0xFFFFFFFF),
                        file=sys.stderr,
                        flush=True,
                    )
                return status
            if not key.data.read():
                watch.unregister(key.fd)
        if deadline is None and out.summarised:
            deadline = time.monotonic() + grace
    print(
        "%s: %s did not end %g s after GoogleTest's summary; its threads:" % (HANG_MARK, argv[1], grace),
        flush=True,
    )
    print(dump_threads(argv[1]), flush=True)
    program.kill()
    program.wait()
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
