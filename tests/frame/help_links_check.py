#!/usr/bin/env python3
"""Checks a folder of help pages: every HREF and SRC names a file that exists,
and every in-page link (#name) names an anchor of its page. Prints each broken
link and exits 1 when there is one."""
import html.parser
import os
import sys


class Links(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.links, self.anchors = [], set()

    def handle_starttag(self, tag, attrs):
        for name, value in attrs:
            if value is None:
                continue
            if name in ("href", "src"):
                self.links.append(value)
            if tag == "a" and name == "name":
                self.anchors.add(value)
            if tag == "map" and name == "name":
                self.anchors.add(value)


def main(folder):
    broken = []
    pages = [p for p in os.listdir(folder) if p.endswith(".htm")]
    for page in pages:
        parser = Links()
        with open(os.path.join(folder, page), encoding="cp1252") as f:
            parser.feed(f.read())
        for link in parser.links:
            target, _, fragment = link.partition("#")
            if target and not os.path.exists(os.path.join(folder, target)):
                broken.append(f"{page}: {link}")
            elif not target and fragment not in parser.anchors:
                broken.append(f"{page}: {link} (no such anchor)")
    for b in broken:
        print(b)
    print(f"{len(pages)} pages checked")
    return 1 if broken or not pages else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
