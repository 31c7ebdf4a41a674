#!/usr/bin/env python3
"""The message check: every text a program shows stands in the README and in its manual page,
character for character, and nothing stands there that the program does not show.

    python3 scripts/check_messages.py ROOT            # exit 0 when all agree, 1 with a report
    python3 scripts/check_messages.py ROOT --list gridlog [--page]
                                                      # the listing lines of the program's
                                                      # messages, for the README (or the page)

The source: each program's messages are its `Message` declarations (src/util/message.h), the
one form `constexpr Message name{"..." "..."};` in the program's folders and in the files of
format/, platform/ and util/ that they include (a header with its code: name.cpp,
name_posix.cpp). Outside such a declaration no string literal there may hold a blank
and a letter: a text of words is a message, and a message is declared.

The listed form of a message: each conversion written as the reader sees it (%s as ..., a plain
number such as %d or %llu as N; a conversion with a width or a flag stays as C writes it, %3d),
then in C's notation inside double quotes (\\n a line break, \\\\ a backslash, \\" a quote).

A quote of a message in passing (the README's tables, the page's MESSAGES, in double quotes,
with '...' for what the program fills in or a part left out) must be made of pieces of the
program's messages: QUOTING names those sections.

The README lists a program's messages under the heading LISTING_HEADINGS names, one a line:
- `"<listed form>"`
and its manual page under the section PAGE_SECTION, one a line, in scdoc's markup (\\\\ for a
backslash, \\* and \\_ for * and _):
- "<listed form>"
"""

import argparse
import functools
import os
import re
import sys

PROGRAMS = {
    # The program's own folders under src/; the files of SHARED that they include join them.
    "gridlog": ["driver", "event", "cars", "results", "session"],
    "gridlog-rd": ["rd"],
    "gridlog-dosbox": ["dosbox"],
}
SHARED = ["format", "platform", "util"]
PAGES = {"gridlog": "man/gridlog.1.scd", "gridlog-rd": "man/gridlog-rd.1.scd",
         "gridlog-dosbox": "man/gridlog-dosbox.1.scd"}
LISTING_HEADINGS = {"gridlog": "### Every message of gridlog", "gridlog-rd": "### Every message of gridlog-rd",
                    "gridlog-dosbox": "### Every message of gridlog-dosbox"}
PAGE_SECTION = "# EVERY MESSAGE"
# The sections that quote a message in passing, in double quotes, where '...' stands for what
# the program fills in (or leaves a part out): each piece between two '...' must stand in one
# of the program's messages.
QUOTING = {
    "gridlog": [("README.md", "## For drivers"), ("README.md", "### Messages and exit status"),
                ("man/gridlog.1.scd", "# THE DIALOGUE"), ("man/gridlog.1.scd", "# WHEN A RUN IS CUT OFF"),
                ("man/gridlog.1.scd", "# MESSAGES")],
    "gridlog-rd": [],
    "gridlog-dosbox": [],
}
CHECKED = {"gridlog", "gridlog-rd", "gridlog-dosbox"}  # the programs whose messages are held against the lists
# Files whose texts are a document's, written to a file, not messages on the screen.
# the season's web page; the DOSBox launcher's configuration for DOSBox and DOSBox's commands
DOCUMENTS = {"src/rd/season_html.cpp", "src/dosbox/dosbox_commands.cpp"}
SOURCE_SUFFIXES = (".h", ".cpp")
MESSAGE_HEADER = "src/util/message.h"  # the type itself: no message in it


class Problem(Exception):
    pass


# ---------------------------------------------------------------------------------------------
# The source

class Token:
    __slots__ = ("kind", "text", "value", "line", "start", "end")

    def __init__(self, kind, text, value, line, start, end):
        self.kind, self.text, self.value, self.line, self.start, self.end = kind, text, value, line, start, end


SIMPLE_ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "0": "\0", "\\": "\\", "\"": "\"", "'": "'", "?": "?",
                  "a": "\a", "b": "\b", "f": "\f", "v": "\v"}


def decode_literal(body, where):
    """The characters of a plain C++ string literal's body (between its quotes)."""
    out = []
    i = 0
    while i < len(body):
        c = body[i]
        if c != "\\":
            out.append(c)
            i += 1
            continue
        nxt = body[i + 1]
        if nxt == "x":
            digits = re.match(r"[0-9a-fA-F]+", body[i + 2:])
            if not digits:
                raise Problem("%s: a \\x without hex digits" % where)
            out.append(chr(int(digits.group(0), 16)))
            i += 2 + len(digits.group(0))
        elif nxt in "01234567" and re.match(r"[0-7]{1,3}", body[i + 1:]).group(0) != "0":
            digits = re.match(r"[0-7]{1,3}", body[i + 1:]).group(0)
            out.append(chr(int(digits, 8)))
            i += 1 + len(digits)
        elif nxt in SIMPLE_ESCAPES:
            out.append(SIMPLE_ESCAPES[nxt])
            i += 2
        else:
            raise Problem("%s: an escape \\%s the check does not know" % (where, nxt))
    return "".join(out)


TOKEN = re.compile(r"""
    (?P<newline>\n)
  | (?P<blank>[ \t\r\f\v]+)
  | (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<preprocessor>\#[^\n]*(?:\\\n[^\n]*)*)
  | (?P<raw>(?:u8|u|U|L)?R"(?P<delimiter>[^()\\\s]{0,16})\(.*?\)(?P=delimiter)")
  | (?P<string>"(?:[^"\\\n]|\\.)*")
  | (?P<character>'(?:[^'\\\n]|\\.)*')
  | (?P<ident>[A-Za-z_][A-Za-z_0-9]*)
  | (?P<number>[0-9][0-9A-Za-z_.']*)
  | (?P<punct>.)
""", re.VERBOSE | re.DOTALL)
KEPT_PUNCTUATION = "{}()[]=;,+<>&*:"  # what the declarations' form is told by
KEPT_NAMES = {"Message", "class", "struct", "R", "u8", "u", "U", "L", "u8R", "uR", "UR", "LR"}
PREFIXES = ("R", "u8", "u", "U", "L", "u8R", "uR", "UR", "LR")


def tokens_of(text, path):
    """The file's tokens: identifiers, string literals and single punctuation; comments,
    character literals and preprocessor lines left out."""
    tokens = []
    line = 1
    for m in TOKEN.finditer(text):
        kind = m.lastgroup
        if kind in ("ident", "punct", "string", "raw"):
            if kind == "punct" and m.group(0) in "\"'":
                raise Problem("%s:%d: a literal without its end" % (path, line))
            if kind == "punct" and m.group(0) == "/" and text.startswith("/*", m.start()):
                raise Problem("%s:%d: a comment without its end" % (path, line))
            if kind == "string" and tokens and tokens[-1].end == m.start() and tokens[-1].text in PREFIXES:
                raise Problem("%s:%d: a prefixed string literal: write a plain one" % (path, line))
            if kind == "punct" and m.group(0) not in KEPT_PUNCTUATION:
                continue
            # Of the names only those the declarations' form is told by: Message, the name
            # after it, class and struct, a literal's prefix.
            if kind == "ident" and m.group(0) not in KEPT_NAMES and not (tokens and tokens[-1].text == "Message"):
                continue
            value = None
            if kind == "string":
                value = decode_literal(m.group(0)[1:-1], "%s:%d" % (path, line))
            elif kind == "raw":
                # Its characters as they stand; never a message (a declaration takes plain ones).
                value = m.group(0)[m.group(0).index("(") + 1:-len(m.group("delimiter")) - 2]
            tokens.append(Token(kind, m.group(0), value, line, m.start(), m.end()))
        if kind in ("newline", "comment", "preprocessor", "raw"):
            line += m.group(0).count("\n")
    return tokens


class Declared:
    """One `Message name{...}` declaration: where it is, its text and its literals' span."""

    def __init__(self, path, line, name, text, start, end):
        self.path, self.line, self.name, self.text, self.start, self.end = path, line, name, text, start, end

    def where(self):
        return "%s:%d (%s)" % (self.path, self.line, self.name)


def is_words(value):
    """A text with a blank and a letter, its conversions (%s, %d) left out: words, not a
    layout of values such as "%d %s"."""
    return " " in value and re.search(r"[A-Za-z]", CONVERSION.sub("", value)) is not None


def scan_file(path, text):
    """The file's message declarations, and the problems of its other texts."""
    tokens = tokens_of(text, path)
    declared, problems = [], []
    in_message = set()
    for k, token in enumerate(tokens):
        if token.kind != "ident" or token.text != "Message" or path == MESSAGE_HEADER:
            continue
        if k > 0 and tokens[k - 1].text in ("class", "struct"):
            continue
        j = k + 1
        name = None
        if j < len(tokens) and tokens[j].kind == "ident":
            name = tokens[j].text
            j += 1
        if j >= len(tokens) or tokens[j].text not in ("{", "("):
            continue
        opening = tokens[j].text
        pieces = []
        j += 1
        while j < len(tokens) and tokens[j].kind == "string":
            pieces.append(j)
            j += 1
        if name is not None and opening == "(" and not pieces:
            continue  # a function that gives a Message
        in_message.update(pieces)
        if name is None or opening != "{" or not pieces or j >= len(tokens) or tokens[j].text != "}":
            problems.append("%s:%d: a message not in the one form `constexpr Message name{\"...\"};`"
                            % (path, token.line))
            continue
        value = "".join(tokens[p].value for p in pieces)
        declared.append(Declared(path, token.line, name, value, tokens[pieces[0]].start, tokens[pieces[-1]].end))
    words_let_pass = path in DOCUMENTS
    for k, token in enumerate(tokens):
        if token.kind in ("string", "raw") and k not in in_message and is_words(token.value) and not words_let_pass:
            problems.append("%s:%d: a text of words outside a message declaration: %s"
                            % (path, token.line, token.text))
    return declared, problems


_scan_cache = {}


def scan_file_cached(path, text):
    key = (path, text)
    if key not in _scan_cache:
        _scan_cache[key] = scan_file(path, text)
    return _scan_cache[key]


@functools.lru_cache(maxsize=None)
def shared_includes(text):
    return tuple(re.findall(r'^\s*#\s*include\s+"((?:%s)/[^"]+)"' % "|".join(SHARED), text, re.MULTILINE))


def program_files(files, program):
    """The program's source files: its folders, and the files of the shared folders that they
    include, each header with its code (name.cpp, name_posix.cpp), followed on from there."""
    own = [p for p in files if p.startswith("src/") and p.split("/")[1] in PROGRAMS[program]
           and p.endswith(SOURCE_SUFFIXES)]
    chosen = set(own)
    queue = list(own)
    while queue:
        path = queue.pop()
        for included in shared_includes(files[path]):
            header = "src/" + included
            stem = header[:-2] if header.endswith(".h") else None
            for candidate in (header, stem and stem + ".cpp", stem and stem + "_posix.cpp"):
                if candidate and candidate in files and candidate not in chosen:
                    chosen.add(candidate)
                    queue.append(candidate)
    return sorted(chosen)


# ---------------------------------------------------------------------------------------------
# The listed form

CONVERSION = re.compile(r"%(?P<flags>[-+ #0]*)(?P<width>\*|\d+)?(?:\.\d+)?(?P<length>hh|h|ll|l|z|j|t)?"
                        r"(?P<kind>[sdiuxXc%])")


def reader_form(m):
    """A conversion as the reader sees it: %s as ..., a plain number as N, one with a width or
    a flag as C writes it, %% as %."""
    if m.group("kind") == "%":
        return "%"
    if m.group("flags") or m.group("width"):
        return m.group(0)
    return "..." if m.group("kind") == "s" else "N"


@functools.lru_cache(maxsize=None)
def listed_form(text):
    shown = CONVERSION.sub(reader_form, text)
    out = []
    for c in shown:
        if c == "\\":
            out.append("\\\\")
        elif c == "\"":
            out.append("\\\"")
        elif c == "\n":
            out.append("\\n")
        elif c == "\t":
            out.append("\\t")
        elif ord(c) < 0x20 or ord(c) == 0x7F:
            out.append("\\x%02x" % ord(c))
        else:
            out.append(c)
    return "".join(out)


def readme_entry(listed):
    fence = "``" if "`" in listed else "`"
    return "- %s\"%s\"%s" % (fence, listed, fence)


def page_entry(listed):
    return "- \"%s\"" % re.sub(r"([\\*_])", r"\\\1", listed)


# ---------------------------------------------------------------------------------------------
# The lists

class Listed:
    def __init__(self, path, line, listed, start, end):
        self.path, self.line, self.listed, self.start, self.end = path, line, listed, start, end


@functools.lru_cache(maxsize=None)
def section_lines(text, heading, path):
    """The lines of the section under `heading` (a whole line), up to the next heading of its
    level or above, with their line numbers and offsets."""
    level = len(heading) - len(heading.lstrip("#"))
    marked = "\n" + text
    found = marked.find("\n" + heading + "\n")
    if found < 0 or marked.find("\n" + heading + "\n", found + 1) >= 0:
        raise Problem("%s: %s the heading %r" % (path, "no" if found < 0 else "more than one", heading))
    # From the line after the heading: its offset in `text`, and its line number.
    offset = found + len(heading) + 1
    number = text.count("\n", 0, offset) + 1
    section = []
    while offset < len(text):
        end = text.find("\n", offset)
        end = len(text) if end < 0 else end
        line = text[offset:end]
        m = re.match(r"(#+) ", line)
        if m and len(m.group(1)) <= level:
            break
        section.append((number, offset, line))
        offset, number = end + 1, number + 1
    return tuple(section)


@functools.lru_cache(maxsize=None)
def readme_listing(text, program, path="README.md"):
    listed, problems = [], []
    for line_number, offset, line in section_lines(text, LISTING_HEADINGS[program], path):
        if not line.startswith("- "):
            continue
        m = re.fullmatch(r"- (`+)\"(.*)\"\1", line)
        if not m:
            problems.append("%s:%d: an entry not in the form - `\"...\"`: %s" % (path, line_number, line))
            continue
        start = offset + m.start(2)
        listed.append(Listed(path, line_number, m.group(2), start, start + len(m.group(2))))
    return listed, problems


@functools.lru_cache(maxsize=None)
def page_listing(text, path):
    listed, problems = [], []
    for line_number, offset, line in section_lines(text, PAGE_SECTION, path):
        if not line.startswith("- "):
            continue
        m = re.fullmatch(r"- \"(.*)\"", line)
        if not m:
            problems.append("%s:%d: an entry not in the form - \"...\": %s" % (path, line_number, line))
            continue
        unescaped = re.sub(r"\\(.)", r"\1", m.group(1))
        start = offset + m.start(1)
        listed.append(Listed(path, line_number, unescaped, start, start + len(m.group(1))))
    return listed, problems


# ---------------------------------------------------------------------------------------------
# The check

def read_tree(root):
    files = {}
    for directory, _, names in os.walk(os.path.join(root, "src")):
        for name in names:
            if name.endswith(SOURCE_SUFFIXES):
                path = os.path.join(directory, name)
                with open(path, encoding="utf-8") as f:
                    files[os.path.relpath(path, root).replace(os.sep, "/")] = f.read()
    for doc in ["README.md"] + sorted(PAGES.values()):
        with open(os.path.join(root, doc), encoding="utf-8") as f:
            files[doc] = f.read()
    return files


def messages_of(files, program):
    """The program's declared messages, and the problems of its source."""
    declared, problems = [], []
    for path in program_files(files, program):
        found, bad = scan_file_cached(path, files[path])
        declared += found
        problems += bad
    return declared, problems


def compare(program, declared, listed, where):
    problems = []
    source = {}
    for d in declared:
        form = listed_form(d.text)
        if form in source:
            problems.append("%s: the same text as %s: keep each text in one place"
                            % (d.where(), source[form].where()))
        else:
            source[form] = d
    seen = {}
    for entry in listed:
        if entry.listed in seen:
            problems.append("%s:%d: listed twice (also line %d)" % (entry.path, entry.line, seen[entry.listed]))
        seen.setdefault(entry.listed, entry.line)
    for form, d in sorted(source.items(), key=lambda item: (item[1].path, item[1].line)):
        if form not in seen:
            problems.append("%s: %s does not list this message of %s:\n      %s"
                            % (d.where(), where, program, readme_entry(form) if where == "README.md"
                               else page_entry(form)))
    for entry in listed:
        if entry.listed not in source:
            problems.append("%s:%d: %s shows no such message: \"%s\"" % (entry.path, entry.line, program, entry.listed))
    return problems


@functools.lru_cache(maxsize=None)
def shown_words(text):
    """A message as a quote in passing gives it: the listed form's placeholders, its line
    breaks and runs of blanks as one blank."""
    return " ".join(CONVERSION.sub(reader_form, text).split())


@functools.lru_cache(maxsize=None)
def quotes_in(text, heading, path):
    """The double-quoted texts of a section: each with its line, its words in pieces between
    its '...'."""
    lines = section_lines(text, heading, path)
    if not lines:
        return ()
    first = lines[0][0]
    body = "\n".join(line for _, _, line in lines)
    # Code blocks show a screen, not quotes; scdoc's escapes stand for their character.
    body = re.sub(r"```.*?```", lambda m: "\n" * m.group(0).count("\n"), body, flags=re.DOTALL)
    if path.endswith(".scd"):
        body = re.sub(r"\\(.)", r"\1", body)
    quotes = []
    for m in re.finditer(r'"([^"]+)"', body):
        pieces = tuple(w for w in (" ".join(p.split()) for p in m.group(1).split("...")) if w)
        quotes.append((first + body.count("\n", 0, m.start()), " ".join(m.group(1).split()), pieces))
    return tuple(quotes)


def quoted_in_passing(files, program, declared):
    texts = [shown_words(d.text) for d in declared]
    problems = []
    for path, heading in QUOTING[program]:
        for line, quote, pieces in quotes_in(files[path], heading, path):
            for words in pieces:
                if not any(words in text for text in texts):
                    problems.append("%s:%d: the quote \"%s\" is no message of %s (its piece \"%s\")"
                                    % (path, line, quote, program, words))
                    break
    return problems


def check(files, programs=None):
    problems = []
    for program in sorted(programs if programs is not None else CHECKED):
        try:
            declared, bad = messages_of(files, program)
            problems += bad
            readme, bad = readme_listing(files["README.md"], program)
            problems += bad
            page, bad = page_listing(files[PAGES[program]], PAGES[program])
            problems += bad
        except Problem as problem:
            problems.append(str(problem))
            continue
        problems += compare(program, declared, readme, "README.md")
        problems += compare(program, declared, page, PAGES[program])
        problems += quoted_in_passing(files, program, declared)
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("root")
    parser.add_argument("--list", choices=sorted(PROGRAMS), help="print the program's listing lines")
    parser.add_argument("--page", action="store_true", help="with --list: in the manual page's markup")
    options = parser.parse_args()
    try:
        files = read_tree(options.root)
        if options.list:
            declared, problems = messages_of(files, options.list)
            for d in declared:
                form = listed_form(d.text)
                print(page_entry(form) if options.page else readme_entry(form))
            return 0
        problems = check(files)
    except Problem as problem:
        problems = [str(problem)]
    if problems:
        print("The messages and their lists differ (%d):" % len(problems))
        for problem in problems:
            print("  " + problem)
        return 1
    print("Every message of %s is listed whole in the README and its manual page, and nothing else."
          % " and ".join(sorted(CHECKED)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
