#!/usr/bin/env python3
"""Checks the HTML pages of varnel on the test fixture and on a generated
tree of 5,000 functions, in default and precise mode: each page parses
without a single error in html5lib's strict parser, every link to '#id'
has its target and every other link is a relative one to a file that is
there, ids are unique, nothing is fetched from outside, every function
has its box, texts from the input arrive escaped, and the full page of the
big tree (analysed as a user would, by a path relative to the working
folder) stays under 2 MB.

    check_pages.py --varnel PATH/TO/varnel"""

import argparse
import os
import re
import subprocess
import sys
import tempfile
import urllib.parse

import html5lib

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURE = os.path.join(os.path.dirname(HERE), "data", "fixture.c")
LIMIT = 2 * 1000 * 1000
XHTML = "{http://www.w3.org/1999/xhtml}"
ODD_NAME = "we<ird & \"odd\" 'name'.c"

failures = []


def fail(page, message):
    failures.append("%s: %s" % (page, message))


def render(varnel, paths, out, *options, cwd=None):
    result = subprocess.run([varnel, "analyze", *paths, "-o", out, *options], cwd=cwd,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if result.returncode not in (0, 1) or not os.path.exists(out):
        fail(out, "varnel exited %d: %s" % (result.returncode, result.stderr.strip()))
        return None
    with open(out, "rb") as page:
        return page.read()


def check(name, data, functions, full, folder, size_limit=None):
    parser = html5lib.HTMLParser(strict=True)
    try:
        document = parser.parse(data)
    except Exception as error:  # html5lib raises ParseError on the first error
        fail(name, "does not parse: %s" % error)
        return
    ids = [element.get("id") for element in document.iter() if element.get("id") is not None]
    if len(ids) != len(set(ids)):
        fail(name, "repeated ids: %s" % sorted({i for i in ids if ids.count(i) > 1})[:5])
    known = set(ids)
    for element in document.iter():
        tag = element.tag.replace(XHTML, "")
        for attribute in ("src", "href", "xlink:href", "action", "data"):
            value = element.get(attribute)
            if value is None:
                continue
            if not value.startswith("#"):
                target = urllib.parse.urlsplit(value)
                if (tag != "a" or attribute != "href" or target.scheme or target.netloc or value.startswith("/")
                        or not os.path.isfile(os.path.join(folder, urllib.parse.unquote(target.path)))):
                    fail(name, "<%s %s=%r> leads outside the page" % (tag, attribute, value))
            elif urllib.parse.unquote(value[1:]) not in known:
                fail(name, "link %r has no target" % value)
        if tag == "link" or (tag == "script" and element.get("src")):
            fail(name, "<%s> loads a resource" % tag)
    text = data.decode("utf-8")
    for pattern in (r"url\(", r"@import", r"https?://"):
        if re.search(pattern, text):
            fail(name, "refers to an outside resource (%s)" % pattern)
    boxes = [e for e in document.iter(XHTML + "div") if "function" in (e.get("class") or "").split()]
    if len(boxes) != functions:
        fail(name, "%d function boxes for %d functions" % (len(boxes), functions))
    if full and any(box.get("id") is None for box in boxes):
        fail(name, "a function box without an id")
    headers = ["".join(e.itertext()) for e in document.iter(XHTML + "div") if e.get("class") == "file-header"]
    if functions > 7 and not any(ODD_NAME in header for header in headers):
        fail(name, "the odd file name does not come back as written")
    if size_limit is not None and len(data) >= size_limit:
        fail(name, "%d bytes, the limit is %d" % (len(data), size_limit))
    print("%-28s %9d bytes, %5d boxes, %5d ids" % (name, len(data), len(boxes), len(ids)))


def main():
    arguments = argparse.ArgumentParser()
    arguments.add_argument("--varnel", required=True)
    varnel = os.path.abspath(arguments.parse_args().varnel)
    sys.path.insert(0, HERE)
    import generate

    with tempfile.TemporaryDirectory() as work:
        tree = os.path.join(work, "tree")
        generate.write_tree(tree, 100, 50)
        for mode in ((), ("--precise",)):
            label = "precise" if mode else "default"
            for page_format in ("html", "html-full"):
                full = page_format == "html-full"
                name = "fixture %s %s" % (page_format, label)
                data = render(varnel, [FIXTURE], os.path.join(work, "f.html"), "-f", page_format, *mode)
                if data is not None:
                    check(name, data, 7, full, work)
                name = "5000 functions %s %s" % (page_format, label)
                data = render(varnel, ["tree", "-r"], os.path.join(work, "t.html"), "-f", page_format, *mode, cwd=work)
                if data is not None:
                    check(name, data, 5000, full, work, LIMIT if full else None)
    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
