#!/usr/bin/env python3
"""Runs the examples of the README (its ```sh blocks) and of the manual page
(its .EX/.EE blocks) as written, in order, on a scratch copy: a folder of its
own with the build as build/, tavro on the PATH, a home of its own, no
configuration of the machine and no printer. A block marked
<!-- example not run: why --> in the README, or .\\" example not run: why in
the manual, is left out and counted. Fails on the first block that fails,
printing it and its output.

usage: readme_examples.py SOURCE_DIR BUILD_DIR
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile


def readme_blocks(text):
    """(name, script) of every ```sh block, with None for a skipped one."""
    blocks = []
    lines = text.split("\n")
    i = 0
    skip = None
    while i < len(lines):
        line = lines[i]
        m = re.match(r"<!-- example not run: (.*) -->", line)
        if m:
            skip = m.group(1)
        elif line.startswith("```sh"):
            start = i + 1
            i = start
            while not lines[i].startswith("```"):
                i += 1
            name = "README.md line %d" % start
            blocks.append((name, None if skip else "\n".join(lines[start:i]), skip))
            skip = None
        elif line.strip():
            skip = skip if line.startswith("<!--") else None
        i += 1
    return blocks


def roff_text(line):
    """A line of an .EX block as the reader sees it."""
    for roff, text in (("\\-", "-"), ("\\e", "\\"), ("\\(ti", "~"), ("\\(aq", "'"),
                       ("\\(dq", '"'), ("\\&", "")):
        line = line.replace(roff, text)
    return line


def manual_blocks(text):
    blocks = []
    lines = text.split("\n")
    skip = None
    for i, line in enumerate(lines):
        m = re.match(r'\.\\" example not run: (.*)', line)
        if m:
            skip = m.group(1)
        elif line == ".EX":
            end = lines.index(".EE", i)
            name = "app/tavro.1 line %d" % (i + 2)
            script = "\n".join(roff_text(l) for l in lines[i + 1:end])
            blocks.append((name, None if skip else script, skip))
            skip = None
    return blocks


def main():
    source, build = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    scratch = tempfile.mkdtemp(prefix="tavro-examples-")
    try:
        ran = skipped = 0
        sources = (("README", readme_blocks(open(os.path.join(source, "README.md")).read())),
                   ("manual", manual_blocks(open(os.path.join(source, "app/tavro.1")).read())))
        for label, blocks in sources:
            # The README's blocks follow one another in one folder, the
            # manual's in another, each with a home of its own.
            work = os.path.join(scratch, label, "work")
            home = os.path.join(scratch, label, "home")
            os.makedirs(work)
            os.makedirs(home)
            os.symlink(build, os.path.join(work, "build"))
            env = {k: v for k, v in os.environ.items() if not k.startswith("TAVRO_")}
            env.update({
                "HOME": home,
                "PATH": os.path.join(build, "bin") + os.pathsep + env.get("PATH", ""),
                "TAVRO_SYSTEM_CONFIG": os.path.join(scratch, "no-system-config"),
                "CUPS_SERVER": os.path.join(scratch, "no-cups-server"),
                "LC_ALL": "C",
            })
            env.pop("XDG_CONFIG_HOME", None)
            env.pop("LANGUAGE", None)
            for name, script, why in blocks:
                if script is None:
                    print("skipped %s: %s" % (name, why))
                    skipped += 1
                    continue
                run = subprocess.run(["bash", "-e", "-o", "pipefail", "-c", script], cwd=work,
                                     env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                     timeout=600)
                if run.returncode != 0:
                    print("FAILED %s (exit %d):\n%s\n--- output:\n%s" %
                          (name, run.returncode, script, run.stdout.decode(errors="replace")))
                    print("%d passed, 1 failed" % ran)
                    return 1
                print("ran %s" % name)
                ran += 1
        if ran == 0:
            print("no example ran")
            return 1
        print("%d passed, 0 failed, %d skipped" % (ran, skipped))
        return 0
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
