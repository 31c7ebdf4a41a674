"""End-to-end: gridlog-rd season show over the demo season (demo/season, made by real runs of
gridlog with the stand-in game), as a Race Director runs it.

- The grid on the terminal, the CSV read back with Python's csv module and the JSON tell the
  same facts, and exactly the planted problems are found (a flagged car, a wrong event, a
  duplicate, a misnamed file, a missing driver) and nothing else.
- The web page in a real browser: Debian's chromium, headless, renders it to a PNG that is
  not blank and dumps its DOM, in which the grid's cells, the legend and a driver's escaped
  "<" stand. Where chromium is missing or cannot start, the case reports itself skipped
  (status 77).

Usage: test_season.py --rd GRIDLOG-RD --source SOURCE-DIR --scratch DIR
"""

import argparse
import csv
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

SKIPPED = 77
CHROMIUM_TIMEOUT_S = 60

# What the demo season plants, and nothing else (demo/season/make_season.sh).
PLANTED = {
    "race1/bcdr01g5.res": ["flagged"],
    "race2/defr02l5.res": ["duplicate"],
    "race2/resent/defr02l5.res": ["duplicate"],
    "race3/cder03g5.res": ["mismatched"],
    "race3/efg-race3.res": ["misnamed"],
}
MISSING = [{"race": 3, "division": "g", "session": "r", "initials": "abc", "driver": "Ann Archer"}]
CODES = {"clean": "ok", "missing": "--", "flagged": "F", "mismatched": "M", "wrong division": "W",
         "unknown driver": "U", "misnamed": "N", "duplicate": "D"}
VERDICT_ORDER = ["clean", "malformed", "ambiguous", "flagged", "mismatched", "unknown race", "wrong division",
                 "unknown session", "unknown driver", "misnamed", "duplicate", "copy", "missing"]
# The directors' one decision in the demo season: its package stays clean, its cell shows X.
DECIDED = {"race1/cder01g5.res": "disqualified"}


def fail(message):
    raise AssertionError(message)


def check_equal(expected, actual, what):
    if expected != actual:
        fail("%s: expected %r, got %r" % (what, expected, actual))


def parse_grid(text):
    """The terminal's grid: {(initials, column label): code}, the column labels, the rows."""
    lines = text.split("\n")
    header_at = next(i for i, line in enumerate(lines) if line.startswith("ini  driver"))
    header = lines[header_at]
    labels = header.split()[2:]
    starts = [header.index("  " + label, len("ini  driver")) + 2 for label in labels]
    cells = {}
    rows = []
    for line in lines[header_at + 1:]:
        if not line.strip():
            break
        initials = line.split()[0]
        rows.append(initials)
        for label, start in zip(labels, starts):
            cells[(initials, label)] = line[start:start + 4].strip()
    return cells, labels, rows


def expected_cells(records, missing, roster, races):
    """The code each grid cell must show, from the CSV's rows."""
    verdicts = {}
    disqualified = set()
    for row in records:
        if row["race"] == "" or row["file"] == "":
            continue
        key = (row["initials"], row["race"] + row["session"])
        verdicts.setdefault(key, set()).update(row["verdicts"].split(";"))
        if row["decision"] == "disqualified":
            disqualified.add(key)
    for m in missing:
        verdicts.setdefault((m["initials"], "%d%s" % (m["race"], m["session"])), set()).add("missing")
    cells = {}
    for initials in roster:
        for race in races:
            for session in race["sessions"]:
                found = verdicts.get((initials, "%d%s" % (race["race"], session)), set())
                if len(found) > 1:
                    found.discard("clean")
                key = (initials, "%d%s" % (race["race"], session))
                cells[key] = "X" if key in disqualified else "".join(CODES[v] for v in VERDICT_ORDER if v in found)
    return cells


def chromium_command(browser, profile):
    command = [browser, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--user-data-dir=" + profile]
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        command.append("--no-sandbox")  # Chromium will not start as root without it
    return command


def png_is_blank(path):
    """True when the PNG's pixels are (nearly) all one colour: the page did not render."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail("%s is not a PNG" % path)
    at = 8
    idat = b""
    width = height = 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height = struct.unpack(">II", body[:8])
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    pixels = zlib.decompress(idat)
    if width < 100 or height < 100:
        fail("the picture is only %dx%d" % (width, height))
    # Filtered rows of a one-colour picture hold only a few distinct byte values.
    return len(set(pixels)) < 16


def season_page(options, scratch):
    source = os.path.abspath(options.source)
    season = os.path.join(source, "demo", "season", "season.json")
    out = {kind: os.path.join(scratch, "season." + kind) for kind in ("csv", "json", "html")}
    run = subprocess.run([options.rd, "season", "show", season, "--csv", out["csv"], "--json", out["json"],
                          "--html", out["html"]], capture_output=True, text=True)
    check_equal(1, run.returncode, "exit status (problems found, none malformed)\n" + run.stdout + run.stderr)

    with open(out["json"], encoding="utf-8") as f:
        report = json.load(f)
    with open(out["csv"], encoding="utf-8", newline="") as f:
        records = list(csv.DictReader(f))

    # The planted problems and nothing else.
    problems = {p["file"]: p["verdicts"] for p in report["packages"] if p["verdicts"] != ["clean"]}
    check_equal(PLANTED, problems, "the packages with problems")
    check_equal(MISSING, report["missing"], "the missing entries")
    check_equal(13, len(report["packages"]), "the packages of the demo season")
    check_equal(DECIDED, {p["file"]: p["decision"] for p in report["packages"] if p["decision"]}, "the decisions")
    check_equal({"g": "r03g.dat", "l": "r03l.dat"}, {k: v["file"] for k, v in report["races"][2]["events"].items()},
                "race 3's events")

    # The CSV: one row per package and per missing entry, with the JSON's values.
    packages = [r for r in records if r["file"] != ""]
    check_equal(len(report["packages"]), len(packages), "CSV rows of packages")
    check_equal(len(report["missing"]), len(records) - len(packages), "CSV rows of missing entries")
    for p, row in zip(report["packages"], packages):
        check_equal(p["file"], row["file"], "file")
        check_equal(str(p["race"]), row["race"], p["file"] + " race")
        check_equal(p["division"], row["division"], p["file"] + " division")
        check_equal(p["session"], row["session"], p["file"] + " session")
        check_equal(p["initials"], row["initials"], p["file"] + " initials")
        check_equal(p["driver"] or "", row["driver"], p["file"] + " driver")
        check_equal(p["track"], row["track"], p["file"] + " track")
        check_equal(";".join(p["verdicts"]), row["verdicts"], p["file"] + " verdicts")
        check_equal("; ".join(p["details"]), row["details"], p["file"] + " details")
        check_equal(p["decision"] or "", row["decision"], p["file"] + " decision")
        check_equal(p["reason"] or "", row["reason"], p["file"] + " reason")
    race_names = {str(r["race"]): r["name"] for r in report["races"]}
    for row in records:
        check_equal(race_names[row["race"]], row["race_name"], row["file"] + " race_name")

    # The terminal's grid shows the same cells.
    cells, labels, rows = parse_grid(run.stdout)
    roster = [d["initials"] for d in report["drivers"]]
    check_equal(roster, rows, "the grid's rows (the roster's order)")
    check_equal(["1q", "1r", "2r", "3r"], labels, "the grid's columns")
    check_equal(expected_cells(records, report["missing"], roster, report["races"]), cells, "the grid's cells")
    for file in PLANTED:
        if "\n" + file + ": " not in run.stdout:
            fail("the terminal names no problem of " + file + "\n" + run.stdout)

    # The page in a real browser.
    browser = os.environ.get("GRIDLOG_CHROMIUM") or shutil.which("chromium") or shutil.which("chromium-browser")
    if not browser:
        print("skipped: no chromium on PATH (set GRIDLOG_CHROMIUM)")
        return SKIPPED
    page_url = "file://" + out["html"]
    try:
        probe = subprocess.run(chromium_command(browser, os.path.join(scratch, "probe")) + ["--dump-dom", "about:blank"],
                               capture_output=True, timeout=CHROMIUM_TIMEOUT_S)
    except (OSError, subprocess.TimeoutExpired) as e:
        print("skipped: chromium cannot run here: %s" % e)
        return SKIPPED
    if probe.returncode != 0 or b"<html" not in probe.stdout:
        print("skipped: chromium cannot run here:\n" + probe.stderr.decode(errors="replace")[-2000:])
        return SKIPPED
    picture = os.path.join(scratch, "season.png")
    subprocess.run(chromium_command(browser, os.path.join(scratch, "shot")) +
                   ["--hide-scrollbars", "--window-size=1000,900", "--screenshot=" + picture, page_url],
                   capture_output=True, timeout=CHROMIUM_TIMEOUT_S, check=True)
    if not os.path.exists(picture):
        fail("chromium wrote no picture of the page")
    if png_is_blank(picture):
        fail("the picture of the page is blank: " + picture)
    dom = subprocess.run(chromium_command(browser, os.path.join(scratch, "dom")) + ["--dump-dom", page_url],
                         capture_output=True, timeout=CHROMIUM_TIMEOUT_S, check=True).stdout.decode("utf-8")
    cell_count = dom.count('<td class="cell')
    check_equal(len(roster) * len(labels), cell_count, "the page's grid cells")
    for cell in ('<td class="cell" title="flagged"><span class="code flagged">F</span></td>',
                 '<td class="cell" title="missing"><span class="code missing">--</span></td>',
                 '<td class="cell" title="clean"><span class="code clean">ok</span></td>',
                 '<td class="cell" title="duplicate"><span class="code duplicate">D</span>'
                 '<span class="code duplicate">D</span></td>',
                 '<td class="cell" title="disqualified"><span class="code disqualified">X</span></td>'):
        if cell not in dom:
            fail("the page has no cell " + cell)
    if '<ul class="legend">' not in dom or "duplicate (teal)" not in dom:
        fail("the page has no legend")
    if "Eve &lt;Comet&gt; Ellis" not in dom:
        fail("the driver's name is not escaped in the page")
    if "pushed Ann Archer into the wall on the last lap" not in dom:
        fail("the page does not show the directors' decision with its reason")
    with open(out["html"], encoding="utf-8") as f:
        html = f.read()
    for forbidden in ("http://", "https://", "<script"):
        if forbidden in html:
            fail("the page holds " + forbidden)
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rd", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--scratch", required=True)
    options = parser.parse_args()
    os.makedirs(options.scratch, exist_ok=True)
    scratch = tempfile.mkdtemp(prefix="e2e-season-", dir=os.path.abspath(options.scratch))
    try:
        status = season_page(options, scratch)
    except Exception:  # every failure is reported the same way
        import traceback
        traceback.print_exc()
        print("kept for a look: " + scratch)
        sys.exit(1)
    shutil.rmtree(scratch)
    if status == 0:
        print("passed: season_page")
    sys.exit(status)


if __name__ == "__main__":
    main()
