"""Parses an exported song list with Python's HTML parser and prints what a browser would see.

Usage: parse_song_list.py FILE
Prints JSON: {"title": ..., "rows": [[cell text, ...], ...], "links": [href, ...]}.
Exits 1 with a message when the tags do not nest properly (an end tag that closes something
other than the innermost open element, or elements left open at the end).
"""
import json
import sys
from html.parser import HTMLParser

VOID = {"br"}


class SongListParser(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.stack = []
        self.errors = []
        self.title = ""
        self.rows = []
        self.cell = None
        self.links = []

    def handle_starttag(self, tag, attrs):
        if tag in VOID:
            return
        self.stack.append(tag)
        if tag == "tr":
            self.rows.append([])
        elif tag == "td":
            self.cell = ""
        elif tag == "a":
            self.links.append(dict(attrs).get("href"))

    def handle_endtag(self, tag):
        if tag in VOID:
            return
        if not self.stack or self.stack[-1] != tag:
            self.errors.append("unexpected </%s> with open %s at %s" % (tag, self.stack, self.getpos()))
            return
        self.stack.pop()
        if tag == "td":
            self.rows[-1].append(self.cell)
            self.cell = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data
        elif self.stack and self.stack[-1] == "title":
            self.title += data


def main():
    raw = open(sys.argv[1], "rb").read()
    if raw.startswith(b"\xef\xbb\xbf"):
        text = raw[3:].decode("utf-8")
    else:
        text = raw.decode("cp932")
    parser = SongListParser()
    parser.feed(text)
    parser.close()
    if parser.stack:
        parser.errors.append("left open: %s" % parser.stack)
    if parser.errors:
        print("\n".join(parser.errors), file=sys.stderr)
        return 1
    json.dump({"title": parser.title, "rows": parser.rows, "links": parser.links}, sys.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main())
