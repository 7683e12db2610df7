#!/usr/bin/env python3
"""check_storage.py ZVDUMP IN OUT [ZVCOPY_OPTIONS...]

A copy must be stored as its options asked: with --chunks or a codec every
variable that has dimensions is chunked, with the codec, level and shuffle
asked for; with no storage option an extent input's chunking and codecs are
kept.  Values alone cannot show this: a copy that ignored the options would
read back equal."""
import json
import subprocess
import sys


def storage(zvdump, path):
    out = subprocess.run([zvdump, "--storage", "--json", path], check=True,
                         capture_output=True, text=True).stdout
    return {name: var for name, var in json.loads(out)["variables"].items()}


def asked(options):
    want = {}
    for i, option in enumerate(options):
        value = options[i + 1] if i + 1 < len(options) else ""
        if option.startswith("--chunks"):
            want["chunked"] = True
        elif option == "--compress":
            codec, _, level = value.partition(":")
            if codec != "none":
                want["chunked"] = True
                want["codec"] = codec
                if level:
                    want["level"] = int(level)
            want.setdefault("shuffle", False)
        elif option == "--shuffle":
            want["shuffle"] = True
    return want


def main():
    zvdump, source, copy, options = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    want = asked(options)
    before, after = storage(zvdump, source), storage(zvdump, copy)
    problems = []
    for name, var in after.items():
        got = var["storage"]
        if not var["dimensions"]:
            continue  # scalars stay contiguous whatever was asked
        if not want:
            kept = before[name]["storage"]
            if kept.get("layout") == "chunked":
                for key in ("chunk_lengths", "codec", "level", "shuffle"):
                    if got.get(key) != kept.get(key):
                        problems.append(f"{name}: {key} {got.get(key)!r}, input had {kept.get(key)!r}")
            continue
        if want.get("chunked") and got.get("layout") != "chunked":
            problems.append(f"{name}: stored {got.get('layout', got.get('kind'))}, not chunked")
            continue
        for key in ("codec", "level", "shuffle"):
            if key in want and got.get(key) != want[key]:
                problems.append(f"{name}: {key} {got.get(key)!r}, asked {want[key]!r}")
    for problem in problems:
        print("FAIL:", problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
