#!/usr/bin/python3
"""Counts where orvane-pdf-pages ends a paragraph in the middle of a sentence, and checks that
the document's headings (its outline, as mutool lists it) are still paragraphs of their own.

A break in the middle of a sentence: a paragraph that ends without . : ! ? and
  - whose next paragraph begins with a lower-case letter ("lower"), or
  - which ends with a letter or a comma, holds at least eight words (not a heading, list
    entry or contents line) and whose next paragraph begins with a capital ("capital": most
    of these are sentences run on past a capital; judge them by eye with --show).
Of both kinds, those "in prose" are the breaks whose paragraph holds at least eight words, is
none of the outline's headings, and ends, as its next paragraph begins, with three plain words
(letters, then at most a comma or a stop): the sentences a listener hears cut, not headings,
code, formulas or tables beside text.
Also counted: breaks before a bracket or an opening quote ("bracket"): a paragraph that ends
with three plain words (no sentence's end) and whose next paragraph opens with ( [ or a quote
and a letter; breaks before a line that begins with a figure, a bracket or a brace after a
paragraph of eight words or more that ends with a word or a comma ("figure"); breaks after a
common abbreviation's point ("abbreviation"); and list marks inside a paragraph ("list marks"): a bullet after other text, as
when a list's entry runs on from its lead-in or from the entry before it.
Only paragraphs of one page are paired: a page's last paragraph is told from the next page's
first by the page's own flags, not by its paragraphs.
Run-togethers ("run together"): two words that pdftotext sets in blocks of their own (a blank
line between them: a heading and its text, a slide's entries, a list's or a reference list's
entries) and that follow each other inside one of the page's paragraphs. Words are paired with
pdftotext's page by page in order; a table read row by row, where pdftotext reads it column by
column, pairs few words and is not counted this way: rows run together ("rows together") are
paragraphs that hold words of two lines or more of pdftotext's layout (-layout, a table's row a
line) which each part the paragraph's words by a gap of three blanks or more.

usage: count_paragraph_breaks.py <orvane-pdf-pages> <file.pdf> [--show N] [--headings] [--from F]
(--from reads the tool's output for the file, saved in F, instead of running it)
Prints the paragraph words, the word records, each kind of break with its rate per 1,000
words, and the outline headings found as paragraphs of their own (--headings lists the
missing ones).
"""
import re
import subprocess
import sys
import unicodedata

ENDS = ".:!?"


def pages_paragraphs(tool, path, saved=None):
    if saved:
        with open(saved, "rb") as f:
            out = f.read()
    else:
        out = subprocess.run([tool, path, "72", "--no-engine"], stdout=subprocess.PIPE, check=False).stdout
    paragraphs, records = [], 0
    for line in out.decode("utf-8", "replace").splitlines():
        fields = line.split(" ")
        if fields[0] == "para":
            paragraphs.append((int(fields[1]), " ".join(fields[3:])))
        elif fields[0] == "word":
            records += 1
    return paragraphs, records


def outline(path):
    out = subprocess.run(["mutool", "show", path, "outline"], stdout=subprocess.PIPE, check=False).stdout
    heads = []
    for line in out.decode("utf-8", "replace").splitlines():
        m = re.search(r'"(.*)"\s+#page=(\d+)', line)
        if m:
            heads.append((int(m.group(2)), m.group(1)))
    return heads


def norm(text):
    return " ".join(unicodedata.normalize("NFC", text).replace("\u2019", "'").split()).lower()


def first_letter(text):
    for c in text:
        if c.isalpha():
            return c
        if not c.isspace() and c not in "\"'\u2018\u201c(":
            return None
    return None


PLAIN_WORD = re.compile(r"^[^\W\d_]+[-'’]?[^\W\d_]*[,.;:!?]?$")


def prose(para, nxt, headings):
    tail, head = para.split()[-3:], nxt.split()[:3]
    if len(para.split()) < 8 or any(norm(para).endswith(h) for h in headings):
        return False
    return len(tail) == 3 and len(head) == 3 and all(PLAIN_WORD.match(w) for w in tail + head)


def breaks(paragraphs):
    lower, capital = [], []
    for (page, para), (next_page, nxt) in zip(paragraphs, paragraphs[1:]):
        if next_page != page:
            continue
        tail = para.rstrip(")]'\u2019\u00bb\"")
        if not tail or tail[-1] in ENDS:
            continue
        head = nxt.lstrip()
        if head[:1].islower():
            lower.append((page, para, nxt))
        elif (head[:1].isupper() and (tail[-1].isalpha() or tail[-1] == ",") and len(para.split()) >= 8
              and first_letter(head) is not None):
            capital.append((page, para, nxt))
    return lower, capital


OPENING = "([\u201c\u2018\u00ab\"'"
PLAIN_END = re.compile(r"^[^\W\d_]+[-'’]?[^\W\d_]*[,;]?$")
LIST_MARK = re.compile(r"\S\s+[\u2022\u2023\u25e6\u2043\u2219\u25aa\u25cf]\s")


def bracket_breaks(paragraphs):
    found = []
    for (page, para), (next_page, nxt) in zip(paragraphs, paragraphs[1:]):
        tail = para.split()[-3:]
        if (next_page == page and len(nxt) > 1 and nxt[0] in OPENING and nxt[1].isalpha() and len(tail) == 3
                and all(PLAIN_END.match(w) for w in tail)):
            found.append((page, para, nxt))
    return found


FIGURE_OR_BRACKET = re.compile(r"^[0-9()\[\]{}]")
ABBREVIATION = re.compile(r"(?:^|\s)(?:dott|dr|prof|sig|pag|p|pp|n|nn|fig|cap|vol|cfr|es|ecc|etc|e\.g|i\.e|cf|vs|mr|mrs)\.$",
                          re.IGNORECASE)


def figure_breaks(paragraphs):
    """Breaks before a line that begins with a figure, a bracket or a brace, after a paragraph
    of at least eight words that ends with a word or a comma."""
    found = []
    for (page, para), (next_page, nxt) in zip(paragraphs, paragraphs[1:]):
        if (next_page == page and FIGURE_OR_BRACKET.match(nxt) and len(para.split()) >= 8
                and (para[-1:].isalpha() or para.endswith(","))):
            found.append((page, para, nxt))
    return found


def abbreviation_breaks(paragraphs):
    """Breaks after a common abbreviation's point."""
    return [(page, para, nxt) for (page, para), (next_page, nxt) in zip(paragraphs, paragraphs[1:])
            if next_page == page and ABBREVIATION.search(para)]


def peer_pages(path):
    """pdftotext's words of each page, each with whether it opens a block (follows a blank line)."""
    out = subprocess.run(["pdftotext", "-enc", "UTF-8", path, "-"], stdout=subprocess.PIPE, check=False).stdout
    pages = []
    for page in out.decode("utf-8", "replace").split("\f"):
        words, opens = [], True
        for line in page.splitlines():
            if not line.strip():
                opens = True
                continue
            for w in line.split():
                words.append((norm(w), opens))
                opens = False
        pages.append(words)
    return pages


def paired_pages(paragraphs, peer):
    """Page by page: the page's paragraphs, their words (normalised) with the paragraph each is
    in and whether it opens it, the peer's words of the page (tuples, the word first), and the
    peer's word each of ours is paired with, in order."""
    import difflib
    by_page = {}
    for page, para in paragraphs:
        by_page.setdefault(page, []).append(para)
    for page, words in enumerate(peer, start=1):
        ours, owner, starts = [], [], []
        for k, para in enumerate(by_page.get(page, [])):
            for j, w in enumerate(para.split()):
                ours.append(norm(w))
                owner.append(k)
                starts.append(j == 0)
        pairs = {}
        theirs = [w[0] for w in words]
        for block in difflib.SequenceMatcher(None, ours, theirs, autojunk=False).get_matching_blocks():
            for k in range(block.size):
                pairs[block.a + k] = block.b + k
        yield page, by_page.get(page, []), ours, owner, starts, words, pairs


def run_togethers(paragraphs, path):
    """Places inside a paragraph where pdftotext opens a block between the same two words."""
    found = []
    for page, _, ours, _, starts, words, pairs in paired_pages(paragraphs, peer_pages(path)):
        for k in range(1, len(ours)):
            if k in pairs and k - 1 in pairs and pairs[k] == pairs[k - 1] + 1 and words[pairs[k]][1] and not starts[k]:
                found.append((page, " ".join(ours[max(0, k - 8):k]), " ".join(ours[k:k + 6])))
    return found


def layout_pages(path):
    """pdftotext's layout words of each page: (word, line number, whether a gap of three blanks
    or more comes before it on its line)."""
    out = subprocess.run(["pdftotext", "-layout", "-enc", "UTF-8", path, "-"], stdout=subprocess.PIPE,
                         check=False).stdout
    pages = []
    for page in out.decode("utf-8", "replace").split("\f"):
        words = []
        for n, line in enumerate(page.splitlines()):
            for m in re.finditer(r"(\s*)(\S+)", line):
                words.append((norm(m.group(2)), n, m.start(2) > 0 and len(m.group(1)) >= 3 and m.start(1) > 0))
        pages.append(words)
    return pages


def rows_together(paragraphs, path):
    """Paragraphs that hold two layout lines or more, each with a wide gap between their words."""
    found = []
    for page, paras, _, owner, _, words, pairs in paired_pages(paragraphs, layout_pages(path)):
        lines = {}
        for k, j in sorted(pairs.items()):
            _, line, gap = words[j]
            # A gap counts inside the paragraph only after a word of the same paragraph.
            inside = gap and k - 1 in pairs and pairs[k - 1] == j - 1 and owner[k - 1] == owner[k]
            spans = lines.setdefault(owner[k], {})
            spans[line] = spans.get(line, False) or inside
        for k, spans in lines.items():
            if len(spans) >= 2 and sum(spans.values()) >= 2:
                found.append((page, paras[k][:60], ""))
    return found


def headings_found(paragraphs, heads):
    by_page = {}
    for page, para in paragraphs:
        by_page.setdefault(page, []).append(norm(para))
    found, missing = 0, []
    for page, title in heads:
        t = norm(title)
        if any(p.endswith(t) and len(p) <= len(t) + 12 for p in by_page.get(page, [])):
            found += 1
        else:
            missing.append((page, title))
    return found, missing


def main():
    args = sys.argv[1:]
    show = int(args[args.index("--show") + 1]) if "--show" in args else 0
    tool, path = args[0], args[1]
    saved = args[args.index("--from") + 1] if "--from" in args else None
    paragraphs, records = pages_paragraphs(tool, path, saved)
    words = sum(len(p.split()) for _, p in paragraphs)
    lower, capital = breaks(paragraphs)
    heads = outline(path)
    found, missing = headings_found(paragraphs, heads)
    per = 1000.0 / max(words, 1)
    print("%s: %d paragraphs, %d words, %d word records" % (path, len(paragraphs), words, records))
    print("breaks before lower-case: %d (%.2f per 1,000 words)" % (len(lower), len(lower) * per))
    print("breaks before a capital:  %d (%.2f per 1,000 words)" % (len(capital), len(capital) * per))
    headings = {norm(title) for _, title in heads}
    in_prose = [b for b in lower + capital if prose(b[1], b[2], headings)]
    print("of these in prose:        %d (%.2f per 1,000 words)" % (len(in_prose), len(in_prose) * per))
    brackets = bracket_breaks(paragraphs)
    marks = [(page, para, "") for page, para in paragraphs if LIST_MARK.search(para)]
    print("breaks before a bracket or quote: %d (%.2f per 1,000 words)" % (len(brackets), len(brackets) * per))
    print("list marks inside a paragraph: %d" % len(marks))
    figures, abbreviations = figure_breaks(paragraphs), abbreviation_breaks(paragraphs)
    print("breaks before a figure or bracket line: %d (%.2f per 1,000 words)" % (len(figures), len(figures) * per))
    print("breaks after an abbreviation: %d (%.2f per 1,000 words)" % (len(abbreviations), len(abbreviations) * per))
    runs = run_togethers(paragraphs, path)
    print("run together beside pdftotext's blocks: %d (%.2f per 1,000 words)" % (len(runs), len(runs) * per))
    rows = rows_together(paragraphs, path)
    print("rows together beside pdftotext's layout: %d (%.2f per 1,000 words)" % (len(rows), len(rows) * per))
    print("outline headings as paragraphs of their own: %d of %d" % (found, len(heads)))
    if "--headings" in args:
        for page, title in missing:
            print("  missing p.%d: %s" % (page, title))
    for kind, found_breaks in (("lower", lower), ("capital", capital), ("prose", in_prose), ("bracket", brackets),
                               ("list mark", marks), ("figure", figures), ("abbreviation", abbreviations),
                               ("run together", runs), ("rows together", rows)):
        step = max(1, len(found_breaks) // show) if show else 0
        for page, para, nxt in found_breaks[::step][:show] if show else []:
            print("[%s p.%d] ...%s || %s..." % (kind, page, para[-60:], nxt[:50]))


if __name__ == "__main__":
    main()
