#!/usr/bin/env python3
"""Reads the demo's USB captures with tshark and the Lumaro dissector.

A whole update: every record decodes without a malformed or error mark, every frame's CRC is
good, and the host's requests follow the update's road. The bad-CRC scenario: exactly the frame
the simulated Lumaro damaged is marked bad. The frame-fuzzer seeds (every message of the three
sets, in both body forms) each decode as the message and form their names say.

Usage: check-captures.py TSHARK DISSECTOR SEEDS_FOLDER WORK_FOLDER DEMO_COMMAND...
"""
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def fail(text):
    print("FAILED: " + text, file=sys.stderr)
    sys.exit(1)


class Analyser:
    def __init__(self, tshark, dissector):
        self.command = [tshark, "-n", "-X", "lua_script:" + dissector]

    def fields(self, capture, names, display_filter=None):
        command = self.command + ["-r", capture, "-T", "fields", "-E", "separator=/t"]
        if display_filter:
            command += ["-Y", display_filter]
        for name in names:
            command += ["-e", name]
        result = subprocess.run(command, capture_output=True, text=True)
        if result.returncode != 0:
            fail(f"tshark on {capture}: {result.stderr}")
        return [dict(zip(names, line.split("\t"))) for line in result.stdout.splitlines()]

    def count(self, capture, display_filter):
        return len(self.fields(capture, ["frame.number"], display_filter))

    def expect_clean(self, capture):
        # Lua errors show as expert infos of error severity, as do our own malformed marks.
        marked = self.fields(capture, ["frame.number", "_ws.expert.message"],
                             "_ws.malformed || _ws.expert.severity >= error")
        if marked:
            fail(f"{capture}: records marked malformed or in error: {marked[:5]}")


def run_demo(demo, work, scenario, expected_status):
    capture = scenario + ".pcapng"
    command = demo + ["--unattended", "--timing", "instant", "--scenario", scenario,
                      "--screenshot", scenario + ".png", "--capture", capture]
    status = subprocess.run(command, cwd=work).returncode
    if status != expected_status:
        fail(f"the demo's {scenario} run ended with {status}, not {expected_status}")
    path = os.path.join(work, capture)
    if not os.path.isfile(path):
        fail(f"the demo's {scenario} run wrote no capture")
    return path


def host_requests(analyser, capture):
    """The host's Ctrl and IT messages in order, each as NAME or NAME(detail)."""
    rows = analyser.fields(capture, ["lumaro.protocol", "lumaro.message", "lumaro.ctrl.mode",
                                     "lumaro.ctrl.component", "lumaro.it.length"],
                           "lumaro && usb.endpoint_address.direction == 0")
    road = []
    for row in rows:
        if row["lumaro.protocol"] not in ("2", "7"):
            continue
        name = row["lumaro.message"]
        detail = row["lumaro.ctrl.mode"] or row["lumaro.ctrl.component"]
        road.append(f"{name}({detail})" if detail else name)
    return road


# The update's road, as the host asks it: the versions of OS, Boot, Update and TP; the version
# and the reboot into update mode; there the version, the protocols and the memory; the erases;
# the transfer; the reboot into the OS and the final version query. The USB port may ask the
# version once more as it lets go of a device that leaves.
ROAD = re.compile(r"""
    CQryVersionSpec\(0\) \s CQryVersionSpec\(5\) \s CQryVersionSpec\(4\) \s CQryVersionSpec\(1\) \s
    CQryVersion \s CReqReboot\(4\) \s (CQryVersion \s)?
    CQryVersion \s CQryProtocol \s CQryInfo \s (CReqErase \s)+
    CReqXfrBegin \s (CReqXfrData \s)+ CReqXfrEnd \s
    CReqReboot\(0\) \s (CQryVersion \s)? CQryVersion \s?$""", re.VERBOSE)


def check_update(analyser, capture):
    analyser.expect_clean(capture)
    bulk = analyser.count(capture, "usb.transfer_type == 3 && usb.data_len > 0")
    frames = analyser.count(capture, "lumaro")
    if frames == 0 or frames != bulk:
        fail(f"{capture}: {frames} of {bulk} bulk records with data decoded as frames")
    bad = analyser.count(capture, "lumaro.crc.status != 1")
    if bad:
        fail(f"{capture}: {bad} frames with a bad CRC")
    road = " ".join(host_requests(analyser, capture)) + " "
    if not ROAD.match(road):
        fail(f"{capture}: the host's messages do not follow the update's road:\n{road}")

    # The transfer announces its length; its blocks carry exactly that, each acknowledged.
    begin = analyser.fields(capture, ["lumaro.it.length"], "lumaro.message == \"CReqXfrBegin\"")
    blocks = analyser.fields(capture, ["lumaro.it.length"], "lumaro.message == \"CReqXfrData\"")
    acks = analyser.count(capture, "lumaro.message == \"CAckXfrData\" && lumaro.it.result == 0")
    sent = sum(int(block["lumaro.it.length"]) for block in blocks)
    if int(begin[0]["lumaro.it.length"]) != sent or acks != len(blocks):
        fail(f"{capture}: {len(blocks)} blocks of {sent} bytes, {acks} acknowledged, "
             f"for a transfer of {begin[0]['lumaro.it.length']} bytes")
    print(f"{capture}: {frames} frames, {len(blocks)} blocks of {sent} bytes, road followed")


def check_bad_crc(analyser, capture):
    # The Lumaro damages its answer to the 6th data block; the host stops there.
    rows = analyser.fields(capture, ["frame.number", "lumaro.message", "lumaro.crc.status",
                                     "_ws.expert.message"], "lumaro")
    bad = [row for row in rows if row["lumaro.crc.status"] != "1"]
    if len(bad) != 1 or "Bad CRC" not in bad[0]["_ws.expert.message"]:
        fail(f"{capture}: frames marked bad: {bad}")
    sixth = [i for i, row in enumerate(rows) if row["lumaro.message"] == "CReqXfrData"][5]
    answer = next(row for row in rows[sixth:] if row["lumaro.message"] == "CAckXfrData")
    if bad[0] is not answer:
        fail(f"{capture}: the bad frame is not the answer to the 6th data block: {bad[0]}")
    print(f"{capture}: frame {bad[0]['frame.number']} marked with a bad CRC")


def check_seeds(analyser, seeds, work):
    inputs = sorted(os.path.join(seeds, name) for name in os.listdir(seeds)
                    if re.match(r"(ctrl|it|ui)-C[A-Za-z]+-[78]bit", name))
    capture = os.path.join(work, "seeds.pcapng")
    subprocess.run([sys.executable, os.path.join(HERE, "frames-to-pcapng.py"), capture] + inputs,
                   check=True)
    analyser.expect_clean(capture)
    rows = analyser.fields(capture, ["frame.comment", "lumaro.message", "lumaro.form",
                                     "lumaro.crc.status"])
    if len(rows) != len(inputs):
        fail(f"{len(rows)} records for {len(inputs)} seeds")
    sizes = {os.path.basename(path): os.path.getsize(path) for path in inputs}
    for row in rows:
        seed = row["frame.comment"]
        name = seed.split("-")[1]
        # A body of single bytes, or none, is the same in both forms; any other differs in size.
        twin = seed.replace("-7bit", "-8bit")
        form = "7-bit" if sizes[seed] != sizes.get(twin, sizes[seed]) else "8-bit"
        if row["lumaro.message"] != name or row["lumaro.crc.status"] != "1" or \
                row["lumaro.form"] not in ("", form):
            fail(f"seed {seed} decoded as {row}")
    sevenBit = sum(1 for row in rows if row["lumaro.form"] == "7-bit")
    print(f"{len(rows)} seeds decoded, {sevenBit} of them in the 7-bit form")


def main(tshark, dissector, seeds, work, *demo):
    os.makedirs(work, exist_ok=True)
    analyser = Analyser(tshark, dissector)
    check_seeds(analyser, seeds, work)
    check_update(analyser, run_demo(list(demo), work, "normal", 0))
    check_bad_crc(analyser, run_demo(list(demo), work, "bad-crc", 1))


if __name__ == "__main__":
    main(*sys.argv[1:])
