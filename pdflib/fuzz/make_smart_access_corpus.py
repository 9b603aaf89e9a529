#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_smart_access into corpus/smart_access/: small files whose
pages the direct-access reader finds and reads: flat and nested page trees, content arrays,
inherited resources, cycles in /Kids and /Parent, object streams that lead back to
themselves, and copies encrypted by qpdf with an empty user password (RC4 and AES, with
object streams)."""
import pathlib
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tools"))
from pdfwrite import Writer, pdf_file, stream  # noqa: E402

here = pathlib.Path(__file__).resolve().parent
out = here / "corpus" / "smart_access"
out.mkdir(parents=True, exist_ok=True)

FONT = b"<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>"


def text(words, y=700):
    return b"BT /F1 12 Tf 72 %d Td (%s) Tj ET" % (y, words)


def pdf(objects, trailer=b""):
    """objects: {number: body}; a classic table over them, object 1 the catalog."""
    return pdf_file(objects, binary=True, trailer_extra=trailer, free_generation=0)


def object_stream(members, extra=b""):
    header = b""
    body = b""
    for num, text_ in members:
        header += b"%d %d " % (num, len(body))
        body += text_ + b"\n"
    payload = zlib.compress(header + body)
    return stream(payload, after=b" /Type /ObjStm /N %d /First %d /Filter /FlateDecode%s"
                  % (len(members), len(header), extra))


def xref_stream_pdf(objects, compressed, root=1):
    """objects written plainly, compressed: {number: (stream number, index)}; a cross-reference
    stream lists them all."""
    w = Writer()
    for num in sorted(objects):
        w.obj(num, objects[num])
    rows = dict(w.rows)
    for num, (holder, index) in compressed.items():
        rows[num] = (2, holder, index)
    xnum = max(list(rows) + [0]) + 1
    rows[xnum] = (1, len(w.data), 0)
    payload = b"".join(bytes([rows[n][0]]) + rows[n][1].to_bytes(4, "big") + rows[n][2].to_bytes(2, "big")
                       if n in rows else b"\0" * 7 for n in range(0, xnum + 1))
    xref = len(w.data)
    w.obj(xnum, stream(zlib.compress(payload),
                       after=b" /Type /XRef /Size %d /W [1 4 2] /Root %d 0 R /Filter /FlateDecode" % (xnum + 1, root)))
    w.startxref(xref)
    return w.data


files = {}
files["two_pages.pdf"] = pdf({
    1: b"<< /Type /Catalog /Pages 2 0 R >>",
    2: b"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /Resources " + FONT + b" >>",
    3: b"<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>",
    4: b"<< /Type /Page /Parent 2 0 R /Contents [6 0 R 7 0 R] /MediaBox [0 0 300 300] >>",
    5: stream(text(b"Hello World")),
    6: stream(b"BT /F1 10 Tf 20 200 Td"),
    7: stream(zlib.compress(b"[(Split) -300 (words)] TJ ET"), after=b" /Filter /FlateDecode"),
})
files["nested_tree.pdf"] = pdf({
    1: b"<< /Type /Catalog /Pages 2 0 R >>",
    2: b"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 3 >>",
    3: b"<< /Type /Pages /Parent 2 0 R /Kids [5 0 R] /Count 1 /Resources " + FONT + b" >>",
    4: b"<< /Type /Pages /Parent 2 0 R /Kids [6 0 R 7 0 R] /Count 2 /Resources " + FONT + b" >>",
    5: b"<< /Type /Page /Parent 3 0 R /Contents 8 0 R >>",
    6: b"<< /Type /Page /Parent 4 0 R /Contents 8 0 R >>",
    7: b"<< /Type /Page /Parent 4 0 R /Contents 8 0 R >>",
    8: stream(text(b"Nested") + b" 0 0 1 rg T* (Next line) ' 0.5 g (quote) Tj"),
})
files["kids_cycle.pdf"] = pdf({
    1: b"<< /Type /Catalog /Pages 2 0 R >>",
    2: b"<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 99 >>",
    3: b"<< /Type /Pages /Parent 2 0 R /Kids [2 0 R] /Count 98 >>",
})
files["parent_cycle.pdf"] = pdf({
    1: b"<< /Type /Catalog /Pages 2 0 R >>",
    2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 /Parent 4 0 R >>",
    3: b"<< /Type /Page /Parent 4 0 R /Contents 5 0 R >>",
    4: b"<< /Type /Pages /Parent 2 0 R /Kids [3 0 R] /Count 1 >>",
    5: stream(text(b"No resources anywhere")),
})
files["objstm_loop.pdf"] = xref_stream_pdf(
    {5: object_stream([(1, b"<< /Type /Catalog /Pages 2 0 R >>"), (2, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>"),
                       (3, b"<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources " + FONT + b" >>")]),
     4: stream(text(b"Object streams")),
     6: object_stream([(6, b"<< /Self 6 0 R >>")], b" /Extends 6 0 R")},
    {1: (5, 0), 2: (5, 1), 3: (5, 2), 7: (6, 0), 8: (8, 0)})
files["length_loop.pdf"] = pdf({
    1: b"<< /Type /Catalog /Pages 2 0 R >>",
    2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    3: b"<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources " + FONT + b" >>",
    4: b"<< /Length 4 0 R >>\nstream\n" + text(b"Length loop") + b"\nendstream",
})
for name, data in files.items():
    (out / name).write_bytes(data)

# Encrypted copies that open with the empty password, as the fuzz target opens every file.
with tempfile.TemporaryDirectory() as folder:
    source = pathlib.Path(folder) / "source.pdf"
    source.write_bytes(files["two_pages.pdf"])
    for name, args in (("rc4_empty_user.pdf", ["--allow-weak-crypto", "--encrypt", "", "owner", "128", "--use-aes=n", "--"]),
                       ("aes_empty_user_objstm.pdf", ["--object-streams=generate", "--encrypt", "", "owner", "128",
                                                      "--use-aes=y", "--"])):
        subprocess.run(["qpdf", "--static-id", "--static-aes-iv"] + args + [str(source), str(out / name)], check=True)
