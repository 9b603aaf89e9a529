"""Writes PDF files byte by byte for the fixtures, fuzz seeds, end-to-end tests and timings:
objects, streams, classic cross-reference tables and cross-reference streams, with every offset
computed here. A body is written as it is given and nothing is tidied, so that a caller can
write a damaged file as readily as a sound one, and the same call always writes the same bytes.

    pdf_file(objects, ...)   a whole file of numbered objects and one classic table
    stream(data, ...)        the body of a stream object, its /Length counted
    Writer                   a file object by object, for tables, updates and /Prev chains
    tiff_strip(path)         the coded data of a one-strip TIFF file (a CCITT picture's data)
"""
import struct
import zlib

# A comment of bytes above 127 after the header line marks the file as binary to transfer tools.
BINARY_COMMENT = b"%\xe2\xe3\xcf\xd3\n"


def header(version="1.5", binary=False):
    return b"%%PDF-%s\n" % version.encode() + (BINARY_COMMENT if binary else b"")


def stream(data, before=b"", after=b""):
    """A stream object's body: its dictionary holds before, /Length, then after, each written
    as given (before ends with its own blank)."""
    return b"<< " + before + b"/Length %d" % len(data) + after + b" >>\nstream\n" + data + b"\nendstream"


class Writer:
    """A file written object by object: rows (number -> (type, offset or holder, generation or
    index)) collect what a cross-reference table or stream lists."""

    def __init__(self, version="1.5", binary=False):
        self.data = header(version, binary)
        self.rows = {}

    def obj(self, num, body):
        self.rows[num] = (1, len(self.data), 0)
        self.data += b"%d 0 obj\n" % num + body + b"\nendobj\n"

    def stream(self, num, payload, extra=b""):
        self.obj(num, stream(payload, after=extra))

    def entries(self, first, count, nineteen=False, free_generation=0):
        """Table rows for the numbers first .. first + count - 1: object 0 and numbers with
        no object are free (the latter with free_generation); nineteen leaves out the blank
        before each end of line."""
        end = b"\n" if nineteen else b" \n"
        text = b""
        for num in range(first, first + count):
            row = self.rows.get(num)
            if num == 0:
                text += b"0000000000 65535 f" + end
            elif row and row[0] == 1:
                text += b"%010d %05d n" % (row[1], row[2]) + end
            else:
                text += b"0000000000 %05d f" % free_generation + end
        return text

    def table(self, subsections, trailer):
        offset = len(self.data)
        self.data += b"xref\n" + subsections + b"trailer\n" + trailer + b"\n"
        return offset

    def startxref(self, offset):
        self.data += b"startxref\n%d\n%%%%EOF\n" % offset


def pdf_file(objects, version="1.5", binary=False, root=1, trailer_extra=b"", generations=None,
             free_generation=65535):
    """A whole file: objects is a list of bodies numbered from 1, or number -> body (written in
    the order of their numbers; a number left out is a free row of free_generation). One table
    lists them all; its trailer names root and holds trailer_extra. generations: number -> the
    generation the table gives it, while the object itself is written with generation 0."""
    numbered = sorted(objects.items() if isinstance(objects, dict) else enumerate(objects, 1))
    w = Writer(version, binary)
    for num, body in numbered:
        w.obj(num, body)
    for num, generation in (generations or {}).items():
        w.rows[num] = (1, w.rows[num][1], generation)
    size = max(w.rows) + 1
    table = w.table(b"0 %d\n" % size + w.entries(0, size, free_generation=free_generation),
                    b"<< /Size %d /Root %d 0 R%s >>" % (size, root, trailer_extra))
    w.startxref(table)
    return w.data


def xref_stream(w, num, rows, extra):
    """Writes cross-reference stream num listing rows and itself, one subsection a number;
    answers its offset."""
    rows = dict(rows)
    rows[num] = (1, len(w.data), 0)
    payload = b"".join(bytes([t]) + f2.to_bytes(4, "big") + f3.to_bytes(2, "big")
                       for _, (t, f2, f3) in sorted(rows.items()))
    index = b" ".join(b"%d 1" % n for n in sorted(rows))
    w.stream(num, zlib.compress(payload),
             b" /Type /XRef /Size %d /Index [%s] /W [1 4 2] /Filter /FlateDecode%s" % (max(rows) + 1, index, extra))
    return rows[num][1]


def tiff_strip(path):
    """The coded data of a one-strip TIFF file, as pamtotiff writes a CCITT picture."""
    with open(path, "rb") as f:
        d = f.read()
    e = "<" if d[:2] == b"II" else ">"
    ifd = struct.unpack(e + "I", d[4:8])[0]
    offset = count = 0
    for i in range(struct.unpack(e + "H", d[ifd:ifd + 2])[0]):
        tag, kind, values = struct.unpack(e + "HHI", d[ifd + 2 + 12 * i: ifd + 10 + 12 * i])
        raw = d[ifd + 10 + 12 * i: ifd + 14 + 12 * i]
        value = struct.unpack(e + "H", raw[:2])[0] if kind == 3 else struct.unpack(e + "I", raw)[0]
        if tag == 273:
            assert values == 1, "expected one strip"
            offset = value
        if tag == 279:
            count = value
    return d[offset:offset + count]


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)
