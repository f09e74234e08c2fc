#!/usr/bin/env python3
"""Reads a run report back as a CI server would and prints what it found as
JSON: a JUnit XML report (.xml) through junitparser, any other through json."""
import json
import re
import sys

# Files a test case names in its output, as CI servers' JUnit attachment readers find them.
ATTACHMENT = re.compile(r"\[\[ATTACHMENT\|(.+?)\]\]")


def junit(path):
    from junitparser import JUnitXml

    xml = JUnitXml.fromfile(path)
    suites = list(xml) if hasattr(xml, "__iter__") and xml._tag == "testsuites" else [xml]
    cases = []
    for suite in suites:
        for case in suite:
            cases.append({
                "name": case.name,
                "time": case.time,
                "file": case._elem.get("file"),
                "results": [{"kind": type(r).__name__, "message": r.message, "type": r.type, "text": r.text}
                            for r in case.result],
                "system_out": case.system_out,
                "attachments": ATTACHMENT.findall(case.system_out or ""),
            })
    return {"suites": len(suites), "failures": xml.failures, "errors": xml.errors, "cases": cases}


def main():
    path = sys.argv[1]
    if path.endswith(".xml"):
        found = junit(path)
    else:
        with open(path, encoding="utf-8") as f:
            found = json.load(f)
    print(json.dumps(found))


if __name__ == "__main__":
    main()
