#!/usr/bin/env python3
"""Writes the small seed corpora of the PDF library's fuzz targets.

corpus/parse_object: PDF object texts. corpus/decode: a 7-byte header (chain, predictor,
colors, bits, columns high and low byte, EarlyChange) followed by stream data, as
fuzz_decode.cpp reads it. Run from anywhere; the files are rewritten each time.
"""
import os
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write(folder, name, data):
    path = os.path.join(HERE, "corpus", folder)
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("latin-1"))


def lzw_encode(data, early=True):
    """MSB-first LZW with a clear code at the start, a reset when the table fills, and EOD."""
    codes, widths = [], []
    width, table, next_code = 9, {bytes([i]): i for i in range(256)}, 258

    def emit(code):
        codes.append(code)
        widths.append(width)

    emit(256)
    w = b""
    for b in data:
        wc = w + bytes([b])
        if wc in table:
            w = wc
            continue
        emit(table[w])
        table[wc] = next_code
        next_code += 1
        if next_code + (1 if early else 0) > (1 << width) and width < 12:
            width += 1
        if next_code >= 4094:
            emit(256)
            width, table, next_code = 9, {bytes([i]): i for i in range(256)}, 258
        w = bytes([b])
    if w:
        emit(table[w])
    emit(257)
    bits = "".join(format(c, "0%db" % n) for c, n in zip(codes, widths))
    bits += "0" * (-len(bits) % 8)
    return bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))


def a85(data):
    out = []
    for i in range(0, len(data), 4):
        group = data[i:i + 4]
        n = len(group)
        value = int.from_bytes(group + b"\0" * (4 - n), "big")
        if n == 4 and value == 0:
            out.append("z")
            continue
        digits = []
        for _ in range(5):
            digits.append(chr(value % 85 + 33))
            value //= 85
        out.append("".join(reversed(digits))[:n + 1])
    return ("".join(out) + "~>").encode()


def png_rows(rows, filter_type):
    return b"".join(bytes([filter_type]) + r for r in rows)


def main():
    objects = {
        "dict_page": "<</Type/Page/Kids[1 0 R 2 0 R]/MediaBox[0 0 612 792]>>",
        "dict_nested": "<< /A << /B << /C [1 2 [3 [4]]] >> >> /D (x) >>",
        "ref": "12 0 R",
        "obj_header": "12 0 obj",
        "numbers": "[ -.5 5. 007 123456789 - 3.14159 -0 99999999999999999999 ]",
        "names": "[/A#42C /A#4 /{ /#20 /]",
        "literal": "(a\\(b\\)c (nested) \\101\\12x \\\r\n end\r)",
        "literal_open": "(never closed",
        "hex": "<48 65 6c 6C 6f> <ABC> <>",
        "booleans": "[true false null truex]",
        "comment": "% a comment\r\n[1 %inner\n2]",
        "repeated_key": "<< /K 1 /K 2 /L 3 >>",
        "stream_dict": "<< /Length 5 /Filter [/ASCII85Decode /FlateDecode] /DecodeParms [null << /Predictor 12 /Columns 3 >>] >>",
        "deep": "[" * 300 + "]" * 300,
        "deep_dict": "<</A " * 40 + "1" + ">>" * 40,
        "text_string": "(\xfe\xff\x00A\xd8\x3d\xde\x00)",
        "pdfdoc_string": "(\x80\x7f\xa0A)",
        "utf8_bad": "(\xc3\x41\xe2\x82\xef\xbb\xbf)",
        "ref_array": "[1 0 R 2 0 R 3 0 R 4 0 R]",
        "brace": "{ 1 2 add }",
    }
    for name, text in objects.items():
        write("parse_object", name + ".txt", text)

    text = b"Hello, PDF stream filters! " * 8
    image = [bytes((i * 7 + j) & 255 for j in range(12)) for i in range(6)]
    seeds = {
        "flate": (0, 0, 1, 0, 0, 1, 1, zlib.compress(text)),
        "flate_png_up": (0, 4, 3, 0, 0, 4, 1, zlib.compress(png_rows(image, 2))),
        "flate_png_paeth": (0, 7, 3, 0, 0, 4, 1, zlib.compress(png_rows(image, 4))),
        "flate_png_avg": (0, 6, 1, 0, 0, 12, 1, zlib.compress(png_rows(image, 3))),
        "flate_tiff": (0, 1, 3, 0, 0, 4, 1, zlib.compress(b"".join(image))),
        "flate_tiff16": (0, 1, 1, 4, 0, 6, 1, zlib.compress(b"".join(image))),
        "flate_tiff4": (0, 1, 1, 3, 0, 24, 1, zlib.compress(b"".join(image))),
        "flate_tiff1": (0, 1, 1, 1, 0, 96, 1, zlib.compress(b"".join(image))),
        "flate_truncated": (0, 0, 1, 0, 0, 1, 1, zlib.compress(text)[:20]),
        "lzw_early": (1, 0, 1, 0, 0, 1, 1, lzw_encode(text, True)),
        "lzw_late": (1, 0, 1, 0, 0, 1, 0, lzw_encode(text, False)),
        "lzw_long": (1, 0, 1, 0, 0, 1, 1, lzw_encode(bytes(range(256)) * 20, True)),
        "lzw_tiff": (1, 1, 3, 0, 0, 4, 1, lzw_encode(b"".join(image), True)),
        "a85": (2, 0, 1, 0, 0, 1, 1, a85(text)),
        "a85_z": (2, 0, 1, 0, 0, 1, 1, b"z z\n!!~>"),
        "a85_flate": (3, 0, 1, 0, 0, 1, 1, a85(zlib.compress(text))),
        "a85_lzw": (4, 0, 1, 0, 0, 1, 1, a85(lzw_encode(text))),
        "lzw_flate": (6, 0, 1, 0, 0, 1, 1, lzw_encode(zlib.compress(text))),
        "dct_flate": (8, 0, 1, 0, 0, 1, 1, zlib.compress(b"\xff\xd8\xff")),
        "double_flate": (9, 0, 1, 0, 0, 1, 1, zlib.compress(zlib.compress(text))),
        "bomb_guard": (0, 0, 1, 0, 0, 1, 1, zlib.compress(b"\0" * 100000)),
    }
    for name, (*header, payload) in seeds.items():
        write("decode", name + ".bin", bytes(header) + payload)


if __name__ == "__main__":
    main()
