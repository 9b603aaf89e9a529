#!/usr/bin/env python3
# The share of the words with ligatures and accented letters that pdftotext finds on a page
# which the PDF window's own page text also holds, page by page, over any PDF files.
#
# usage: page_words_vs_pdftotext.py [--all-words] <orvane-pdf-pages> <max pages per file> <file.pdf>...
#
# A word counts when pdftotext's text of the page holds it (ligature characters spelt out,
# words broken at a line's end joined again), it has ff, fi, fl or a letter beyond ASCII, and
# code page 1252 can hold it. "text" counts it among the page's paragraphs, "placed words"
# among its placed word records. With --all-words every word code page 1252 can hold counts,
# and the accented words among them are counted apart as well.
import collections
import re
import subprocess
import sys

args = sys.argv[1:]
ALL_WORDS = bool(args) and args[0] == '--all-words'
if ALL_WORDS: args = args[1:]
PAGES = args[0]  # path of orvane-pdf-pages
MAXPAGES = int(args[1])
files = args[2:]
LIG = {'\ufb00': 'ff', '\ufb01': 'fi', '\ufb02': 'fl', '\ufb03': 'ffi', '\ufb04': 'ffl', '\ufb05': 'st', '\ufb06': 'st'}
PUNCT = '.,;:!?()[]{}"\'`\u2018\u2019\u201c\u201d\u00ab\u00bb-\u2013\u2014/*'

def cp1252_ok(w):
    try:
        w.encode('cp1252'); return True
    except UnicodeEncodeError:
        return False

# The window drops double quotes and backslashes from its words by design, and control
# characters are no words.
DROPPED = dict.fromkeys(map(ord, '"\\\u201c\u201d'), None)
DROPPED.update(dict.fromkeys(range(32), None))

def tokens(text):
    for t in text.split():
        if ALL_WORDS: t = t.translate(DROPPED)
        t = t.strip(PUNCT)
        if t: yield t

def accented(w):
    return any(ord(c) > 127 for c in w) and cp1252_ok(w) and re.search('[A-Za-z]', w)

def interesting(w):
    if ALL_WORDS: return cp1252_ok(w)
    return ('ff' in w or 'fi' in w or 'fl' in w or any(ord(c) > 127 for c in w)) and cp1252_ok(w) and re.search('[A-Za-z]', w)

total = found = wfound = 0
atotal = afound = 0
missing = collections.Counter()
wmissing = collections.Counter()
for f in files:
    out = subprocess.run([PAGES, f, '10', '--no-engine'], capture_output=True, timeout=600).stdout.decode('utf-8', 'replace')
    paras = collections.defaultdict(list)
    words = collections.defaultdict(list)
    for line in out.splitlines():
        if line.startswith('para '):
            parts = line.split(' ', 3)
            paras[int(parts[1])].append(parts[3] if len(parts) > 3 else '')
        elif line.startswith('word '):
            parts = line.split(' ', 9)
            if len(parts) > 9 and parts[4] != '0': words[int(parts[1])].append(parts[9])
    npages = max(paras) if paras else 0
    ft = ff = wf = 0
    at = af = 0
    for p in range(1, min(npages, MAXPAGES) + 1):
        ref = subprocess.run(['pdftotext', '-f', str(p), '-l', str(p), '-enc', 'UTF-8', f, '-'], capture_output=True).stdout.decode('utf-8', 'replace')
        for k, v in LIG.items(): ref = ref.replace(k, v)
        ref = re.sub(r'([a-z])-\n([a-z])', r'\1\2', ref)
        want = collections.Counter(w for w in tokens(ref) if interesting(w))
        have = collections.Counter(tokens(' '.join(paras[p])))
        placed = collections.Counter(tokens(' '.join(words[p])))
        for w, n in want.items():
            got = min(n, have[w])
            ft += n; ff += got
            if accented(w): at += n; af += got
            if got < n: missing[w] += n - got
            wp = min(n, placed[w]); wf += wp
            if wp < n: wmissing[w] += n - wp
    total += ft; found += ff; wfound += wf
    atotal += at; afound += af
    accents = f' accented {af}/{at}' if ALL_WORDS else ''
    print(f'{f}: text {ff}/{ft} = {100.0*ff/max(ft,1):.1f}%{accents} placed words {wf}/{ft}', flush=True)
print(f'TOTAL {found}/{total} = {100.0*found/max(total,1):.1f}%')
if ALL_WORDS: print(f'ACCENTED {afound}/{atotal} = {100.0*afound/max(atotal,1):.1f}%')
print(f'PLACED WORDS {wfound}/{total} = {100.0*wfound/max(total,1):.1f}%')
print('most missed:', missing.most_common(25))
print('most missed placed words:', wmissing.most_common(25))
