#!/usr/bin/env python3
"""Lists the tests that ctest skipped, each with its reason, from the JUnit files that
`ctest --output-junit` wrote: the line a script printed ("skipped GROUP: why", "skipped: why"),
or the message of a GoogleTest GTEST_SKIP().

Usage: tools/skipped.py BUILD/Testing/junit.xml...   (each named by its build folder)
"""
import os
import sys
import xml.etree.ElementTree as ElementTree


def reason(output):
    lines = output.splitlines()
    for i, line in enumerate(lines):
        if line.endswith(": Skipped"):  # GoogleTest: the message follows, up to its [ SKIPPED ]
            message = []
            for after in lines[i + 1:]:
                if after.startswith("[  SKIPPED ]"):
                    break
                message.append(after.strip())
            return " ".join(m for m in message if m) or "(no reason given)"
        if line.startswith("skipped"):
            return line.partition(": ")[2] or line
    return "(no reason given)"


def main():
    skipped = []
    for path in sys.argv[1:]:
        build = os.path.basename(os.path.dirname(os.path.dirname(os.path.abspath(path))))
        for case in ElementTree.parse(path).getroot().iter("testcase"):
            if case.get("status") == "notrun":
                why = reason(case.findtext("system-out") or "")
                skipped.append(f"{case.get('name')} ({build}): {why}")
    print("\n".join(skipped) if skipped else "No test was skipped.")


if __name__ == "__main__":
    main()
