#!/usr/bin/python3
"""Runs the compiler's front end alone (-fsyntax-only) over every source of a
build tree's compile_commands.json, JOBS at a time, and prints what each
source that fails says. Only the tests' precompiled headers are made. A source whose command and headers have not changed
since it last passed is skipped (a stamp with its dependencies beside the
build tree's objects). Exit status 1 when any source fails.

Usage: front_end_check.py BUILD_DIR JOBS
"""
import concurrent.futures
import hashlib
import json
import os
import shlex
import subprocess
import sys


def parse_depfile(path):
    """The files a make-style dependency file names (the target left out)."""
    with open(path, encoding="utf-8", errors="surrogateescape") as f:
        text = f.read().replace("\\\n", " ")
    _, _, deps = text.partition(": ")
    names, current, escaped = [], [], False
    for ch in deps:
        if escaped:
            current.append(ch)
            escaped = False
        elif ch == "\\":
            escaped = True
        elif ch.isspace():
            if current:
                names.append("".join(current))
                current = []
        else:
            current.append(ch)
    if current:
        names.append("".join(current))
    return names


def up_to_date(stamp, depfile, command):
    try:
        with open(stamp, encoding="utf-8") as f:
            if f.read() != command:
                return False
        stamp_time = os.stat(stamp).st_mtime_ns
        return all(os.stat(name).st_mtime_ns <= stamp_time for name in parse_depfile(depfile))
    except OSError:
        return False


def is_pch(entry):
    return entry["file"].endswith("cmake_pch.hxx.cxx")


def is_unity(entry):
    return os.sep + "Unity" + os.sep + "unity_" in entry["file"]


def check(entry, stamps):
    directory = entry["directory"]
    args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    if is_pch(entry):
        # The precompiled header the tests' commands name is made for real.
        kept, extra = list(args), []
    else:
        # Drop the object output and the compile-only switch: nothing is
        # generated.
        kept, skip, extra = [], False, ["-fsyntax-only"]
        for arg in args:
            if skip:
                skip = False
            elif arg == "-o":
                skip = True
            elif arg != "-c":
                kept.append(arg)
    command = shlex.join(kept)
    key = hashlib.sha1(entry["file"].encode()).hexdigest()[:16]
    stamp = os.path.join(stamps, key + ".ok")
    depfile = os.path.join(stamps, key + ".d")
    if up_to_date(stamp, depfile, command):
        return entry["file"], True, ""
    if os.path.exists(stamp):
        os.remove(stamp)
    result = subprocess.run(kept + extra + ["-MD", "-MF", depfile], cwd=directory,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace")
    if result.returncode == 0:
        with open(stamp, "w", encoding="utf-8") as f:
            f.write(command)
    return entry["file"], result.returncode == 0, result.stdout


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    build, jobs = sys.argv[1], int(sys.argv[2])
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    # Sources the build generates (the moc's) are left out, but for the
    # unity units that gather the tests of a folder; the precompiled headers
    # go first, as the tests' commands read them.
    inside = os.path.realpath(build) + os.sep
    entries = [e for e in entries
               if is_pch(e) or is_unity(e) or not os.path.realpath(e["file"]).startswith(inside)]
    stamps = os.path.abspath(os.path.join(build, "front_end_check"))
    os.makedirs(stamps, exist_ok=True)
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for batch in ([e for e in entries if is_pch(e)], [e for e in entries if not is_pch(e)]):
            for name, ok, output in pool.map(lambda e: check(e, stamps), batch):
                if output:
                    sys.stdout.write(output)
                if not ok:
                    failed += 1
                    print(f"FAILED: {name}", flush=True)
            if failed:
                break
    print(f"front end: {len(entries)} sources, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
