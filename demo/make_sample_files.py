#!/usr/bin/env python3
"""Writes the demo league's binary game files (race CFG file, field lists, car files).

The files are committed; this script is how they were made, kept so they can be made again.
Layouts: the car file and race CFG offsets in src/driver/game.h and src/event/race_cfg.h,
the field list in src/cars/field_list.h.
"""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))
game = os.path.join(here, "game")


def write(relative, data):
    path = os.path.join(game, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def car_file(driver, number, values):
    head = bytes((number * 3 + i) % 256 for i in range(28))
    fixed = bytes([number]) + b"\x00\x00"  # byte 28, then two unused bytes
    setup = b"".join(struct.pack("<I", v) for v in values)
    text = driver.encode("latin-1")
    tail = b"CHASSIS-%02d" % number + bytes(20)
    return head + fixed + setup + struct.pack("<I", len(text)) + text + tail


def field_list(names):
    return b"".join(struct.pack("<I", len(n) + 1) + n.encode() + b"\x00" for n in names)


# The game's own race settings: 256 bytes, the game's defaults in the patched range.
cfg = bytearray(256)
cfg[0:4] = struct.pack("<I", 1)
cfg[4:8] = struct.pack("<I", 100)
cfg[12:21] = b"default\x00\x00"
cfg[45:49] = struct.pack("<I", 700)
cfg[52:56] = struct.pack("<I", 50)
cfg[53] = 128
for i in range(56, 256):
    cfg[i] = i % 251
write("RACE.CFG", bytes(cfg))

gn = ["GN01.CAR", "GN02.CAR", "GN03.CAR", "GN04.CAR"]
lm = ["LM01.CAR", "LM02.CAR", "LM03.CAR"]
drivers = ["Ann Archer", "Ben Baxter", "Cal Cooper", "Dee Dalton", "Eve Ellis", "Fay Foster", "Gus Grant"]
for i, name in enumerate(gn + lm):
    write(os.path.join("CARS", name), car_file(drivers[i], i + 1, [3000 + 17 * i + k for k in range(8)]))
write("CARS/GN.LST", field_list(gn))
write("CARS/LM.LST", field_list(lm))
