#!/usr/bin/env python3
"""Writes the frames of frame-fuzzer inputs as a USB capture (pcapng, link type 249).

Each input is a settings byte and steps of a big-endian u16 length and that many bytes; every
step of 18 bytes or more becomes one bulk transfer, a request to the instrument on endpoint 0x02
when the input's name says the message is a query or a request, otherwise a completion from the
instrument on endpoint 0x81. A comment on each record names the input it came from.

Usage: frames-to-pcapng.py OUTPUT INPUT...
"""
import os
import struct
import sys

LINKTYPE_USBPCAP = 249
URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER = 0x0009
TRANSFER_BULK = 3
INFO_FROM_DEVICE = 0x01


def block(kind, body):
    body += b"\0" * (-len(body) % 4)
    total = 12 + len(body)
    return struct.pack("<II", kind, total) + body + struct.pack("<I", total)


def option(code, value):
    return struct.pack("<HH", code, len(value)) + value + b"\0" * (-len(value) % 4)


def transfers(data):
    at = 1
    while at + 2 <= len(data):
        (length,) = struct.unpack_from(">H", data, at)
        at += 2
        yield data[at:at + length]
        at += length


def usbpcap_record(request_id, to_device, payload):
    endpoint = 0x02 if to_device else 0x81
    info = 0 if to_device else INFO_FROM_DEVICE
    return struct.pack("<HQIHBHHBBI", 27, request_id, 0, URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER,
                       info, 1, 2, endpoint, TRANSFER_BULK, len(payload)) + payload


def main(output, inputs):
    blocks = [block(0x0A0D0D0A, struct.pack("<IHHq", 0x1A2B3C4D, 1, 0, -1)),
              block(1, struct.pack("<HHI", LINKTYPE_USBPCAP, 0, 0))]
    request_id = 0
    for path in inputs:
        name = os.path.basename(path)
        message = name.split("-")[1] if "-" in name else ""
        to_device = message.startswith(("CQry", "CReq"))
        with open(path, "rb") as f:
            data = f.read()
        for transfer in transfers(data):
            if len(transfer) < 18:
                continue
            request_id += 1
            record = usbpcap_record(request_id, to_device, transfer)
            blocks.append(block(6, struct.pack("<IIIII", 0, 0, request_id, len(record), len(record))
                                + record + b"\0" * (-len(record) % 4)
                                + option(1, name.encode()) + option(0, b"")))
    with open(output, "wb") as f:
        f.write(b"".join(blocks))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2:])
