#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_load_document into corpus/load_document/: the committed
cross-reference and security fixtures, and small files of what the whole-file loader and the
page tree must survive (page trees with cycles and lying counts, object streams that lead back
to themselves, /Prev loops, a huge subsection count, junk before the header, a linearized
file)."""
import pathlib
import shutil
import sys
import zlib

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tools"))
from pdfwrite import Writer, pdf_file, xref_stream  # noqa: E402

here = pathlib.Path(__file__).resolve().parent
out = here / "corpus" / "load_document"
out.mkdir(parents=True, exist_ok=True)
for fixture in ("base.pdf", "rc4_40.pdf", "aes128_objstm.pdf", "owner_only.pdf"):
    shutil.copy(here.parent / "tests" / "fixtures" / "xref" / fixture, out / fixture)


def classic(objects, trailer_extra=b""):
    return pdf_file(dict(objects), trailer_extra=trailer_extra, free_generation=0)


catalog = (1, b"<< /Type /Catalog /Pages 2 0 R >>")
page = b"<< /Type /Page /Parent 2 0 R /Contents 9 0 R /Resources << /Font << /F1 8 0 R >> >> >>"
content = (9, b"<< /Length 16 >>\nstream\nBT (Hello) Tj ET\nendstream")

files = {
    "tree_cycle.pdf": classic([catalog, (2, b"<< /Type /Pages /Count 3 /Kids [3 0 R 2 0 R 4 0 R] >>"),
                               (3, b"<< /Type /Pages /Parent 2 0 R /Count 2 /Kids [3 0 R 5 0 R] >>"),
                               (4, page), (5, page), content]),
    "parent_cycle.pdf": classic([catalog, (2, b"<< /Type /Pages /Count 1 /Kids [3 0 R] /Parent 3 0 R >>"),
                                 (3, b"<< /Type /Page /Parent 2 0 R /Contents [9 0 R 3 0 R] >>"), content]),
    "huge_count.pdf": classic([catalog, (2, b"<< /Type /Pages /Count 2147483647 /Kids [3 0 R] >>"),
                               (3, page), content]),
    "length_loop.pdf": classic([catalog, (2, b"<< /Type /Pages /Count 1 /Kids [3 0 R] >>"), (3, page),
                                (9, b"<< /Length 9 0 R >>\nstream\nBT ET\nendstream")]),
    "junk_header.pdf": b"junk " * 40 + classic([catalog, (2, b"<< /Type /Pages /Count 1 /Kids [3 0 R] >>"),
                                                (3, page), content]),
    "linearized.pdf": classic([(1, b"<< /Type /Catalog /Pages 2 0 R >>"),
                               (2, b"<< /Type /Pages /Count 1 /Kids [3 0 R] >>"), (3, page), content,
                               (10, b"<< /Linearized 1 /L 900 /N 1 >>")]),
}

# Object streams that name themselves or each other.
w = Writer()
w.obj(1, b"<< /Type /Catalog /Pages 2 0 R >>")
header = b"2 0 3 40 "
body = b"<< /Type /Pages /Count 1 /Kids [3 0 R] >>\n" + page
w.stream(7, zlib.compress(header + body), b" /Type /ObjStm /N 2 /First %d /Filter /FlateDecode" % len(header))
rows = dict(w.rows)
rows.update({2: (2, 7, 0), 3: (2, 7, 1), 9: (2, 9, 0)})
w.startxref(xref_stream(w, 8, rows, b" /Root 1 0 R"))
files["objstm_loop.pdf"] = w.data

# Two sections whose /Prev name each other, and a subsection count far beyond the file.
w = Writer()
for num, body in (catalog, (2, b"<< /Type /Pages /Count 1 /Kids [3 0 R] >>"), (3, page), content):
    w.obj(num, body)
a = len(w.data)
w.table(b"0 4\n" + w.entries(0, 4), b"<< /Size 10 /Root 1 0 R /Prev %010d >>" % (a + 200))
w.data += b" " * (a + 200 - len(w.data))
w.table(b"9 99999999999\n" + w.entries(9, 1), b"<< /Size 10 /Root 1 0 R /Prev %010d >>" % a)
w.startxref(a)
files["prev_pair.pdf"] = w.data

for name, data in files.items():
    (out / name).write_bytes(data)
print("\n".join(sorted(p.name for p in out.iterdir())))
