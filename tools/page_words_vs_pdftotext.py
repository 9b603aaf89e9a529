#!/usr/bin/env python3
# The share of the words with ligatures and accented letters that pdftotext finds on a page
# which the PDF window's own page text also holds, page by page, over any PDF files.
#
# usage: page_words_vs_pdftotext.py [--all-words] [--joins] <orvane-pdf-pages> <max pages per file> <file.pdf>...
#
# A word counts when pdftotext's text of the page holds it (ligature characters spelt out,
# words broken at a line's end joined again), it has ff, fi, fl or a letter beyond ASCII, and
# code page 1252 can hold it. "text" counts it among the page's paragraphs, "placed words"
# among its placed word records. With --all-words every word code page 1252 can hold counts,
# and the accented words among them are counted apart as well.
# With --joins the page text's words are also set beside pdftotext's in order, and the words
# of the page text that run two of pdftotext's together ("glued") and the pdftotext words that
# the page text splits in two or more ("split") are counted per 1,000 of pdftotext's words.
import collections
import difflib
import re
import subprocess
import sys

args = sys.argv[1:]
ALL_WORDS = '--all-words' in args
JOINS = '--joins' in args
args = [a for a in args if a not in ('--all-words', '--joins')]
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

def bare(w):
    return ''.join(c for c in w if c.isalnum())


def joins(ref, ours):
    """Words of ours that run two or more of ref's together, and words of ref that ours splits:
    (glued, split, examples), found in the stretches where the two sequences differ."""
    ref = [w for w in map(bare, ref) if w]
    ours = [w for w in map(bare, ours) if w]
    glued = split = 0
    examples = []
    matcher = difflib.SequenceMatcher(None, ref, ours, autojunk=False)
    for op, i1, i2, j1, j2 in matcher.get_opcodes():
        if op != 'replace': continue
        i, j = i1, j1
        while i < i2 and j < j2:
            if ref[i] == ours[j]:
                i += 1; j += 1; continue
            done = False
            for n in range(2, 5):  # ours[j] is ref[i..i+n) run together
                if i + n <= i2 and ''.join(ref[i:i + n]) == ours[j]:
                    glued += 1; examples.append('+' + ours[j]); i += n; j += 1; done = True; break
                if j + n <= j2 and ''.join(ours[j:j + n]) == ref[i]:
                    split += 1; examples.append('/' + ' '.join(ours[j:j + n])); i += 1; j += n; done = True; break
            if not done:
                i += 1; j += 1
    return glued, split, examples


total = found = wfound = 0
jtotal = jglued = jsplit = 0
jexamples = collections.Counter()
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
    fw = fg = fs = 0
    for p in range(1, min(npages, MAXPAGES) + 1):
        ref = subprocess.run(['pdftotext', '-f', str(p), '-l', str(p), '-enc', 'UTF-8', f, '-'], capture_output=True).stdout.decode('utf-8', 'replace')
        for k, v in LIG.items(): ref = ref.replace(k, v)
        ref = re.sub(r'([a-z])-\n([a-z])', r'\1\2', ref)
        if JOINS:
            g, sp, ex = joins(list(tokens(ref)), list(tokens(' '.join(paras[p]))))
            fw += sum(1 for w in tokens(ref) if bare(w)); fg += g; fs += sp
            jexamples.update(ex)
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
    joined = (f' glued {1000.0*fg/max(fw,1):.2f}/1000 split {1000.0*fs/max(fw,1):.2f}/1000 of {fw} words'
              if JOINS else '')
    jtotal += fw; jglued += fg; jsplit += fs
    print(f'{f}: text {ff}/{ft} = {100.0*ff/max(ft,1):.1f}%{accents} placed words {wf}/{ft}{joined}', flush=True)
print(f'TOTAL {found}/{total} = {100.0*found/max(total,1):.1f}%')
if ALL_WORDS: print(f'ACCENTED {afound}/{atotal} = {100.0*afound/max(atotal,1):.1f}%')
print(f'PLACED WORDS {wfound}/{total} = {100.0*wfound/max(total,1):.1f}%')
if JOINS:
    print(f'GLUED {jglued} = {1000.0*jglued/max(jtotal,1):.2f}/1000 SPLIT {jsplit} = {1000.0*jsplit/max(jtotal,1):.2f}/1000'
          f' of {jtotal} words')
    print('most glued (+) and split (/):', jexamples.most_common(40))
print('most missed:', missing.most_common(25))
print('most missed placed words:', wmissing.most_common(25))
