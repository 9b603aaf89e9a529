#!/usr/bin/env python3
"""Writes PDF files whose one page costs far more than the file's size suggests.

  make_hostile_pdfs.py flate <out.pdf> [megabytes]   content Flate-compressed twice
  make_hostile_pdfs.py lzw <out.pdf> [megabytes]     LZW whose table fills up, then Flate
  make_hostile_pdfs.py jbig2 <out.pdf> <stream.jb2>  ten 90 x 60 JBIG2 images of that stream
  make_hostile_pdfs.py paths <out.pdf> [thousands]   that many filled paths, slow to draw
  make_hostile_pdfs.py shading <out.pdf> [steps]     one function-based shading over the page
  make_hostile_pdfs.py image <out.pdf> <picture> <width> <height>
                                                     one picture over the whole page
  make_hostile_pdfs.py noise <out.ppm> <width> <height>   a picture of noise, for the coders
  make_hostile_pdfs.py fax <out.pdf> [count]         that many large fax pictures drawn small
  make_hostile_pdfs.py damaged <folder>              one-page files damaged in their structure
  make_hostile_pdfs.py predictor <out.pdf> [side]    a side x side RGB picture behind TIFF predictor 2
  make_hostile_pdfs.py crossed-mask <out.pdf> [side] a side x 1 picture with a 1 x side soft mask
  make_hostile_pdfs.py large-mask <out.pdf> [side]   a 64 x 48 picture with a side x side one-bit mask

Each page draws a blue square first, so a renderer that stops early still shows something.
The flate and lzw pages then hold the given amount (default 1024 MiB) of blanks, in a file of
a few kilobytes; the paths page fills that many (default 250 thousand: 12 MB of content, half
a minute of drawing at 96 dpi) overlapping triangles across the page.
The JBIG2 page draws ten images of one embedded-form stream, such as the one
`write_jbig2_fixtures --repeated-symbol 16777216 <stream.jb2>` writes (a text region of
millions of symbol instances in a few hundred bytes).
The shading page paints the page with a Type 1 shading whose Type 4 function runs the given
number of steps (default 300) for every sample. The image page shows one JPEG (.jpg), JPEG 2000
(.jp2, .j2k) or JBIG2 (.jb2, embedded form) picture of the given size over the whole page: made
from noise (`noise`, then cjpeg or opj_compress; `write_jbig2_fixtures --noise` for JBIG2), a
large one takes seconds to decode.
The fax page draws count (default 120) different 8192 x 8192 all-white Group 4 pictures as
small squares: about a kilobyte each in the file, 8 MiB each once decoded.
The predictor page shows one side x side (default 8192) RGB picture over the whole page whose
FlateDecode data is behind TIFF predictor 2: a ramp whose differences are all alike, a few
hundred kilobytes in the file, 192 MiB of samples once inflated. The crossed-mask page draws
a side x 1 (default 8192) colour ramp with a 1 x side gray soft mask, the large-mask page a
64 x 48 picture with a side x side one-bit soft mask (default 8192): a picture and its mask
brought to one size by the larger of each side would take side x side pixels twice.
The damaged files (named by damaged_files) show one line of text, each behind one fault of the file's
structure: a stream /Length that is negative, beyond the file or beyond any integer, that names
its own object, a stream without "endstream", objects nested 100,000 deep, a cross-reference
entry whose generation is far above its object's, and RC4 encryption whose /Length is negative.
content_astray gives one more, whose page is found but whose content stream is not.
"""
import hashlib
import os
import random
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pdfwrite  # noqa: E402
from pdfwrite import stream, write  # noqa: E402

SQUARE = b"0 0 1 rg 100 500 200 200 re f\n"


def blanks_flated_twice(size):
    """size blank bytes Flate-compressed, and the result compressed again. After a full flush
    a compressor starts afresh, so every mebibyte of blanks compresses to the same bytes: the
    stream is made of copies of one piece, without compressing the whole size."""
    piece = b" " * (1 << 20)
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    block = packer.compress(piece) + packer.flush(zlib.Z_FULL_FLUSH)
    pieces, rest = divmod(size, len(piece))
    checksum = 1
    for _ in range(pieces):
        checksum = zlib.adler32(piece, checksum)
    checksum = zlib.adler32(piece[:rest], checksum)
    once = (b"\x78\xda" + block * pieces + packer.compress(piece[:rest]) + packer.flush(zlib.Z_FINISH)
            + struct.pack(">I", checksum))
    return zlib.compress(once, 9)


def lzw_filled_table(size):
    """LZW codes (EarlyChange) that build ever longer runs of blanks until the table is full,
    then repeat the longest entry until about size bytes come out."""
    codes = [256, ord(" ")]
    next_code, longest, out = 258, 1, 1
    while next_code < 4095:
        # A code naming the entry being made: the previous run plus one more blank.
        codes.append(next_code)
        longest += 1
        out += longest
        next_code += 1
    longest_code = next_code - 1
    while out < size:
        codes.append(longest_code)
        out += longest
    codes.append(257)
    # Pack most significant bit first; the width grows one code early.
    bits, count, packed = 0, 0, bytearray()
    width, made = 9, 258
    for i, code in enumerate(codes):
        bits = (bits << width) | code
        count += width
        while count >= 8:
            count -= 8
            packed.append((bits >> count) & 0xFF)
        bits &= (1 << count) - 1
        # Every code after the first stores one entry until the table is full.
        if i >= 2 and code != 257 and made < 4096:
            made += 1
            if made + 1 >= (1 << width) and width < 12:
                width += 1
    if count:
        packed.append((bits << (8 - count)) & 0xFF)
    return bytes(packed)


def filled_paths(count):
    """count filled paths, each a triangle over most of the page in a colour of its own: every
    one costs the drawing of a few hundred thousand pixels, and no two are alike."""
    lines = []
    for i in range(count):
        x, y = 20 + i % 97, 30 + i % 89
        lines.append(b"%.2f %.2f %.2f rg %d %d m %d %d l %d %d l f\n"
                     % (i % 7 / 7, i % 11 / 11, i % 13 / 13, x, y, x + 480, y + 37, x + 211, y + 640))
    return b"".join(lines)


def function_shading(steps):
    """A Type 1 shading over the unit square, scaled to the page, and its Type 4 function of
    about steps operators: x and y mixed, then squared and mirrored over and over."""
    body = b"{ add 0.5 mul " + b"dup mul 1 exch sub " * max(1, steps // 5) + b"dup dup }"
    function = stream(body, b"/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] ")
    shading = b"<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1 0 1] /Matrix [612 0 0 792 0 0] /Function 7 0 R >>"
    return shading, function


def write_page_pdf(path, content, resources, more):
    """A one-page file: the page's content and resources (objects 4 and 5), then the objects
    more, numbered from 6."""
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources 5 0 R /Contents 4 0 R >>",
        stream(content),
        resources,
    ] + more
    write(path, pdf_file(objects))


def write_shading_pdf(path, steps):
    shading, function = function_shading(steps)
    write_page_pdf(path, SQUARE + b"/Sh0 sh\n", b"<< /Shading << /Sh0 6 0 R >> >>", [shading, function])


IMAGE_KINDS = {
    ".jpg": b"/Filter /DCTDecode /ColorSpace /DeviceRGB /BitsPerComponent 8",
    ".jpeg": b"/Filter /DCTDecode /ColorSpace /DeviceRGB /BitsPerComponent 8",
    ".jp2": b"/Filter /JPXDecode",
    ".j2k": b"/Filter /JPXDecode",
    ".jb2": b"/Filter /JBIG2Decode /ColorSpace /DeviceGray /BitsPerComponent 1",
}


def write_image_pdf(path, picture, width, height):
    """A page showing the picture file (its kind by its name's ending) over the whole page."""
    kind = IMAGE_KINDS[picture[picture.rfind("."):].lower()]
    with open(picture, "rb") as f:
        data = f.read()
    image = stream(data, b"/Type /XObject /Subtype /Image /Width %d /Height %d %s " % (width, height, kind))
    write_page_pdf(path, SQUARE + b"q 612 0 0 792 0 0 cm /Im0 Do Q\n", b"<< /XObject << /Im0 6 0 R >> >>", [image])


def write_fax_pdf(path, count):
    side = 8192
    # Every row white like the one above: one vertical-mode bit a row. The pictures are alike
    # but each is an object of its own, cached apart.
    data = b"\xff" * (side // 8)
    names = b"".join(b"/Im%d %d 0 R " % (i, 6 + i) for i in range(count))
    content = SQUARE + b"".join(b"q 20 0 0 20 %d %d cm /Im%d Do Q\n" % (20 + 25 * (i % 23), 40 + 25 * (i // 23), i)
                                for i in range(count))
    image = stream(data, b"/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray"
                         b" /BitsPerComponent 1 /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns %d >> "
                   % (side, side, side))
    write_page_pdf(path, content, b"<< /XObject << " + names + b">> >>", [image] * count)


def write_predictor_pdf(path, side):
    """A side x side RGB ramp behind TIFF predictor 2: each row's first pixel, then the same
    difference to the left all along, so the rows compress to almost nothing."""
    packer = zlib.compressobj(9)
    pieces = []
    rest = b"\x01\x00\x00" * (side - 1)
    for y in range(side):
        pieces.append(packer.compress(bytes((y % 256, y // 32 % 256, 128)) + rest))
    data = b"".join(pieces) + packer.flush()
    image = stream(data, b"/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB"
                         b" /BitsPerComponent 8 /Filter /FlateDecode"
                         b" /DecodeParms << /Predictor 2 /Colors 3 /Columns %d >> " % (side, side, side))
    write_page_pdf(path, SQUARE + b"q 612 0 0 792 0 0 cm /Im0 Do Q\n", b"<< /XObject << /Im0 6 0 R >> >>", [image])


def write_masked_pdf(path, image_size, picture, mask_size, mask_bits, mask):
    """A page showing a DeviceRGB picture of image_size with a DeviceGray soft mask of
    mask_size and mask_bits, both Flate-compressed, over most of the page."""
    image = stream(zlib.compress(picture, 9), b"/Type /XObject /Subtype /Image /Width %d /Height %d"
                   b" /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode /SMask 7 0 R " % image_size)
    smask = stream(zlib.compress(mask, 9), b"/Type /XObject /Subtype /Image /Width %d /Height %d"
                   b" /ColorSpace /DeviceGray /BitsPerComponent %d /Filter /FlateDecode " % (mask_size + (mask_bits,)))
    write_page_pdf(path, SQUARE + b"q 512 0 0 692 50 50 cm /Im0 Do Q\n", b"<< /XObject << /Im0 6 0 R >> >>",
                   [image, smask])


def write_crossed_mask_pdf(path, side):
    picture = b"".join(bytes((x % 256, 255 - x % 256, 128)) for x in range(side))
    mask = bytes(y * 255 // max(side - 1, 1) for y in range(side))
    write_masked_pdf(path, (side, 1), picture, (1, side), 8, mask)


def write_large_mask_pdf(path, side):
    picture = b"".join(bytes((x * 4, y * 5, 128)) for y in range(48) for x in range(64))
    # A disc: set bits inside, clear outside.
    rows = []
    radius2 = (side // 2) ** 2
    row_bytes = (side + 7) // 8
    for y in range(side):
        dy = y - side // 2
        half = int((radius2 - dy * dy) ** 0.5) if dy * dy <= radius2 else 0
        lo, hi = max(side // 2 - half, 0), min(side // 2 + half, side)
        bits = ((1 << (hi - lo)) - 1) << (8 * row_bytes - hi) if hi > lo else 0
        rows.append(bits.to_bytes(row_bytes, "big"))
    write_masked_pdf(path, (64, 48), picture, (side, side), 1, b"".join(rows))


def write_noise_ppm(path, width, height):
    """A colour picture of noise (the same for the same size), which no coder can shrink."""
    rng = random.Random(width * 65537 + height)
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (width, height))
        for _ in range(height):
            f.write(rng.randbytes(3 * width))


def write_pdf(path, filters, data):
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents [4 0 R 5 0 R] >>",
        stream(SQUARE),
        stream(data, after=b" /Filter [%s]" % filters),
    ]
    write(path, pdf_file(objects))


def write_jbig2_pdf(path, data):
    """A page showing the JBIG2 stream data as ten separate 90 x 60 images, two rows of five."""
    names = b"".join(b"/Im%d %d 0 R " % (i, 6 + i) for i in range(10))
    content = SQUARE + b"".join(b"q 90 0 0 60 %d %d cm /Im%d Do Q\n" % (50 + 100 * (i % 5), 300 + 100 * (i // 5), i)
                                for i in range(10))
    image = stream(data, b"/Type /XObject /Subtype /Image /Width 90 /Height 60 /ColorSpace /DeviceGray"
                         b" /BitsPerComponent 1 /Filter /JBIG2Decode ")
    write_page_pdf(path, content, b"<< /XObject << " + names + b">> >>", [image] * 10)


def pdf_file(objects, **options):
    """A whole file of the object bodies, numbered from 1 (object 1 the catalog); options as
    pdfwrite.pdf_file takes them."""
    return pdfwrite.pdf_file(objects, "1.4", **options)


TEXT_LINE = b"Damaged but readable"
TEXT_CONTENT = b"BT /F1 24 Tf 72 700 Td (" + TEXT_LINE + b") Tj ET"
FONT = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"
PASSWORD_PAD = bytes.fromhex("28BF4E5E4E758A4164004E56FFFA01082E2E00B6D0683E802F0CA9FE6453697A")


def text_page(content_dict=b"", contents=b"4 0 R", stream_body=None):
    """The objects of a page showing TEXT_LINE: catalog, pages, page, content (object 4), font."""
    body = stream_body if stream_body is not None else stream(TEXT_CONTENT, after=content_dict)
    return [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >>"
        b" /Contents " + contents + b" >>",
        body,
        FONT,
    ]


def with_length(length):
    return b"<< /Length " + length + b" >>\nstream\n" + TEXT_CONTENT + b"\nendstream"


def rc4(key, data):
    state = list(range(256))
    j = 0
    for i in range(256):
        j = (j + state[i] + key[i % len(key)]) % 256
        state[i], state[j] = state[j], state[i]
    out = bytearray()
    i = j = 0
    for byte in data:
        i = (i + 1) % 256
        j = (j + state[i]) % 256
        state[i], state[j] = state[j], state[i]
        out.append(byte ^ state[(state[i] + state[j]) % 256])
    return bytes(out)


def rc4_encrypted_page(written_length):
    """A page encrypted with a 128-bit RC4 key (revision 3) under the empty user password, whose
    /Encrypt says /Length written_length."""
    doc_id = hashlib.md5(b"orvane damaged file").digest()
    permissions = -4
    n = 16

    def hashed_key(seed):
        digest = hashlib.md5(seed).digest()
        for _ in range(50):
            digest = hashlib.md5(digest[:n]).digest()
        return digest[:n]

    def twenty_passes(key, data):
        for i in range(20):
            data = rc4(bytes(b ^ i for b in key), data)
        return data

    owner_key = hashed_key((b"owner" + PASSWORD_PAD)[:32])
    owner = twenty_passes(owner_key, PASSWORD_PAD)
    file_key = hashed_key(PASSWORD_PAD + owner + struct.pack("<i", permissions) + doc_id)
    user = twenty_passes(file_key, hashlib.md5(PASSWORD_PAD + doc_id).digest()) + bytes(16)
    object_key = hashlib.md5(file_key + struct.pack("<I", 4)[:3] + b"\0\0").digest()[:min(n + 5, 16)]
    data = rc4(object_key, TEXT_CONTENT)
    objects = text_page(stream_body=stream(data))
    objects.append(b"<< /Filter /Standard /V 2 /R 3 /Length " + written_length + b" /P %d /O <%s> /U <%s> >>"
                   % (permissions, owner.hex().encode(), user.hex().encode()))
    trailer = b" /Encrypt 6 0 R /ID [<%s> <%s>]" % (doc_id.hex().encode(), doc_id.hex().encode())
    return pdf_file(objects, trailer_extra=trailer)


def damaged_files():
    """name -> bytes of every damaged file."""
    deep = 100000
    no_endstream = b"<< /Length %d >>\nstream\n" % len(TEXT_CONTENT) + TEXT_CONTENT + b"\n"
    return {
        "stream_length_negative": pdf_file(text_page(stream_body=with_length(b"-5"))),
        "stream_length_huge": pdf_file(text_page(stream_body=with_length(b"99999999"))),
        "stream_length_huge_number": pdf_file(text_page(stream_body=with_length(b"99999999999999999999999"))),
        "stream_length_self_reference": pdf_file(text_page(stream_body=with_length(b"4 0 R"))),
        "stream_no_endstream": pdf_file(text_page(stream_body=no_endstream)),
        # The page's content reference inside the arrays, the content's parameters inside the
        # dictionaries: no reader that stops at some depth finds the page's text.
        "nesting_arrays_deep": pdf_file(text_page(contents=b"[" * deep + b"4 0 R" + b"]" * deep)),
        "nesting_dictionaries_deep": pdf_file(text_page(
            content_dict=b" /DecodeParms " + b"<< /A " * deep + b"1" + b" >>" * deep)),
        "xref_entry_gen_huge": pdf_file(text_page(), generations={3: 99999}),
        "enc_rc4_128_length_negative": rc4_encrypted_page(b"-128"),
    }


def content_astray():
    """A one-page file whose content stream says a /Length beyond the file and whose
    cross-reference entry points 40 bytes into the stream's own data: the page is found, its
    content is not."""
    data = pdf_file(text_page(stream_body=with_length(b"99999999")))
    head, table = data.split(b"\nxref\n", 1)
    lines = table.split(b"\n")
    # lines[0] is the subsection "0 6", lines[1 + n] object n's entry.
    lines[5] = b"%010d 00000 n " % (int(lines[5][:10]) + 40)
    return head + b"\nxref\n" + b"\n".join(lines)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "damaged":
        os.makedirs(sys.argv[2], exist_ok=True)
        for name, data in damaged_files().items():
            write(os.path.join(sys.argv[2], name + ".pdf"), data)
        return
    if len(sys.argv) == 4 and sys.argv[1] == "jbig2":
        with open(sys.argv[3], "rb") as f:
            write_jbig2_pdf(sys.argv[2], f.read())
        return
    if len(sys.argv) in (3, 4) and sys.argv[1] == "shading":
        write_shading_pdf(sys.argv[2], int(sys.argv[3]) if len(sys.argv) == 4 else 300)
        return
    if len(sys.argv) == 6 and sys.argv[1] == "image":
        write_image_pdf(sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5]))
        return
    if len(sys.argv) in (3, 4) and sys.argv[1] == "fax":
        write_fax_pdf(sys.argv[2], int(sys.argv[3]) if len(sys.argv) == 4 else 120)
        return
    if len(sys.argv) == 5 and sys.argv[1] == "noise":
        write_noise_ppm(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
        return
    pictures = {"predictor": write_predictor_pdf, "crossed-mask": write_crossed_mask_pdf,
                "large-mask": write_large_mask_pdf}
    if len(sys.argv) in (3, 4) and sys.argv[1] in pictures:
        pictures[sys.argv[1]](sys.argv[2], int(sys.argv[3]) if len(sys.argv) == 4 else 8192)
        return
    if len(sys.argv) not in (3, 4) or sys.argv[1] not in ("flate", "lzw", "paths"):
        sys.exit(__doc__)
    if sys.argv[1] == "paths":
        count = int(sys.argv[3]) * 1000 if len(sys.argv) == 4 else 250000
        write_pdf(sys.argv[2], b"/FlateDecode", zlib.compress(filled_paths(count), 6))
        return
    size = int(sys.argv[3]) << 20 if len(sys.argv) == 4 else 1 << 30
    if sys.argv[1] == "flate":
        write_pdf(sys.argv[2], b"/FlateDecode /FlateDecode", blanks_flated_twice(size))
    else:
        write_pdf(sys.argv[2], b"/FlateDecode /LZWDecode", zlib.compress(lzw_filled_table(size), 9))


if __name__ == "__main__":
    main()
