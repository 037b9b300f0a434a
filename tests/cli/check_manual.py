#!/usr/bin/env python3
"""Checks the generated manual pages: groff formats them without a warning,
man and lexgrog read them, they have the usual sections, and they name every
option the parsers compare arguments with and every exit status the command
line returns. Usage: check_manual.py DOCS_DIR SOURCE_DIR TARNWICK_CLI"""
import os
import re
import subprocess
import sys

docs, source, cli = sys.argv[1:4]
app = sys.argv[4] if len(sys.argv) > 4 else ""
failures = []


def fail(text):
    failures.append(text)


def run(command, **extra):
    env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8")
    return subprocess.run(command, capture_output=True, text=True, env=env, **extra)


def read(path):
    with open(path, encoding="utf-8") as file:
        return file.read()


def section(text, title):
    """The text of a section of man's output, up to the next heading."""
    match = re.search(r"^" + re.escape(title) + r"\n(.*?)(?=^\S|\Z)", text, re.M | re.S)
    return match.group(1) if match else ""


def compared_options(paths):
    """The option names the code compares arguments with."""
    found = set()
    for path in paths:
        code = read(os.path.join(source, path))
        found.update(re.findall(r'(?:==|strcmp\([^,]+,|Has\(options,)\s*"(-[-a-z]+)"', code))
    found.discard("--")
    return found


pages = {
    "tarnwick-cli": (["cli/CliCommands.cpp", "cli/EditArguments.cpp"],
                     ["NAME", "SYNOPSIS", "DESCRIPTION", "COMMANDS", "OPTIONS", "JSON OUTPUT", "EXIT STATUS",
                      "FILES", "EXAMPLES", "SEE ALSO"]),
    "tarnwick": (["app/main.cpp"],
                 ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "FILES", "EXAMPLES", "SEE ALSO"]),
}
for program, (sources, titles) in pages.items():
    page = os.path.join(docs, program + ".1")
    groff = run(["groff", "-man", "-Tutf8", "-ww", "-z", page])
    if groff.returncode != 0 or groff.stderr:
        fail(f"groff on {page}: {groff.stderr}")
    # As lintian reads a page.
    strict = run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", page])
    if strict.returncode != 0 or strict.stderr:
        fail(f"man --warnings on {page}: {strict.stderr}")
    man = run(["man", "-l", page])
    if man.returncode != 0 or man.stderr:
        fail(f"man -l {page}: {man.stderr}")
    # Words man broke at a line's end are whole again.
    text = re.sub("\u2010\n *", "", man.stdout).replace("\u2212", "-").replace("\u2010", "-")
    lexgrog = run(["lexgrog", page])
    if lexgrog.returncode != 0 or f'"{program} - ' not in lexgrog.stdout:
        fail(f"lexgrog {page}: {lexgrog.stdout}{lexgrog.stderr}")
    for title in titles:
        if not re.search(r"^" + re.escape(title) + r"$", text, re.M):
            fail(f"{page}: no section {title}")
    for option in sorted(compared_options(sources)):
        if not re.search(r"(?<![\w-])" + re.escape(option) + r"(?![\w-])", section(text, "OPTIONS") +
                         section(text, "COMMANDS")):
            fail(f"{page}: the option {option} that {', '.join(sources)} takes is not described")
    if program == "tarnwick-cli":
        statuses = set(re.findall(r"return (\d+);", read(os.path.join(source, "cli/CliCommands.cpp"))))
        listed = set(re.findall(r"^ {7}(\d+)\s", section(text, "EXIT STATUS"), re.M))
        if statuses != listed:
            fail(f"{page}: the code returns {sorted(statuses)}, the manual lists {sorted(listed)}")
        # Every field the JSON output writes is documented.
        json_section = section(text, "JSON OUTPUT")
        for field in sorted(set(re.findall(r'\.Add\("(\w+)"', read(os.path.join(source, "cli/JsonReports.cpp"))))):
            if not re.search(r"(?<![\w-])" + field + r"(?![\w-])", json_section):
                fail(f"{page}: the JSON field {field} is not described under JSON OUTPUT")
        # Each command's --help options are the manual's.
        for command in re.findall(r"^   (\w+)$", section(text, "COMMANDS"), re.M):
            help_text = run([cli, "help", command])
            if help_text.returncode != 0:
                fail(f"tarnwick-cli help {command}: {help_text.stderr}")
            for option in re.findall(r"^  (-[-a-z]+)", help_text.stdout, re.M):
                if option not in text:
                    fail(f"{page}: {option} of 'help {command}' is not in the manual")

if app and os.path.exists(app):
    env = {key: value for key, value in os.environ.items() if key not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.pop("QT_QPA_PLATFORM", None)
    usage = subprocess.run([app, "--help"], capture_output=True, text=True, env=env, timeout=30)
    page = run(["man", "-l", os.path.join(docs, "tarnwick.1")]).stdout
    options = re.findall(r"^  (-[-a-z]+)", usage.stdout, re.M)
    if usage.returncode != 0 or not usage.stdout.startswith("Usage: tarnwick [FILE...]") or not options:
        fail(f"tarnwick --help: {usage.returncode} {usage.stdout}{usage.stderr}")
    for option in options:
        if option not in page:
            fail(f"tarnwick.1: {option} of tarnwick --help is not in the manual")

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
