#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_xref into corpus/xref/: the committed cross-reference and
security fixtures, and small files of each structure the reader knows (classic tables with 20-
and 19-byte entries, an incremental update, a cross-reference stream with an object stream, a
hybrid file, a /Prev loop, a file cut inside its end-of-file marker)."""
import pathlib
import shutil
import sys
import zlib

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tools"))
from pdfwrite import Writer, xref_stream  # noqa: E402

here = pathlib.Path(__file__).resolve().parent
out = here / "corpus" / "xref"
out.mkdir(parents=True, exist_ok=True)
for fixture in sorted((here.parent / "tests" / "fixtures" / "xref").glob("*.pdf")):
    shutil.copy(fixture, out / fixture.name)


def basic():
    w = Writer()
    w.obj(1, b"<< /Type /Catalog /Pages 2 0 R >>")
    w.obj(2, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
    w.obj(3, b"<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>")
    w.stream(4, b"BT (Hello) Tj ET")
    return w


for name, nineteen in (("classic", False), ("nineteen", True)):
    w = basic()
    w.startxref(w.table(b"0 5\n" + w.entries(0, 5, nineteen), b"<< /Size 5 /Root 1 0 R >>"))
    (out / (name + ".pdf")).write_bytes(w.data)

w = basic()
first = w.table(b"0 5\n" + w.entries(0, 5), b"<< /Size 5 /Root 1 0 R >>")
w.startxref(first)
w.obj(2, b"<< /Type /Pages /Kids [3 0 R] /Count 1 /Updated true >>")
w.startxref(w.table(b"2 1\n" + w.entries(2, 1), b"<< /Size 5 /Root 1 0 R /Prev %d >>" % first))
(out / "incremental.pdf").write_bytes(w.data)
(out / "cut_marker.pdf").write_bytes(w.data[:-2])


w = basic()
members = [(5, b"<< /A 1 >>"), (6, b"(six)")]
header = b"".join(b"%d %d " % (n, sum(len(t) + 1 for _, t in members[:i])) for i, (n, _) in enumerate(members))
body = b"".join(t + b"\n" for _, t in members)
w.stream(7, zlib.compress(header + body), b" /Type /ObjStm /N 2 /First %d /Filter /FlateDecode" % len(header))
rows = dict(w.rows)
rows[5] = (2, 7, 0)
rows[6] = (2, 7, 1)
w.startxref(xref_stream(w, 8, rows, b" /Root 1 0 R"))
(out / "xref_stream.pdf").write_bytes(w.data)

w = basic()
w.stream(7, zlib.compress(header + body), b" /Type /ObjStm /N 2 /First %d /Filter /FlateDecode" % len(header))
hidden = {5: (2, 7, 0), 6: (2, 7, 1), 7: w.rows[7]}
stream_offset = xref_stream(w, 8, hidden, b"")
w.startxref(w.table(b"0 5\n" + w.entries(0, 5), b"<< /Size 9 /Root 1 0 R /XRefStm %d >>" % stream_offset))
(out / "hybrid.pdf").write_bytes(w.data)

w = basic()
a = len(w.data)
w.table(b"0 5\n" + w.entries(0, 5), b"<< /Size 5 /Root 1 0 R /Prev %010d >>" % a)
w.startxref(a)
(out / "prev_loop.pdf").write_bytes(w.data)
print("\n".join(sorted(p.name for p in out.iterdir())))
