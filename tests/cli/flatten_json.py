#!/usr/bin/env python3
"""Reads a JSON file strictly (with --lines: one JSON document per line) and
prints each value as PATH=VALUE, one per line: strings as they are, numbers,
true, false, null; PATH# is the length of an array. Exits 1 on anything that
is not JSON (NaN, duplicate keys, bytes that are not UTF-8 included)."""
import json
import sys


def refuse_constant(name):
    raise ValueError("not JSON: " + name)


def unique_keys(pairs):
    keys = [key for key, _ in pairs]
    if len(keys) != len(set(keys)):
        raise ValueError("duplicate keys in " + repr(keys))
    return dict(pairs)


def walk(path, value, out):
    if isinstance(value, dict):
        for key, item in value.items():
            walk(f"{path}.{key}" if path else key, item, out)
    elif isinstance(value, list):
        out.append(f"{path}#={len(value)}")
        for index, item in enumerate(value):
            walk(f"{path}.{index}" if path else str(index), item, out)
    elif isinstance(value, str):
        out.append(f"{path}={value}")
    else:
        out.append(f"{path}={json.dumps(value)}")


def main():
    lines = sys.argv[1] == "--lines"
    with open(sys.argv[-1], encoding="utf-8", errors="strict") as file:
        text = file.read()
    documents = text.splitlines() if lines else [text]
    out = []
    for index, document in enumerate(documents):
        value = json.loads(document, parse_constant=refuse_constant, object_pairs_hook=unique_keys)
        walk(str(index) if lines else "", value, out)
    sys.stdout.write("".join(line + "\n" for line in out))


if __name__ == "__main__":
    try:
        main()
    except (ValueError, UnicodeDecodeError) as error:
        sys.stderr.write(f"flatten_json: {error}\n")
        sys.exit(1)
