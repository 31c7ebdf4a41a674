#!/usr/bin/env python3
"""The layers of GRIDLOG's code, checked: usage: check_layers.py ROOT

ROOT is a source tree (its src/ is checked) or a src/ folder itself. Every C++ file under it
belongs to the layer of its folder, and

  - includes nothing of a layer it may not use (LAYERS below, as ARCHITECTURE.md draws them:
    nothing of a layer above or beside it, and gridlog-rd and the stand-in reach the host only
    through platform/whole_files.h and platform/command_line.h, gridlog-rd also through
    platform/console_output.h);
  - outside src/platform/, makes no host call: no POSIX, Linux or Windows header, no
    <filesystem> or <fstream> (nor their types), none of the C library's file functions, no
    getenv, isatty, ioctl or open of its own.

Comments and string literals are not code: a comment may name <fstream>. Prints one line per
fault (FILE:LINE: what) and exits 1 when there is one, 0 when the tree is clean, 2 when ROOT is
not a source tree.
"""

import os
import re
import sys

STEPS = {"event", "cars", "results"}
BELOW_STEPS = {"session", "format", "platform", "util"}
# What each layer may include: a whole layer by its folder name, or one file of a layer.
LAYERS = {
    "util": {"util"},
    "platform": {"platform", "util"},
    "format": {"format", "util"},
    "session": {"session"} | (BELOW_STEPS - {"session"}),
    "event": STEPS | BELOW_STEPS,
    "cars": STEPS | BELOW_STEPS,
    "results": STEPS | BELOW_STEPS,
    "driver": {"driver"} | STEPS | BELOW_STEPS,
    "rd": {"rd", "format", "util", "platform/whole_files.h", "platform/command_line.h",
           "platform/console_output.h"},
    "standin": {"standin", "util", "platform/whole_files.h", "platform/command_line.h"},
    "dosbox": {"dosbox", "util", "platform/whole_files.h", "platform/dosbox_host.h", "platform/command_line.h"},
}
HOST_LAYER = "platform"
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inc")

# Headers of the host: the C library's own headers that are plain ISO C (<cstdio>, <cstdlib>,
# <ctime>) are not among them; their file and environment functions are (HOST_FUNCTIONS).
HOST_HEADERS = {
    "unistd.h", "fcntl.h", "termios.h", "termio.h", "dirent.h", "signal.h", "csignal", "spawn.h",
    "poll.h", "pthread.h", "pwd.h", "grp.h", "dlfcn.h", "sched.h", "syscall.h", "glob.h",
    "fnmatch.h", "wordexp.h", "utime.h", "libgen.h", "ftw.h", "fts.h", "semaphore.h", "mqueue.h",
    "aio.h", "netdb.h", "pty.h", "utmp.h", "err.h", "error.h", "paths.h", "syslog.h",
    "stdio_ext.h", "mntent.h", "ucontext.h", "filesystem", "experimental/filesystem", "fstream",
    "windows.h", "winbase.h", "fileapi.h", "io.h", "direct.h", "conio.h", "process.h",
}
HOST_HEADER_FOLDERS = ("sys/", "linux/", "asm/", "asm-generic/", "bits/", "netinet/", "arpa/", "net/")

# Free functions of the host, called unqualified, as std:: or as ::. `remove` and `rename` of
# <cstdio> are told from the algorithms of the same name by their number of arguments.
HOST_FUNCTIONS = {
    "fopen", "freopen", "fdopen", "fclose", "fread", "fwrite", "fseek", "fseeko", "ftell",
    "ftello", "rewind", "fgetpos", "fsetpos", "tmpfile", "tmpnam", "tempnam", "mkstemp",
    "mkostemp", "mkdtemp", "fileno", "popen", "pclose", "getenv", "secure_getenv", "setenv",
    "unsetenv", "putenv", "clearenv", "isatty", "ttyname", "ioctl", "open", "openat", "creat",
}
HOST_FUNCTIONS_BY_ARITY = {"remove": 1, "rename": 2}
# Names of the host's file streams and file system library.
HOST_TYPES = re.compile(
    r"\b(?:basic_)?(?:w?ifstream|w?ofstream|w?fstream|filebuf)\b|\bfilesystem\s*::|\benviron\b")

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*([<"])([^>"\n]+)[>"]', re.MULTILINE)
CALL = re.compile(r"\b([A-Za-z_]\w*)\s*\(")
GLOBAL_CALL = re.compile(r"(?<![\w>:)])::\s*([A-Za-z_]\w*)\s*\(")


# A comment, a raw string, a string or a character literal (not the ' of 1'000).
TOKEN = re.compile(
    r"(?P<comment>//[^\n]*|/\*.*?(?:\*/|\Z))"
    r"|(?P<literal>(?<![\w])(?:u8|[uUL])?R\"(?P<delimiter>[^()\\\s]{0,16})\(.*?\)(?P=delimiter)\""
    r"|(?:(?<![\w])|(?<=\bu8)|(?<=\b[uUL]))(?:\"(?:\\.|[^\"\\\n])*\"|'(?:\\.|[^'\\\n])*'))",
    re.DOTALL)


def strip_comments(text):
    """The text without its comments, and without its comments and literals (a literal becomes
    a 0 and spaces), newlines kept so that line numbers stay."""
    kept, bare = [], []
    at = 0
    for match in TOKEN.finditer(text):
        chunk = match.group(0)
        blanked = re.sub(r"[^\n]", " ", chunk) if "\n" in chunk else " " * len(chunk)
        between = text[at:match.start()]
        kept += [between, chunk if match.group("literal") is not None else blanked]
        bare += [between, blanked if match.group("comment") is not None else "0" + blanked[1:]]
        at = match.end()
    kept.append(text[at:])
    bare.append(text[at:])
    return "".join(kept), "".join(bare)


def arguments_of(code, open_paren):
    """How many arguments the call whose '(' is at open_paren has (0 for an empty list)."""
    depth = 0
    count = 0
    seen = False
    for c in code[open_paren:]:
        if c in "([{":
            depth += 1
            if depth == 1:
                continue
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                break
        elif c == "," and depth == 1:
            count += 1
            continue
        if depth >= 1 and not c.isspace():
            seen = True
    return count + 1 if seen else 0


def layer_of(relative):
    return relative.split("/", 1)[0] if "/" in relative else None


def may_include(layer, target):
    allowed = LAYERS[layer]
    return layer_of(target) in allowed or target in allowed


def line_at(text, offset):
    return text.count("\n", 0, offset) + 1


def own_functions(code):
    """Names the file declares as functions of its own (a type or `auto` right before the
    name): a member `open` of a class here is not the host's open."""
    names = set()
    for match in re.finditer(r"\b([A-Za-z_]\w*)\s*[&*]*\s+([A-Za-z_]\w*)\s*\(", code):
        if match.group(1) not in ("return", "else", "case", "throw", "new", "delete", "co_return"):
            names.add(match.group(2))
    return names


def host_calls(code):
    """(offset, text) of each host call in code (comments and literals blanked)."""
    found = []
    own = None
    for match in CALL.finditer(code):
        name = match.group(1)
        if name not in HOST_FUNCTIONS and name not in HOST_FUNCTIONS_BY_ARITY:
            continue
        before = code[max(0, match.start() - 80):match.start()].rstrip()
        if before.endswith(".") or before.endswith("->"):
            continue  # a member of an object
        global_scope = False
        if before.endswith("::"):
            qualifier = re.search(r"([\w>)]*)::$", before).group(1)  # std::open, ::open, files::open
            if qualifier not in ("", "std"):
                continue  # a name of some other namespace or class
            global_scope = qualifier == ""
        if name in HOST_FUNCTIONS_BY_ARITY and arguments_of(code, match.end() - 1) != HOST_FUNCTIONS_BY_ARITY[name]:
            continue
        own = own_functions(code) if own is None else own
        if not global_scope and name in own:
            continue
        found.append((match.start(), f"calls the host's {name}()"))
    for match in GLOBAL_CALL.finditer(code):
        name = match.group(1)
        if name in HOST_FUNCTIONS or name in HOST_FUNCTIONS_BY_ARITY:
            continue  # told above
        found.append((match.start(), f"calls ::{name}() of the host"))
    for match in HOST_TYPES.finditer(code):
        found.append((match.start(), f"uses the host's {match.group(0).rstrip(': ')}"))
    return found


def check_file(src, relative):
    faults = []
    layer = layer_of(relative)
    path = os.path.join(src, relative)
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    if layer not in LAYERS:
        return [f"{relative}:1: is in no layer (a new folder of src/ needs its place in the layers)"]
    code, bare = strip_comments(text)
    for match in INCLUDE.finditer(code):
        bracket, name = match.group(1), match.group(2).strip()
        line = line_at(code, match.start())
        target = None
        if bracket == '"':
            beside = os.path.normpath(os.path.join(os.path.dirname(relative), name))
            target = beside if os.path.isfile(os.path.join(src, beside)) else os.path.normpath(name)
        elif layer_of(name) in LAYERS:
            target = os.path.normpath(name)
        if target is not None:
            if target.startswith("..") or os.path.isabs(target) or layer_of(target) not in LAYERS:
                faults.append(f"{relative}:{line}: includes {name}, outside the layers of src/")
            elif not may_include(layer, target):
                pieces = sorted(a for a in LAYERS[layer] if layer_of(a) == layer_of(target))
                only = f" (of it only {', '.join(pieces)})" if pieces else ""
                faults.append(f"{relative}:{line}: includes {name}: {layer}/ may not use {layer_of(target)}/{only}")
            continue
        if layer != HOST_LAYER and (name in HOST_HEADERS or name.startswith(HOST_HEADER_FOLDERS)):
            faults.append(f"{relative}:{line}: includes <{name}>, a host header outside platform/")
    if layer != HOST_LAYER:
        bare = INCLUDE.sub(lambda m: " " * len(m.group(0)), bare)
        for offset, what in host_calls(bare):
            fault = f"{relative}:{line_at(bare, offset)}: {what} outside platform/"
            if fault not in faults:
                faults.append(fault)
    return faults


def main(argv):
    if len(argv) != 2:
        print("usage: check_layers.py ROOT (a source tree or its src/)", file=sys.stderr)
        return 2
    root = argv[1]
    src = os.path.join(root, "src") if os.path.isdir(os.path.join(root, "src")) else root
    if not os.path.isdir(src):
        print(f"check_layers.py: {root} is not a source tree", file=sys.stderr)
        return 2
    faults = []
    for folder, _, files in sorted(os.walk(src)):
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                relative = os.path.relpath(os.path.join(folder, name), src).replace(os.sep, "/")
                faults.extend(sorted(check_file(src, relative), key=lambda f: int(f.split(":")[1])))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
