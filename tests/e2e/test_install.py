"""End-to-end: `cmake --install` of this build into a temporary prefix, as the README's
Install section does it.

- installed_files: the install puts exactly the four programs under bin/, the four manual
  pages (uncompressed) under share/man/man1/ and the examples under share/doc/gridlog/examples/
  (the demo's event and game directory, the sample generator and the DOSBox recipe's dbox.cfg
  and GAME.BAT, byte for byte, the generator executable); the installed programs run from there (the
  stand-in's --help on standard output, one line per option, status 0, and its version line),
  and the installed example event makes an event config file.
- manual_pages: each page renders with `MANWIDTH=80 man --warnings -l` with nothing on
  standard error, and holds the README's reference: every message the README quotes under
  "Messages and exit status", every signal its reference names, every file it lists under
  "Files", and every command and option of the Race Directors' tool it shows.

- installed_trial: the README's "an event of your own" from the installed files alone, as a
  whole session of gridlog with the installed stand-in, judged clean by gridlog-rd.

Run with --build naming the build directory to install from.
"""

import argparse
import os
import re
import stat
import subprocess
import sys
import shutil
import tempfile
import traceback

sys.dont_write_bytecode = True

SOURCE_ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
README = os.path.join(SOURCE_ROOT, "README.md")
TIMEOUT_S = 120

PROGRAMS = ["gridlog", "gridlog-rd", "gridlog-standin", "gridlog-dosbox"]
PAGES = ["gridlog.1", "gridlog-rd.1", "gridlog-standin.1", "gridlog-dosbox.1"]
EXAMPLES = {"event.json": "demo/event.json", "oval-league.txt": "demo/oval-league.txt",
            "dbox.cfg": "demo/dosbox/dbox.cfg",
            "GAME.BAT": "demo/dosbox/GAME.BAT", "make_sample_files.py": "demo/make_sample_files.py"}
# The demo league's game directory, file by file.
for _directory, _, _names in os.walk(os.path.join(SOURCE_ROOT, "demo", "game")):
    for _name in _names:
        _relative = os.path.relpath(os.path.join(_directory, _name), os.path.join(SOURCE_ROOT, "demo"))
        EXAMPLES[_relative] = os.path.join("demo", _relative)
EXECUTABLE_EXAMPLES = ["make_sample_files.py"]
STANDIN_OPTIONS = ["-c", "-t", "-x", "-s", "-n", "-r", "--help", "--version"]


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def check_equal(expected, actual, what):
    check(expected == actual, "%s: expected %r, got %r" % (what, expected, actual))


def install(build, prefix):
    done = subprocess.run(["cmake", "--install", build, "--prefix", prefix], capture_output=True, text=True,
                          timeout=TIMEOUT_S)
    check_equal(0, done.returncode, "cmake --install's status (%s)" % done.stderr.strip())


def files_under(root):
    found = set()
    for directory, _, names in os.walk(root):
        for name in names:
            found.add(os.path.relpath(os.path.join(directory, name), root))
    return found


def read(path):
    with open(path, "rb") as f:
        return f.read()


def is_executable(path):
    return bool(os.stat(path).st_mode & stat.S_IXUSR)


def installed_files(build, prefix):
    install(build, prefix)
    expected = {"bin/" + p for p in PROGRAMS} | {"share/man/man1/" + p for p in PAGES} | \
               {"share/doc/gridlog/examples/" + e for e in EXAMPLES}
    check_equal(sorted(expected), sorted(files_under(prefix)), "the installed files")
    for program in PROGRAMS:
        check(is_executable(os.path.join(prefix, "bin", program)), "bin/%s is executable" % program)
    examples = os.path.join(prefix, "share", "doc", "gridlog", "examples")
    for name, source in EXAMPLES.items():
        check(read(os.path.join(SOURCE_ROOT, source)) == read(os.path.join(examples, name)),
              "the installed example %s is %s" % (name, source))
    for name in EXECUTABLE_EXAMPLES:
        check(is_executable(os.path.join(examples, name)), "the installed example %s is executable" % name)

    version = subprocess.run([os.path.join(prefix, "bin", "gridlog"), "--version"], capture_output=True, text=True,
                             timeout=TIMEOUT_S)
    check_equal((0, "GRIDLOG results 1.0 (98-09-10)\n"), (version.returncode, version.stdout), "gridlog --version")

    # The stand-in explains itself as a person needs it: on standard output, one line per option.
    done = subprocess.run([os.path.join(prefix, "bin", "gridlog-standin"), "--help"], capture_output=True, text=True,
                          timeout=TIMEOUT_S)
    check_equal((0, ""), (done.returncode, done.stderr), "gridlog-standin --help: status and standard error")
    option_lines = [line.split()[0] for line in done.stdout.splitlines() if line.startswith("  -")]
    check_equal(STANDIN_OPTIONS, option_lines, "the options of gridlog-standin --help, one line each")
    done = subprocess.run([os.path.join(prefix, "bin", "gridlog-standin"), "--version"], capture_output=True,
                          text=True, timeout=TIMEOUT_S)
    check_equal((0, "gridlog-standin 1.0\n", ""), (done.returncode, done.stdout, done.stderr),
                "gridlog-standin --version")

    done = subprocess.run([os.path.join(prefix, "bin", "gridlog-dosbox"), "--version"], capture_output=True,
                          text=True, timeout=TIMEOUT_S)
    check_equal((0, "gridlog-dosbox 1.0\n", ""), (done.returncode, done.stdout, done.stderr),
                "gridlog-dosbox --version")

    cfg = os.path.join(prefix, "cfg.dat")
    made = subprocess.run([os.path.join(prefix, "bin", "gridlog-rd"), "event", "make",
                           os.path.join(examples, "event.json"), "-o", cfg], capture_output=True, text=True,
                          timeout=TIMEOUT_S)
    check_equal(0, made.returncode, "gridlog-rd event make of the installed example (%s)" % made.stderr.strip())


def render(page, width):
    environment = dict(os.environ, MANWIDTH=str(width))
    environment.pop("MANPAGER", None)
    environment.pop("PAGER", None)
    return subprocess.run(["man", "--warnings", "-l", page], capture_output=True, text=True, env=environment,
                          timeout=TIMEOUT_S)


def plain(text):
    """Rendered text as words: typographic dashes and quotes as ASCII, blanks as one."""
    for fancy, ascii_form in (("\u2010", "-"), ("\u2212", "-"), ("\u2018", "'"), ("\u2019", "'"),
                              ("\u201c", '"'), ("\u201d", '"')):
        text = text.replace(fancy, ascii_form)
    return " ".join(text.split())


def readme_section(heading):
    text = open(README, encoding="utf-8").read()
    start = text.index(heading + "\n")
    level = heading.split(" ", 1)[0]
    rest = text[start + len(heading) + 1:]
    # The section ends at the next heading of its level or above.
    end = re.search(r"^#{1,%d} " % len(level), rest, re.MULTILINE)
    return rest[:end.start()] if end else rest


def manual_pages(build, prefix):
    install(build, prefix)
    rendered = {}
    for page in PAGES:
        path = os.path.join(prefix, "share", "man", "man1", page)
        done = render(path, 80)
        check_equal((0, ""), (done.returncode, done.stderr), "MANWIDTH=80 man --warnings -l %s" % page)
        check(done.stdout.startswith(page.replace(".1", "(1)")), "%s renders with its title" % page)
        # Wide enough that no line is broken (and so no word hyphenated) for the comparison.
        rendered[page] = plain(render(path, 1000).stdout)

    missing = []
    messages = readme_section("### Messages and exit status")
    for quoted in re.findall(r'"([^"]+)"', messages):
        if plain(quoted) not in rendered["gridlog.1"]:
            missing.append(("gridlog.1", "message", quoted))
    for name in sorted(set(re.findall(r"\bSIG[A-Z0-9]+(?:\+n)?", readme_section("## Reference")))):
        if name not in rendered["gridlog.1"]:
            missing.append(("gridlog.1", "signal", name))
    for name in re.findall(r"`([^`]+)`", readme_section("### Files")):
        if plain(name) not in rendered["gridlog.1"]:
            missing.append(("gridlog.1", "file", name))
    for line in re.findall(r"^gridlog-rd (.*)$", readme_section("## For Race Directors"), re.MULTILINE):
        usage = line.split("#", 1)[0]
        command = " ".join(usage.split()[:2])
        for word in [command] + re.findall(r"--[\w-]+", usage):
            if word not in rendered["gridlog-rd.1"]:
                missing.append(("gridlog-rd.1", "command or option", word))
    check(not missing, "the manual pages (man/*.1.scd) lack what the README's reference holds:\n"
          + "\n".join("  %s: %s %r" % entry for entry in missing))


def installed_trial(build, prefix):
    """The README's "an event of your own" from the installed copy alone: the installed sample
    generator writes a game directory and an event, gridlog-rd makes its cfg.dat, the installed
    stand-in plays the game as game.exe, gridlog runs the session there, and gridlog-rd finds
    the package clean. Nothing is read from the source tree: every command runs from the prefix,
    in a directory outside the tree."""
    install(build, prefix)
    examples = os.path.join(prefix, "share", "doc", "gridlog", "examples")
    trial = os.path.join(os.path.dirname(prefix), "trial")
    game = os.path.join(trial, "game")
    outside = os.path.dirname(prefix)
    bin_dir = os.path.join(prefix, "bin")

    def run(arguments, cwd=outside, stdin=None):
        done = subprocess.run(arguments, cwd=cwd, input=stdin, capture_output=True, timeout=TIMEOUT_S)
        return done.returncode, done.stdout.decode("latin-1"), done.stderr.decode("latin-1")

    status, _, err = run([sys.executable, os.path.join(examples, "make_sample_files.py"), "--out", trial,
                          "--cars", "10", "--track", "MONZA"])
    check_equal((0, ""), (status, err), "the installed make_sample_files.py: status and standard error")
    status, _, err = run([os.path.join(bin_dir, "gridlog-rd"), "event", "make", os.path.join(trial, "event.json"),
                          "-o", os.path.join(game, "cfg.dat")])
    check_equal(0, status, "gridlog-rd event make of the trial's event (%s)" % err.strip())
    shutil.copy(os.path.join(bin_dir, "gridlog-standin"), os.path.join(game, "game.exe"))
    # The driver's answers: initials, TRACKS, CARS, the race CFG file, no save, race 7, G, r; the
    # game executable and its save name on gridlog's command line.
    status, screen, _ = run([os.path.join(bin_dir, "gridlog"), "game.exe", "-s", "abcr07g5.stn"], cwd=game,
                            stdin=b"abc\nTRACKS\nCARS\nRACE.CFG\nn7\nGr")
    check_equal(0, status, "gridlog's status in the trial's game directory (its screen: %r)" % screen[-600:])
    check("Welcome to 'MONZA' track" in screen, "the briefing shows the trial's track")
    check("Field gn.lst: " + " ".join("GN%02d.CAR" % n for n in range(1, 11)) in screen,
          "the stand-in saw the trial's field of 10 cars")
    cfg_length = str(os.path.getsize(os.path.join(game, "RACE.CFG")))
    status, report, err = run([os.path.join(bin_dir, "gridlog-rd"), "package", "show", "abcr07g5.res",
                               "--cfg-length", cfg_length, "--event", "cfg.dat"], cwd=game)
    check_equal((0, ""), (status, err), "gridlog-rd package show of the trial's package")
    check(re.search(r"abcr07g5\.res: clean\b", report), "the trial's package is clean: %r" % report)


CASES = {"installed_files": installed_files, "manual_pages": manual_pages, "installed_trial": installed_trial}

if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--case", required=True, choices=sorted(CASES))
    parser.add_argument("--build", required=True)
    parser.add_argument("--scratch", required=True)
    options = parser.parse_args()
    os.makedirs(options.scratch, exist_ok=True)
    directory = tempfile.mkdtemp(prefix="install-%s-" % options.case, dir=options.scratch)
    try:
        CASES[options.case](options.build, os.path.join(directory, "prefix"))
    except Exception:  # reported the same way as every end-to-end case
        traceback.print_exc()
        print("kept for a look: " + directory)
        sys.exit(1)
    shutil.rmtree(directory)
    print("passed: " + options.case)
