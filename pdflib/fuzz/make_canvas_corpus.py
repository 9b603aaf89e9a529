#!/usr/bin/env python3
"""Writes the seed corpora of fuzz_pdf_function and fuzz_image_stream.

corpus/pdf_function: object texts, a function dictionary optionally followed by "stream\\n"
and its data, or a colour-space array. corpus/image_stream: one flags byte followed by a small
PNG, BMP or JPEG file (the JPEG seeds are made with cjpeg when it is installed).
"""
import os
import struct
import subprocess
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write(folder, name, data):
    path = os.path.join(HERE, "corpus", folder)
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("latin-1"))


FUNCTIONS = {
    "type0": b"<< /FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size [2] /BitsPerSample 8 >>stream\n"
             + bytes([0, 0, 0, 255, 128, 0]),
    "type0_2d": b"<< /FunctionType 0 /Domain [0 1 0 1] /Range [0 1] /Size [2 2] /BitsPerSample 12 "
                b"/Encode [0 1 0 1] /Decode [0 1] >>stream\n" + bytes(range(6)),
    "type2": "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0 0 1] /N 1 >>",
    "type3": "<< /FunctionType 3 /Domain [0 2] /Bounds [1] /Encode [0 1 0 1] /Functions "
             "[<< /FunctionType 2 /C0 [0] /C1 [1] >> << /FunctionType 2 /C0 [1] /C1 [0] /N 2 >>] >>",
    "type3_cycle": "<< /FunctionType 3 /Domain [0 1] /Functions [0 0 R] >>",
    "type4": "<< /FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1 0 1] >>stream\n"
             "{ dup 0.5 gt { pop 1 } { 2 mul } ifelse 0 exch 3 1 roll 1 index exch }",
    "type4_ops": "<< /FunctionType 4 /Domain [0 1 0 1] /Range [0 1] >>stream\n"
                 "{ 2 copy add 3 1 roll sub mul abs sqrt 30 sin mul 45 cos add 1 2 atan add "
                 "2 exp 10 log add 1 ln add cvi 3 bitshift 7 and -1 bitshift 5 idiv 3 mod "
                 "true not xor 4 index 2 roll pop ceiling floor round truncate cvr neg }",
    "separation_cmyk": "[/Separation /Spot /DeviceCMYK << /FunctionType 2 /Domain [0 1] "
                       "/C0 [0 0 0 0] /C1 [0 1 0.5 0] >>]",
    "separation_lab": "[/Separation /Spot [/Lab << /WhitePoint [0.95 1 1.09] /Range [-50 50 -50 50] >>] "
                      "<< /FunctionType 2 /Domain [0 1] /C0 [100 0 0] /C1 [50 40 -40] >>]",
    "separation_icc": "[/Separation /S [/ICCBased << /N 3 >>] << /FunctionType 2 /C0 [0 0 0] /C1 [1 0 0] >>]",
    "devicen": "[/DeviceN [/Cyan /Spot] /DeviceCMYK << /FunctionType 4 /Domain [0 1 0 1] "
               "/Range [0 1 0 1 0 1 0 1] >> << /Colorants << >> >>]",
    "devicen_gray": "[/DeviceN [/A /B] /DeviceGray << /FunctionType 0 /Domain [0 1 0 1] /Range [0 1] "
                    "/Size [2 2] /BitsPerSample 4 >>]",
    "lab": "[/Lab << /WhitePoint [0.9642 1 0.8249] /Range [-100 100 -100 100] >>]",
}


def png(width, height, color_type, rows, extra=b""):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + r for r in rows)
    ihdr = struct.pack(">IIBBBBB", width, height, 8, color_type, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + extra + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


def bmp24(width, height, pixel):
    stride = (width * 3 + 3) & ~3
    rows = b"".join((pixel * width).ljust(stride, b"\0") for _ in range(height))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    return header + info + rows


def main():
    for name, text in FUNCTIONS.items():
        write("pdf_function", name, text)
    write("image_stream", "png_rgb", b"\x00" + png(4, 4, 2, [bytes([255, 0, 0]) * 4] * 4))
    write("image_stream", "png_rgba_key", b"\x81" + png(4, 4, 6, [bytes([0, 0, 255, 128]) * 4] * 4))
    write("image_stream", "png_gray", b"\x02" + png(3, 2, 0, [b"\x00\x80\xff"] * 2))
    # A truncated profile chunk, so that the profile path is reached and refused.
    iccp = b"sRGB\0\0" + zlib.compress(b"not a profile")
    chunk = struct.pack(">I", len(iccp)) + b"iCCP" + iccp + struct.pack(">I", zlib.crc32(b"iCCP" + iccp))
    write("image_stream", "png_iccp", b"\x01" + png(2, 2, 2, [b"\x10\x20\x30" * 2] * 2, chunk))
    write("image_stream", "bmp24", b"\x00" + bmp24(3, 3, b"\x00\xff\x00"))
    with tempfile.TemporaryDirectory() as work:
        for name, magic, pixels in (("jpeg_rgb", b"P6\n4 4\n255\n", bytes([200, 30, 10]) * 16),
                                    ("jpeg_gray", b"P5\n4 4\n255\n", bytes(range(0, 256, 16)))):
            source = os.path.join(work, name + ".pnm")
            with open(source, "wb") as f:
                f.write(magic + pixels)
            try:
                data = subprocess.run(["cjpeg", "-quality", "50", source], check=True, capture_output=True).stdout
            except (OSError, subprocess.CalledProcessError):
                continue
            write("image_stream", name, b"\x00" + data)


if __name__ == "__main__":
    main()
