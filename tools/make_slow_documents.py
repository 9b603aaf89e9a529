#!/usr/bin/env python3
"""Writes documents whose conversion into text takes far longer than their size suggests.

  make_slow_documents.py script <out.html>        a page whose script never ends
  make_slow_documents.py nested <out.html> [n]    n nested elements (default 200,000)
  make_slow_documents.py spine <out.opf> [n]      an Open eBook package whose spine lists its
                                                  one page n times (default 20,000)

  make_slow_documents.py jpx <out.pdf> [side]     a PDF page of one side x side JPEG 2000 image
                                                  of noise (default 6000), made with opj_compress
  make_slow_documents.py rtf <out.rtf> [n]        a Rich Text document of n paragraphs (default
                                                  50,000), which LibreOffice takes long to convert

A Flate bomb under another name is made with make_hostile_pdfs.py and renamed.
"""
import os
import random
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_hostile_pdfs import pdf_file  # noqa: E402
from pdfwrite import stream  # noqa: E402


def script_page():
    return (b"<html><head><title>Ciclo</title></head><body><p>Questa pagina non finisce mai.</p>"
            b"<script>for (;;) {}</script></body></html>")


def nested_page(count):
    return (b"<html><head><title>Annidata</title></head><body>" + b"<div>" * count +
            b"Testo in fondo." + b"</div>" * count + b"</body></html>")


def spine_package(path, count):
    folder = os.path.dirname(os.path.abspath(path))
    with open(os.path.join(folder, "capitolo.html"), "wb") as f:
        f.write(b"<html><head><title>Capitolo</title></head><body><p>Un capitolo breve.</p></body></html>")
    items = b"".join(b'<itemref idref="c"/>' for _ in range(count))
    return (b'<?xml version="1.0"?><package><manifest>'
            b'<item id="c" href="capitolo.html" media-type="text/x-oeb1-document"/></manifest>'
            b"<spine>" + items + b"</spine></package>")


def rtf_document(count):
    lines = [b"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\n"]
    lines += [b"\\pard Paragrafo %d di un documento lungo, scritto per durare.\\par\n" % i for i in range(count)]
    return b"".join(lines) + b"}\n"


def jpx_pdf(side):
    """Noise does not compress: the decoder works through every code block of the image."""
    with tempfile.TemporaryDirectory() as folder:
        pgm, jp2 = os.path.join(folder, "noise.pgm"), os.path.join(folder, "noise.jp2")
        with open(pgm, "wb") as f:
            f.write(b"P5\n%d %d\n255\n" % (side, side))
            f.write(random.Random(1).randbytes(side * side))
        subprocess.run(["opj_compress", "-r", "20", "-i", pgm, "-o", jp2], check=True, stdout=subprocess.DEVNULL)
        with open(jp2, "rb") as f:
            image = f.read()
    content = b"q 500 0 0 500 50 150 cm /Im0 Do Q\n"
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Resources << /XObject << /Im0 5 0 R >> >>"
        b" /Contents 4 0 R >>",
        stream(content),
        stream(image, b"/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray /BitsPerComponent 8"
                      b" /Filter /JPXDecode " % (side, side)),
    ]
    return pdf_file(objects)


def main():
    if len(sys.argv) not in (3, 4) or sys.argv[1] not in ("script", "nested", "spine", "jpx", "rtf"):
        sys.exit(__doc__)
    kind, path = sys.argv[1], sys.argv[2]
    count = int(sys.argv[3]) if len(sys.argv) == 4 else None
    if kind == "script":
        data = script_page()
    elif kind == "jpx":
        data = jpx_pdf(count or 6000)
    elif kind == "rtf":
        data = rtf_document(count or 50000)
    elif kind == "nested":
        data = nested_page(count or 200000)
    else:
        data = spine_package(path, count or 20000)
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
