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


# Every field the checks look at; tshark reads a capture once for all of them.
FIELDS = ["frame.number", "frame.comment", "usb.transfer_type", "usb.data_len",
          "usb.endpoint_address.direction", "_ws.malformed", "_ws.expert.severity",
          "_ws.expert.message", "lumaro.protocol", "lumaro.message", "lumaro.form",
          "lumaro.crc.status", "lumaro.ctrl.mode", "lumaro.ctrl.component", "lumaro.it.length",
          "lumaro.it.result"]
SEVERITY_ERROR = 0x00800000


class Analyser:
    def __init__(self, tshark, dissector):
        self.command = [tshark, "-n", "-X", "lua_script:" + dissector]

    def records(self, capture):
        """Every record of the capture, as a dict of FIELDS; a frame's rows have a message."""
        command = self.command + ["-r", capture, "-T", "fields", "-E", "separator=/t",
                                  "-E", "occurrence=a", "-E", "aggregator=,"]
        for name in FIELDS:
            command += ["-e", name]
        result = subprocess.run(command, capture_output=True, text=True)
        if result.returncode != 0:
            fail(f"tshark on {capture}: {result.stderr}")
        return [dict(zip(FIELDS, line.split("\t"))) for line in result.stdout.splitlines()]


def expect_clean(capture, records):
    # Lua errors show as expert infos of error severity, as do our own malformed marks.
    def marked(record):
        severities = [int(value, 0) for value in record["_ws.expert.severity"].split(",") if value]
        return record["_ws.malformed"] or any(value >= SEVERITY_ERROR for value in severities)

    bad = [record for record in records if marked(record)]
    if bad:
        fail(f"{capture}: records marked malformed or in error: {bad[:5]}")


def frames(records):
    return [record for record in records if record["lumaro.message"]]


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


def host_requests(records):
    """The host's Ctrl and IT messages in order, each as NAME or NAME(detail)."""
    road = []
    for record in frames(records):
        if record["usb.endpoint_address.direction"] != "0" or \
                record["lumaro.protocol"] not in ("2", "7"):
            continue
        name = record["lumaro.message"]
        detail = record["lumaro.ctrl.mode"] or record["lumaro.ctrl.component"]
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
    records = analyser.records(capture)
    expect_clean(capture, records)
    bulk = [record for record in records
            if record["usb.transfer_type"] == "0x03" and int(record["usb.data_len"] or 0) > 0]
    decoded = frames(records)
    if not decoded or len(decoded) != len(bulk):
        fail(f"{capture}: {len(decoded)} of {len(bulk)} bulk records with data decoded as frames")
    bad = [record for record in decoded if record["lumaro.crc.status"] != "1"]
    if bad:
        fail(f"{capture}: frames with a bad CRC: {bad[:5]}")
    road = " ".join(host_requests(records)) + " "
    if not ROAD.match(road):
        fail(f"{capture}: the host's messages do not follow the update's road:\n{road}")

    # The transfer announces its length; its blocks carry exactly that, each acknowledged.
    def named(name):
        return [record for record in decoded if record["lumaro.message"] == name]

    announced = int(named("CReqXfrBegin")[0]["lumaro.it.length"])
    blocks = named("CReqXfrData")
    acks = [record for record in named("CAckXfrData") if record["lumaro.it.result"] == "0"]
    sent = sum(int(block["lumaro.it.length"]) for block in blocks)
    if announced != sent or len(acks) != len(blocks):
        fail(f"{capture}: {len(blocks)} blocks of {sent} bytes, {len(acks)} acknowledged, "
             f"for a transfer of {announced} bytes")
    print(f"{capture}: {len(decoded)} frames, {len(blocks)} blocks of {sent} bytes, road followed")


def check_bad_crc(analyser, capture):
    # The Lumaro damages its answer to the 6th data block; the host stops there.
    decoded = frames(analyser.records(capture))
    bad = [record for record in decoded if record["lumaro.crc.status"] != "1"]
    if len(bad) != 1 or "Bad CRC" not in bad[0]["_ws.expert.message"]:
        fail(f"{capture}: frames marked bad: {bad}")
    sixth = [i for i, record in enumerate(decoded) if record["lumaro.message"] == "CReqXfrData"][5]
    answer = next(record for record in decoded[sixth:]
                  if record["lumaro.message"] == "CAckXfrData")
    if bad[0] is not answer:
        fail(f"{capture}: the bad frame is not the answer to the 6th data block: {bad[0]}")
    print(f"{capture}: frame {bad[0]['frame.number']} marked with a bad CRC")


def check_seeds(analyser, seeds, work):
    inputs = sorted(os.path.join(seeds, name) for name in os.listdir(seeds)
                    if re.match(r"(ctrl|it|ui)-C[A-Za-z]+-[78]bit", name))
    capture = os.path.join(work, "seeds.pcapng")
    subprocess.run([sys.executable, os.path.join(HERE, "frames-to-pcapng.py"), capture] + inputs,
                   check=True)
    rows = analyser.records(capture)
    expect_clean(capture, rows)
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
