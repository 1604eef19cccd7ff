#!/usr/bin/env python3
"""What the simulated display holds after an update, against the image file, read here
independently of the engine (scripts/windows-test).

    display_holds_image.py KIND IMAGE DUMP [YEAR_INDEX WEEK SERIAL]

KIND is main, submicro or edid; DUMP is the simulator's --flash-dump file (DUMP.json
beside it holds its summary); the EDID's year index, week and serial are the ones the
update was given. Prints "display holds the image (KIND)", or why not with exit status 1.
"""
import json, re, sys

kind, image, dump = sys.argv[1:4]
summary = json.load(open(dump + ".json"))

def hex_bytes(path):
    """Data bytes of an Intel HEX file by absolute address."""
    data, upper = {}, 0
    for line in open(path):
        line = line.strip()
        if not line.startswith(":"):
            continue
        record = bytes.fromhex(line[1:])
        count, address, rtype = record[0], (record[1] << 8) | record[2], record[3]
        payload = record[4:4 + count]
        if rtype == 0:
            for i, b in enumerate(payload):
                data[upper + address + i] = b
        elif rtype == 2:
            upper = ((payload[0] << 8) | payload[1]) << 4
        elif rtype == 4:
            upper = ((payload[0] << 8) | payload[1]) << 16
    return data

def edid_expected(path, year_index, week, serial):
    text = open(path, "rb").read().decode("latin-1")
    tokens = [int(m.group(1), 16) for m in re.finditer(r"(?<![0-9A-F])([0-9A-F]{2})(?=[^0-9A-F])", text)]
    edid = tokens[:256]
    header = [0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00]
    p = next(i for i in range(len(edid) - 7) if edid[i:i + 8] == header)
    edid = edid[p:] + [0xFF] * p
    edid[16], edid[17] = week, year_index + 20
    edid[77:90] = list((serial[:13]).ljust(13).encode("ascii"))
    edid[127] = (-sum(edid[:127])) & 0xFF
    return bytes(edid[:256 if edid[126] else 128])

def fail(why):
    print(why)
    sys.exit(1)

if kind == "main":
    image_bytes = hex_bytes(image)
    base = summary["flash"]["base"]
    flash = open(dump, "rb").read()
    wrong = [a for a, b in image_bytes.items()
             if not (0 <= a - base < len(flash)) or flash[a - base] != b]
    if wrong:
        fail("%d of %d image bytes differ in flash, first at 0x%X" % (len(wrong), len(image_bytes), wrong[0]))
elif kind == "submicro":
    image_bytes = hex_bytes(image)
    code = bytes.fromhex(summary["subMicro"]["hex"])
    wrong = [a for a, b in image_bytes.items() if a >= len(code) or code[a] != b]
    if wrong:
        fail("%d of %d image bytes differ in the sub-micro buffer" % (len(wrong), len(image_bytes)))
    if not summary["subMicro"]["writeFlashCommand"]:
        fail("the display was never told to write its flash")
elif kind == "edid":
    year_index, week, serial = int(sys.argv[4]), int(sys.argv[5]), sys.argv[6]
    expected = edid_expected(image, year_index, week, serial)
    got = bytes.fromhex(summary["edid"]["hex"])
    if got != expected:
        fail("EDID differs: got %s, expected %s" % (got.hex(), expected.hex()))
print("display holds the image (%s)" % kind)
