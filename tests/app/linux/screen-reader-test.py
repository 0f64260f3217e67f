#!/usr/bin/python3
"""The demo's window as a screen reader meets it, through the AT-SPI accessibility bus.

Run inside a session bus of its own (dbus-run-session) on an X display. It starts the demo over
the simulated Lumaro, reads the window's tree as a screen reader does (names, roles,
descriptions, relations), follows the focus, the progress bar's value and the status text's
change notices, and drives the update with the keyboard alone: Enter on Update, Enter on Done.

Usage: screen-reader-test.py DEMO [DEMO-ARGUMENTS...]
"""

import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

TITLE = "Lumaro OS Update"
STEP_MS = 50
# The realistic demo updates in about 15 s; the window comes up in one or two.
DEADLINE_S = 90


class Failed(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failed(what)


def children(accessible):
    return [accessible.getChildAtIndex(i) for i in range(accessible.childCount)]


def descendants(accessible):
    for child in children(accessible):
        yield child
        yield from descendants(child)


def relation_targets(accessible, relation):
    return [
        r.getTarget(i)
        for r in accessible.getRelationSet()
        if r.getRelationType() == relation
        for i in range(r.getNTargets())
    ]


def key(name):
    subprocess.run(["xdotool", "key", "--clearmodifiers", name], check=True)


class ScreenReader:
    """Steps through the session one poll at a time, from the toolkit's main loop."""

    def __init__(self, demo):
        self.demo = demo
        self.started = time.monotonic()
        self.status_texts = []
        self.focused = []
        self.progress_values = []
        self.outcome = None
        self.steps = self.session()

    # --- what arrives from the bus ---

    def on_event(self, event):
        try:
            role = event.source.getRole()
        except Exception:  # the window has gone
            return
        if event.type.startswith("object:text-changed:insert") and role == pyatspi.ROLE_LABEL:
            self.status_texts.append(event.any_data)
        elif event.type.startswith("object:state-changed:focused") and event.detail1:
            self.focused.append((event.source.getRoleName(), event.source.name))

    # --- the session ---

    def event_seen(self, focused, failure, limit_s=10):
        """Steps until the focus event has come: it crosses the bus after the state can be read."""
        deadline = time.monotonic() + limit_s
        while focused not in self.focused:
            check(time.monotonic() < deadline, failure)
            yield

    def window(self):
        for application in pyatspi.Registry.getDesktop(0):
            if application is None:
                continue
            for frame in children(application):
                if frame.getRole() == pyatspi.ROLE_FRAME and frame.name == TITLE:
                    return frame
        return None

    def session(self):
        frame = None
        while frame is None:
            check(self.demo.poll() is None, "the demo ended before its window came")
            frame = self.window()
            yield
        controls = list(descendants(frame))
        by_role = {}
        for control in controls:
            by_role.setdefault(control.getRole(), []).append(control)

        # What is read, in the window's order.
        print("The screen reader reads:")
        print(f"  frame {frame.name!r}")
        for control in controls:
            if control.getRole() in (pyatspi.ROLE_FILLER, pyatspi.ROLE_PANEL):
                continue
            line = f"  {control.getRoleName()} {control.name!r}"
            if control.description:
                line += f", {control.description!r}"
            print(line)

        logos = by_role.get(pyatspi.ROLE_ICON, []) + by_role.get(pyatspi.ROLE_IMAGE, [])
        check([c.name for c in logos] == ["Kelvra Lumaro"], f"the logo: {[c.name for c in logos]}")
        bars = by_role.get(pyatspi.ROLE_PROGRESS_BAR, [])
        check([b.name for b in bars] == ["Update progress"], "the progress bar's name")
        bar = bars[0]
        labels = by_role.get(pyatspi.ROLE_LABEL, [])
        versions = [l for l in labels if l.name.startswith("v")]
        check(len(versions) == 1 and versions[0].name == "v1.66", "the version label shows v1.66")
        check(
            "OS version that this updater carries" in versions[0].description,
            f"the version label tells what it is: {versions[0].description!r}",
        )
        described_by = relation_targets(bar, pyatspi.RELATION_DESCRIBED_BY)
        check(len(described_by) == 1 and described_by[0].getRole() == pyatspi.ROLE_LABEL,
              "the progress bar is described by the status text")
        status = described_by[0]
        check(relation_targets(status, pyatspi.RELATION_DESCRIPTION_FOR) == [bar],
              "the status text describes the progress bar")
        buttons = by_role.get(pyatspi.ROLE_PUSH_BUTTON, [])
        check([b.name for b in buttons] == ["Update"], "one push button, Update")
        button = buttons[0]

        # The owner brings the window to the front, as the desktop does when it starts (the
        # virtual display has no window manager to do it); the keyboard goes to it from then on.
        subprocess.run(["xdotool", "search", "--sync", "--name", f"^{TITLE}$", "windowfocus", "--sync"],
                       check=True)
        # Update enabled: it has the focus, so Enter needs no search for it.
        while not button.getState().contains(pyatspi.STATE_ENABLED):
            yield
        while not button.getState().contains(pyatspi.STATE_FOCUSED):
            yield
        yield from self.event_seen(("push button", "Update"), "no focus event for Update")
        check(bar.description == status.name, "the bar's description is the status text")
        key("Return")

        maximum = bar.queryValue().maximumValue
        while button.name != "Done":
            value = bar.queryValue().currentValue
            if not self.progress_values or self.progress_values[-1] != value:
                self.progress_values.append(value)
            yield
        while not button.getState().contains(pyatspi.STATE_FOCUSED):
            yield
        yield from self.event_seen(("push button", "Done"), "no focus event for Done")
        print(f"Progress values read: {len(self.progress_values)}, "
              f"from {self.progress_values[0]} to {self.progress_values[-1]} of {maximum}")
        check(len(set(self.progress_values)) >= 10, "the progress bar's value moved in steps")
        check(all(0 <= v <= maximum for v in self.progress_values), "a value out of range")
        check(self.progress_values[-1] == maximum, "the progress ended full")
        # The notices come over the bus in their own time.
        while "Update completed successfully." not in self.status_texts:
            yield
        check("Sending update..." in self.status_texts, "no notice of the transfer")
        key("Return")

        while self.demo.poll() is None:
            yield
        check(self.demo.returncode == 0, f"the demo ended with {self.demo.returncode}")

    def step(self):
        try:
            check(time.monotonic() - self.started < DEADLINE_S, "out of time")
            next(self.steps)
            return True
        except StopIteration:
            self.outcome = "passed"
        except Failed as failure:
            self.outcome = f"failed: {failure}"
        except GLib.Error as error:
            self.outcome = f"failed on the bus: {error}"
        pyatspi.Registry.stop()
        return False


def main():
    demo = subprocess.Popen(sys.argv[1:])
    reader = ScreenReader(demo)
    try:
        pyatspi.Registry.registerEventListener(
            reader.on_event, "object:text-changed:insert", "object:state-changed:focused")
        GLib.timeout_add(STEP_MS, reader.step)
        pyatspi.Registry.start()
    finally:
        if demo.poll() is None:
            demo.kill()
            demo.wait()
    print(f"Status texts announced: {reader.status_texts}")
    print(reader.outcome)
    return 0 if reader.outcome == "passed" else 1


if __name__ == "__main__":
    sys.exit(main())
