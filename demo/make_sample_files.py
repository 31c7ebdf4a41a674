#!/usr/bin/env python3
"""Writes a sample league event: a game directory with the game's own files, and the Race
Directors' description of an event for it.

    make_sample_files.py [--out DIR] [--cars N] [--track NAME] [--laps N]

Under DIR (default: demo/, beside this script, where its output is committed as the demo
league) it writes:

    game/RACE.CFG                   the game's race settings (256 bytes)
    game/CARS/GN.LST, LM.LST        the field lists of the two divisions
    game/CARS/GN01.CAR ...          their car files, N of each (default 4 and 3)
    game/TRACKS/<NAME>/<NAME>.TXT   the game's own text of the event's track, and ROADRING's
    event.json                      the event: track NAME, the GN division's N cars
    <name>-league.txt               the event's track text, with LAPS N (default 200)

To try the event: make its event config file in the game directory, put the stand-in game
there as game.exe and run gridlog in it:

    gridlog-rd event make DIR/event.json -o DIR/game/cfg.dat
    cp build-release/gridlog-standin DIR/game/game.exe
    cd DIR/game && gridlog

Layouts: the car file and race CFG offsets in src/format/car_file.h and
src/format/race_cfg_patch.h, the field list in src/format/field_list_format.h.
"""
import argparse
import json
import os
import re
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
MAX_CARS = 40  # the event config file's limit, and the number of car files a field list holds
DEMO_GN_CARS = 4
DEMO_LM_CARS = 3
DRIVERS = ["Ann Archer", "Ben Baxter", "Cal Cooper", "Dee Dalton", "Eve Ellis", "Fay Foster", "Gus Grant"]
# The game's own track texts; a track of the event that is not here gets a text of the same
# shape. ROADRING is always there, so the game has a second track beside the event's.
GAME_TRACK_TEXTS = {
    "OVAL": b"Oval Speedway (the game's own text)\r\nLAPS 500\r\nBANKING 24\r\n",
    "ROADRING": b"Road Ring\r\nLAPS 90\r\n",
}
LEAGUE_TRACK_TITLES = {"OVAL": "Oval Speedway"}


def car_file(driver, number, values):
    head = bytes((number * 3 + i) % 256 for i in range(28))
    fixed = bytes([number % 256]) + b"\x00\x00"  # byte 28, then two unused bytes
    setup = b"".join(struct.pack("<I", v) for v in values)
    text = driver.encode("latin-1")
    tail = b"CHASSIS-%02d" % number + bytes(20)
    return head + fixed + setup + struct.pack("<I", len(text)) + text + tail


def field_list(names):
    return b"".join(struct.pack("<I", len(n) + 1) + n.encode() + b"\x00" for n in names)


def race_cfg():
    """The game's own race settings: 256 bytes, the game's defaults in the patched range."""
    cfg = bytearray(256)
    cfg[0:4] = struct.pack("<I", 1)
    cfg[4:8] = struct.pack("<I", 100)
    cfg[12:21] = b"default\x00\x00"
    cfg[45:49] = struct.pack("<I", 700)
    cfg[52:56] = struct.pack("<I", 50)
    cfg[53] = 128
    for i in range(56, 256):
        cfg[i] = i % 251
    return bytes(cfg)


def league_track_text(track, laps):
    title = LEAGUE_TRACK_TITLES.get(track, track)
    return b"%s, league edition\r\nLAPS %d\r\nBANKING 24\r\nPIT SPEED 55\r\n" % (title.encode(), laps)


def mandated_values(car):
    """The event's setup values for car `car` of the field: pairs of cars share a setup."""
    base = 1200 + 100 * (car // 2)
    return [base + 10 * k for k in range(8)]


def event_description(track, track_text_name, cars):
    """The event as gridlog-rd event make takes it, laid out one car to a line."""
    head = {
        "trackName": track,
        "trackText": track_text_name,
        "fieldListName": "GN.LST",
        "racePercent": 50,
        "temperature": 855,
        "windDirection": 64,
        "windSpeed": 150,
        "cfgValueAt0": 2,
        "cfgValueAt21": 1,
        "cfgValueAt25": 3,
        "cfgValueAt33": 0,
        "cfgValueAt8": 40,
        "cfgValueAt37": 1,
    }
    lines = ["  %s: %s," % (json.dumps(key), json.dumps(value)) for key, value in head.items()]
    car_lines = ["    " + json.dumps({"setupValues": mandated_values(car)}) for car in range(cars)]
    return ("{\n" + "\n".join(lines) + '\n  "cars": [\n' + ",\n".join(car_lines) + "\n  ]\n}\n").encode()


def write(root, relative, data):
    path = os.path.join(root, *relative.split("/"))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def dos_directory_name(text):
    """A track name as the game's TRACKS directory holds it: 1 to 8 letters, digits or _."""
    if not re.fullmatch(r"[A-Za-z0-9_]{1,8}", text):
        raise argparse.ArgumentTypeError("a track name is 1 to 8 letters, digits or '_' (a DOS directory name)")
    return text.upper()


def car_count(text):
    if not text.isdigit() or not 1 <= int(text) <= MAX_CARS:
        raise argparse.ArgumentTypeError("a field has 1 to %d cars" % MAX_CARS)
    return int(text)


def lap_count(text):
    if not text.isdigit() or not 1 <= int(text) <= 32767:
        raise argparse.ArgumentTypeError("a race has 1 to 32767 laps")
    return int(text)


def main():
    parser = argparse.ArgumentParser(description="Write a sample league event: a game directory and the event's "
                                     "description for gridlog-rd.")
    parser.add_argument("--out", default=HERE, help="where to write game/, event.json and the track text "
                        "(default: demo/, the committed demo league)")
    parser.add_argument("--cars", type=car_count, help="cars in each division's field, 1 to %d (default: %d and %d)"
                        % (MAX_CARS, DEMO_GN_CARS, DEMO_LM_CARS))
    parser.add_argument("--track", type=dos_directory_name, default="OVAL", help="the event's track (default: OVAL)")
    parser.add_argument("--laps", type=lap_count, default=200, help="the laps of the event's track text (default: 200)")
    options = parser.parse_args()

    gn_cars = options.cars or DEMO_GN_CARS
    lm_cars = options.cars or DEMO_LM_CARS
    game = os.path.join(options.out, "game")

    write(game, "RACE.CFG", race_cfg())
    gn = ["GN%02d.CAR" % (i + 1) for i in range(gn_cars)]
    lm = ["LM%02d.CAR" % (i + 1) for i in range(lm_cars)]
    for i, name in enumerate(gn + lm):
        driver = DRIVERS[i] if i < len(DRIVERS) else "Driver %02d" % (i + 1)
        write(game, "CARS/" + name, car_file(driver, i + 1, [3000 + 17 * i + k for k in range(8)]))
    write(game, "CARS/GN.LST", field_list(gn))
    write(game, "CARS/LM.LST", field_list(lm))
    for track in sorted({options.track, "ROADRING"}):
        own = GAME_TRACK_TEXTS.get(track, b"%s (the game's own text)\r\nLAPS 100\r\n" % track.encode())
        write(game, "TRACKS/%s/%s.TXT" % (track, track), own)

    track_text_name = options.track.lower() + "-league.txt"
    write(options.out, track_text_name, league_track_text(options.track, options.laps))
    write(options.out, "event.json", event_description(options.track, track_text_name, gn_cars))
    print("Wrote the game directory %s and its event %s" % (game, os.path.join(options.out, "event.json")))


if __name__ == "__main__":
    main()
