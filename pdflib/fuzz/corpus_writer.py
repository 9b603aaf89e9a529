"""Small PDF files for the seed corpora: objects, streams, classic tables and cross-reference
streams, with every offset computed here."""
import zlib


class Writer:
    def __init__(self):
        self.data = b"%PDF-1.5\n"
        self.rows = {}

    def obj(self, num, body):
        self.rows[num] = (1, len(self.data), 0)
        self.data += b"%d 0 obj\n" % num + body + b"\nendobj\n"

    def stream(self, num, payload, extra=b""):
        self.obj(num, b"<< /Length %d%s >>\nstream\n" % (len(payload), extra) + payload + b"\nendstream")

    def entries(self, first, count, nineteen=False):
        end = b"\n" if nineteen else b" \n"
        text = b""
        for num in range(first, first + count):
            row = self.rows.get(num)
            if num == 0:
                text += b"0000000000 65535 f" + end
            elif row and row[0] == 1:
                text += b"%010d %05d n" % (row[1], row[2]) + end
            else:
                text += b"0000000000 00000 f" + end
        return text

    def table(self, subsections, trailer):
        offset = len(self.data)
        self.data += b"xref\n" + subsections + b"trailer\n" + trailer + b"\n"
        return offset

    def startxref(self, offset):
        self.data += b"startxref\n%d\n%%%%EOF\n" % offset


def xref_stream(w, num, rows, extra):
    rows = dict(rows)
    rows[num] = (1, len(w.data), 0)
    payload = b"".join(bytes([t]) + f2.to_bytes(4, "big") + f3.to_bytes(2, "big")
                       for _, (t, f2, f3) in sorted(rows.items()))
    index = b" ".join(b"%d 1" % n for n in sorted(rows))
    w.stream(num, zlib.compress(payload),
             b" /Type /XRef /Size %d /Index [%s] /W [1 4 2] /Filter /FlateDecode%s" % (max(rows) + 1, index, extra))
    return rows[num][1]
