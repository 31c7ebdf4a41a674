#!/usr/bin/env python3
"""scripts/check_layers.py on a temporary copy of src/.

--case planted: each fault of the table, planted in a fresh copy, is found at its file and line
  and is the only thing the copy adds to what the check says of the tree as it stands; each
  harmless text of the table adds nothing.
--case tree: the tree as it stands passes.
A copy whose check went wrong stays behind (its path is printed); one that passed is removed.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

# (expected fault, or None for a text the check must let pass; the file planted in, relative to
# src/; the text appended to it). The fault is the check's line without its file and line
# number, which are those of the first planted line.
CASES = [
    # Includes of a layer above or beside.
    ("includes driver/session_driver.h: event/ may not use driver/",
     "event/backup.cpp", '#include "driver/session_driver.h"\n'),
    ("includes ../driver/session_driver.h: event/ may not use driver/",
     "event/backup.cpp", '#include "../driver/session_driver.h"\n'),
    ("includes driver/session_driver.h: event/ may not use driver/",
     "event/backup.cpp", "#include <driver/session_driver.h>\n"),
    ("includes platform/files.h: format/ may not use platform/",
     "format/game.h", '#include "platform/files.h"\n'),
    ("includes session/session_state.h: util/ may not use session/",
     "util/fixed_text.h", '#include "session/session_state.h"\n'),
    ("includes platform/files.h: rd/ may not use platform/ (of it only platform/command_line.h, platform/console_output.h, platform/whole_files.h)",
     "rd/latin1.cpp", '#include "platform/files.h"\n'),
    ("includes format/game.h: standin/ may not use format/",
     "standin/main.cpp", '#include "format/game.h"\n'),
    ("includes ../testing/temp_dir.h, outside the layers of src/",
     "event/backup.cpp", '#include "../testing/temp_dir.h"\n'),
    # Host calls outside platform/.
    ("calls the host's open() outside platform/",
     "event/backup.cpp", "int plantedOpen(const char* path) { return open(path, 0); }\n"),
    ("calls the host's open() outside platform/",
     "event/backup.cpp", "int plantedOpen(const char* path) { return ::open(path, 0); }\n"),
    ("uses the host's ifstream outside platform/",
     "event/backup.cpp", 'void plantedRead() { std::ifstream in("race.cfg"); }\n'),
    ("uses the host's ofstream outside platform/",
     "cars/field_list.cpp", 'void plantedWrite() { std::ofstream out("gn.lst"); }\n'),
    ("includes <fstream>, a host header outside platform/",
     "event/backup.cpp", "#include <fstream>\n"),
    ("includes <sys/stat.h>, a host header outside platform/",
     "cars/car_files.cpp", "#include <sys/stat.h>\n"),
    ("includes <unistd.h>, a host header outside platform/",
     "rd/latin1.cpp", "#include <unistd.h>\n"),
    ("includes <filesystem>, a host header outside platform/",
     "standin/main.cpp", "#include <filesystem>\n"),
    ("uses the host's filesystem outside platform/",
     "util/fixed_text.h", "inline bool plantedExists() { return std::filesystem::exists(\"x\"); }\n"),
    ("calls the host's getenv() outside platform/",
     "results/banner.cpp", 'const char* plantedHome() { return std::getenv("HOME"); }\n'),
    ("calls the host's isatty() outside platform/",
     "driver/prompts.cpp", "bool plantedTerminal() { return isatty(0) != 0; }\n"),
    ("calls the host's ioctl() outside platform/",
     "driver/prompts.cpp", "int plantedWidth(void* size) { return ioctl(1, 0x5413, size); }\n"),
    ("calls the host's fopen() outside platform/",
     "session/run_journal.cpp", 'void* plantedFile() { return std::fopen("gridlog.jnl", "rb"); }\n'),
    ("calls the host's remove() outside platform/",
     "event/race_cfg.cpp", 'bool plantedRemove() { return std::remove("race.cfg") == 0; }\n'),
    ("calls the host's rename() outside platform/",
     "event/race_cfg.cpp", 'bool plantedRename() { return std::rename("a", "b") == 0; }\n'),
    ("calls ::fstat() of the host outside platform/",
     "session/run_journal.cpp", "int plantedLength(int fd, void* st) { return ::fstat(fd, st); }\n"),
    ("is in no layer (a new folder of src/ needs its place in the layers)",
     "extra/planted.h", "#pragma once\n"),
    # Texts that only look like faults.
    (None, "event/backup.cpp", "// Read as <fstream> would, not with open(path) or std::ifstream.\n"),
    (None, "event/backup.cpp", "/* getenv(\"HOME\") and\n   #include <unistd.h> */\n"),
    (None, "event/backup.cpp", 'const char* plantedText = "open(race.cfg) in std::ifstream";\n'),
    (None, "event/backup.cpp", 'const char* plantedRaw = R"(#include <fstream> open(x))";\n'),
    (None, "event/backup.cpp",
     "void plantedErase(std::vector<int>& v) { v.erase(std::remove(v.begin(), v.end(), 0), v.end()); }\n"),
    (None, "event/backup.cpp",
     "struct PlantedDoor { bool open(bool wide); bool both() { return open(true) && open(false); } };\n"),
    (None, "event/backup.cpp", "template <class F> bool plantedOpen(F& file) { return file.open() && file->open(); }\n"),
    (None, "event/backup.cpp", "bool plantedFiles() { return files::open(\"race.cfg\").has_value(); }\n"),
    (None, "driver/prompts.cpp", '#include "event/backup.h"\n#include "cars/restore.h"\n'),
    (None, "rd/latin1.cpp", '#include "platform/whole_files.h"\n#include "format/game.h"\n'),
    (None, "standin/main.cpp", '#include "platform/whole_files.h"\n#include "util/byte_reader.h"\n'),
    (None, "platform/planted_posix.cpp",
     "#include <fcntl.h>\n#include <fstream>\nint plantedOpen(const char* p) { return ::open(p, O_RDONLY); }\n"),
]


def run_check(script, src):
    result = subprocess.run([sys.executable, script, src], capture_output=True, text=True)
    return result.returncode, result.stdout.splitlines(), result.stderr


def plant(src, relative, text):
    """Appends text to src/relative (a new file if there is none); the number of its first line."""
    path = os.path.join(src, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    lines = 0
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            content = f.read()
        lines = content.count("\n") + (0 if content.endswith("\n") or not content else 1)
        if content and not content.endswith("\n"):
            text = "\n" + text
            lines -= 1
    with open(path, "a", encoding="utf-8") as f:
        f.write(text)
    return lines + 1


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--case", choices=["planted", "tree"], required=True)
    parser.add_argument("--script", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--scratch", required=True)
    args = parser.parse_args()
    os.makedirs(args.scratch, exist_ok=True)
    work = tempfile.mkdtemp(prefix=f"layers-{args.case}-", dir=args.scratch)
    failures = []

    def fresh_copy(name):
        copy = os.path.join(work, name)
        shutil.copytree(os.path.join(args.source, "src"), copy)
        return copy

    status, base, errors = run_check(args.script, fresh_copy("tree"))
    if errors or status not in (0, 1) or (status == 1) != bool(base):
        failures.append(f"the check of the tree ended {status} with {len(base)} faults: {errors}")
    if args.case == "tree":
        if status != 0:
            failures.append("the tree breaks its layers:\n" + "\n".join(base))
    else:
        for number, (fault, relative, text) in enumerate(CASES):
            copy = fresh_copy(f"case{number}")
            line = plant(copy, relative, text)
            status, found, errors = run_check(args.script, copy)
            expected = sorted(base + ([f"{relative}:{line}: {fault}"] if fault else []))
            if errors or sorted(found) != expected or status != (1 if expected else 0):
                added = sorted(set(found) - set(base))
                lost = sorted(set(base) - set(found))
                failures.append(f"case {number} ({relative}: {text.strip()!r}): status {status}, "
                                f"expected {fault!r} at line {line}; added {added}, lost {lost} {errors}")
            else:
                shutil.rmtree(copy)
    for failure in failures:
        print(failure)
    if failures:
        print(f"kept: {work}")
        return 1
    shutil.rmtree(work)
    print(f"{args.case}: {len(CASES) if args.case == 'planted' else 1} checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
