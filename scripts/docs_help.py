#!/usr/bin/env python3
"""Keeps each program's page in docs/ in step with its --help.

Each page holds its program's --help between the marks
<!-- help:PROGRAM --> and <!-- /help -->. Without --check the script writes the
current --help text there; with --check it only compares and names every page
that differs (exit status 1), so that a test notices a page left behind.

    scripts/docs_help.py BUILD_DIR [--check]
"""
import pathlib
import re
import subprocess
import sys

PROGRAMS = {
    "rulesearch": "optimizer/rulesearch",
    "ruleopt": "optimizer/ruleopt",
    "rulesim": "simulator/rulesim",
    "ruleeval": "tools/ruleeval/ruleeval",
    "rulecheck": "tools/rulecheck/rulecheck",
    "rulepick": "tools/rulepick/rulepick",
    "rulereport": "tools/rulereport/rulereport",
    "rulerobust": "tools/rulerobust/rulerobust",
}
DOCS = pathlib.Path(__file__).resolve().parent.parent / "docs"


def help_block(build, program):
    text = subprocess.run([str(build / PROGRAMS[program]), "--help"], check=True,
                          capture_output=True, text=True).stdout
    # --help names this machine's hardware threads ("here 8"); the page does not.
    text = re.sub(r"\bhere \d+\b", "here N", text)
    return "<!-- help:%s -->\n```\n%s```\n<!-- /help -->" % (program, text)


def main(argv):
    if len(argv) not in (2, 3) or (len(argv) == 3 and argv[2] != "--check"):
        print("usage: docs_help.py BUILD_DIR [--check]", file=sys.stderr)
        return 2
    build, check = pathlib.Path(argv[1]), len(argv) == 3
    stale = []
    for program in PROGRAMS:
        page = DOCS / (program + ".md")
        text = page.read_text()
        mark = re.compile(r"<!-- help:%s -->.*?<!-- /help -->" % program, re.S)
        if not mark.search(text):
            print("%s: no <!-- help:%s --> mark" % (page, program), file=sys.stderr)
            return 1
        updated = mark.sub(lambda _: help_block(build, program), text)
        if updated != text:
            stale.append(page)
            if not check:
                page.write_text(updated)
    for page in stale:
        print("%s: %s" % (page, "differs from --help (run scripts/docs_help.py BUILD_DIR)"
                          if check else "updated"), file=sys.stderr if check else sys.stdout)
    return 1 if check and stale else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
