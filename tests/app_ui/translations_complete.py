#!/usr/bin/env python3
"""Usage: translations_complete.py LUPDATE SOURCE_DIR TS_FILE...

Brings a copy of each .ts file up to date with the sources, as `update_translations`
does, and fails naming every text that is new, unfinished or without a translation."""
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

# The folders whose windows' texts are translated (see app/QtApp.cmake).
FOLDERS = ["app", "catalogue", "media", "editing", "ui"]


def messages(ts_file):
    for context in ET.parse(ts_file).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            yield name, message


def main():
    lupdate, source, ts_files = sys.argv[1], sys.argv[2], sys.argv[3:]
    problems = []
    for ts_file in ts_files:
        with tempfile.TemporaryDirectory() as work:
            copy = os.path.join(work, os.path.basename(ts_file))
            shutil.copyfile(ts_file, copy)
            run = subprocess.run([lupdate, "-I", source, *[os.path.join(source, f) for f in FOLDERS],
                                  "-ts", copy, "-no-obsolete", "-locations", "none"],
                                 capture_output=True, text=True, check=False)
            if run.returncode != 0:
                print(run.stdout + run.stderr)
                problems.append(f"{ts_file}: lupdate failed")
                continue
            known = {(name, m.findtext("source")) for name, m in messages(ts_file)}
            for name, message in messages(copy):
                text = message.findtext("source")
                translation = message.find("translation")
                if (name, text) not in known:
                    why = "new"
                elif translation is None or not (translation.text or "").strip():
                    why = "untranslated"
                elif translation.get("type") in ("unfinished", "vanished", "obsolete"):
                    why = translation.get("type")
                else:
                    continue
                problems.append(f"{os.path.basename(ts_file)}: {why} in {name}: {text!r}")
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} text(s) need a translation: build `update_translations`, then translate them.")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
