"""The message check catches drift: on a copy of the tree (src/, the README, the manual pages in
a temporary directory) that passes, a change of one character of any message, in the source,
in the README or in the manual page, fails it and names the place; so do a message that is not
listed, a listed text that no program shows, a text of words written outside a declaration, a
message not in the one form, one text declared twice, and a quote of a message in passing (a
table of the README, the page's MESSAGES) that the message no longer holds.

Run with --source naming the tree and --scratch a directory for the copy.
"""

import argparse
import os
import re
import shutil
import sys
import tempfile
import traceback

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import check_messages as checker  # noqa: E402

PROGRAM = "gridlog"  # the program the planted faults are planted in


def fail(message):
    raise AssertionError(message)


def copy_tree(source, into):
    shutil.copytree(os.path.join(source, "src"), os.path.join(into, "src"))
    shutil.copytree(os.path.join(source, "man"), os.path.join(into, "man"))
    shutil.copy(os.path.join(source, "README.md"), into)


def other_than(c):
    # Never a conversion letter or digit: a change must not turn %d into another number's form.
    return "#" if c != "#" else "@"


def c_literal(text):
    out = []
    for c in text:
        if c == "\\":
            out.append("\\\\")
        elif c == "\"":
            out.append("\\\"")
        elif c == "\n":
            out.append("\\n")
        elif ord(c) < 0x20:
            out.append("\\%03o" % ord(c))
        else:
            out.append(c)
    return "\"" + "".join(out) + "\""


def moving(length, k):
    return (7 * k + length // 2) % length


def positions(length, k):
    """The characters each message is changed at: its first, its last and one that moves on
    from message to message, so that every kind of place (a blank, a quote, a line break, a
    conversion) is met."""
    return sorted({0, length - 1, moving(length, k)})


def expect_failure(files, path, what, program=PROGRAM):
    problems = checker.check(files, {program})
    if not problems:
        fail("the check passed after %s" % what)
    if not any(path in problem for problem in problems):
        fail("after %s the check did not name %s:\n  %s" % (what, path, "\n  ".join(problems)))


def changed(files, path, start, end, replacement):
    mutated = dict(files)
    mutated[path] = files[path][:start] + replacement + files[path][end:]
    return mutated


def every_changed_character_fails(files, program):
    declared, problems = checker.messages_of(files, program)
    if problems or not declared:
        fail("the copy's messages of %s: %d declared, problems %s" % (program, len(declared), problems))
    readme, _ = checker.readme_listing(files["README.md"], program)
    page_path = checker.PAGES[program]
    page, _ = checker.page_listing(files[page_path], page_path)
    readme_at = {entry.listed: entry for entry in readme}
    page_at = {entry.listed: entry for entry in page}
    tried = 0
    for k, message in enumerate(declared):
        listed = checker.listed_form(message.text)
        # In the source one character a message (each check reads the changed file again): the
        # position moves on from message to message over the blanks, quotes, line breaks and
        # conversions of them all.
        for i in [moving(len(message.text), k)]:
            text = message.text[:i] + other_than(message.text[i]) + message.text[i + 1:]
            mutated = changed(files, message.path, message.start, message.end, c_literal(text))
            expect_failure(mutated, message.path, "changing %r at %d in %s" % (message.text, i, message.where()),
                           program)
            tried += 1
        for entries, path in ((readme_at, "README.md"), (page_at, page_path)):
            entry = entries[listed]
            raw = files[path][entry.start:entry.end]
            for i in positions(len(raw), k):
                mutated = changed(files, path, entry.start + i, entry.start + i + 1, other_than(raw[i]))
                expect_failure(mutated, path, "changing %r at %d in %s:%d" % (raw, i, path, entry.line), program)
                tried += 1
    return tried


def insert_after(files, path, marker, text):
    at = files[path].index(marker) + len(marker)
    return changed(files, path, at, at, text)


# Each case: what is planted, the file it goes into (after the marker), what it inserts, and
# the place the report must name.
PLANTED = [
    ("a message that no list holds", "src/driver/prompts.cpp", "namespace {\n",
     "constexpr Message planted{\"A text nobody listed\\n\"};\n", "src/driver/prompts.cpp"),
    ("a README entry that no program shows", "README.md", "### Every message of gridlog\n",
     "\n- `\"A text no program shows\"`\n", "README.md"),
    ("a manual page entry that no program shows", "man/gridlog.1.scd", "# EVERY MESSAGE\n",
     "\n- \"A text no program shows\"\n", "man/gridlog.1.scd"),
    ("a README entry out of its form", "README.md", "### Every message of gridlog\n",
     "\n- `\"An entry without its end`\n", "README.md"),
    ("a text of words outside a declaration", "src/event/backup.cpp", "namespace {\n",
     "const char* planted = \"words of a message\";\n", "src/event/backup.cpp"),
    ("a message without a name", "src/cars/restore.cpp", "namespace {\n",
     "auto planted = Message{\"A text without its name\"};\n", "src/cars/restore.cpp"),
    ("a message built of something else than literals", "src/cars/restore.cpp", "namespace {\n",
     "constexpr Message planted{text};\n", None),
    ("one text declared twice", "src/results/banner.cpp", "namespace {\n",
     "constexpr Message again{\"For every driver who ever saved his results under the right name\"};\n",
     "src/results/banner.cpp"),
    ("a raw literal", "src/results/banner.cpp", "namespace {\n",
     "constexpr Message raw{R\"(A raw text)\"};\n", "src/results/banner.cpp"),
]


# A quote of a message in passing (the README's tables, the page's MESSAGES) that no longer
# matches the message: what, the file, the text as it stands, the text changed.
REWORDED = [
    ("a word of a quote in the README's table", "README.md", 'then "See you !"', 'then "See you!"'),
    ("a quote in the README's account of the dialogue", "README.md",
     '"Should I create/save parameters for future use"', '"Should I create/save parameters for later use"'),
    ("a quote in the page's MESSAGES", "man/gridlog.1.scd", '"Another run of GRIDLOG is working in this directory."',
     '"Another run of GRIDLOG is working in this folder."'),
]


def reworded_quotes_fail(files):
    for what, path, old, new in REWORDED:
        if old not in files[path]:
            fail("%s: the text %r to change is not there" % (path, old))
        mutated = dict(files)
        mutated[path] = files[path].replace(old, new, 1)
        expect_failure(mutated, path, "changing %s" % what)


def planted_faults_fail(files):
    for what, path, marker, text, named in PLANTED:
        mutated = insert_after(files, path, marker, text)
        problems = checker.check(mutated, {PROGRAM})
        if named is None:
            # A declaration the check cannot read as the one form is still a message the lists
            # miss or a problem of its own: either way the check fails.
            if not problems:
                fail("the check passed after planting %s" % what)
            continue
        expect_failure(mutated, named, "planting %s" % what)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--scratch", required=True)
    options = parser.parse_args()
    os.makedirs(options.scratch, exist_ok=True)
    directory = tempfile.mkdtemp(prefix="messages-", dir=options.scratch)
    try:
        copy_tree(options.source, directory)
        files = checker.read_tree(directory)
        problems = checker.check(files)
        if problems:
            fail("the copy of the tree does not pass to begin with:\n  " + "\n  ".join(problems))
        tried = sum(every_changed_character_fails(files, program) for program in sorted(checker.CHECKED))
        planted_faults_fail(files)
        reworded_quotes_fail(files)
    except Exception:  # reported the same way as the end-to-end cases
        traceback.print_exc()
        print("kept for a look: " + directory)
        return 1
    shutil.rmtree(directory)
    print("passed: %d changed characters, %d planted faults and %d changed quotes each failed the check"
          % (tried, len(PLANTED), len(REWORDED)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
