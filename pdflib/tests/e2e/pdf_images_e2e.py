#!/usr/bin/python3
"""End-to-end test of orvane-pdf-images: PDF files holding images of every kind the tool reads
are made here on the fly, and each written picture is compared with its source or with the
reference decoder (opj_decompress, djpeg, jbig2dec).

usage: pdf_images_e2e.py <orvane-pdf-images> <write_jbig2_fixtures>
"""
import io
import os
import random
import re
import subprocess
import sys
import tempfile
import unittest
import zlib

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
import pdfwrite  # noqa: E402
from pdfwrite import tiff_strip  # noqa: E402

TOOL = None
JBIG2_WRITER = None


# ---- PDF files ----

class PdfFile:
    """A PDF file of numbered objects; streams are a dictionary text and their data."""

    def __init__(self):
        self.objects = []

    def add(self, body):
        self.objects.append(body if isinstance(body, bytes) else body.encode("latin-1"))
        return len(self.objects)

    def stream(self, dictionary, data):
        return self.add(pdfwrite.stream(data, dictionary.encode("latin-1") + b" "))

    def image(self, width, height, data, extra="", bpc=1, space="/DeviceGray"):
        return self.stream("/Type /XObject /Subtype /Image /Width %d /Height %d /BitsPerComponent %d "
                           "/ColorSpace %s %s" % (width, height, bpc, space, extra), data)

    def save(self, path, pages, pages_extra="", cycle=False):
        """pages: (content bytes, resources text) each; resources may be empty when inherited.
        cycle puts the page tree among its own kids."""
        tree = len(self.objects) + 1
        kids = []
        self.add(b"")  # the page tree, filled in below
        for content, resources in pages:
            contents = self.stream("", content)
            kids.append(self.add("<< /Type /Page /Parent %d 0 R /MediaBox [0 0 100 100] /Contents %d 0 R %s >>"
                                 % (tree, contents, "/Resources " + resources if resources else "")))
        self.objects[tree - 1] = ("<< /Type /Pages /Kids [%s] /Count %d %s >>" % (
            " ".join("%d 0 R" % k for k in kids + ([tree] if cycle else [])), len(kids), pages_extra)).encode()
        catalog = self.add("<< /Type /Catalog /Pages %d 0 R >>" % tree)
        pdfwrite.write(path, pdfwrite.pdf_file(self.objects, "1.7", binary=True, root=catalog))


def one_image_pdf(path, image_object):
    """A one-page PDF drawing image_object(pdf) (which answers its object number) once."""
    pdf = PdfFile()
    number = image_object(pdf)
    pdf.save(path, [(b"q 100 0 0 100 0 0 cm /Im0 Do Q", "<< /XObject << /Im0 %d 0 R >> >>" % number)])


# ---- pictures ----

def run(args, **kwargs):
    return subprocess.run(args, check=True, capture_output=True, **kwargs)


def text_like_bitmap(width, height, seed):
    """A 1-bit picture with runs and blobs of every length, like a scanned page."""
    rng = random.Random(seed)
    picture = Image.new("1", (width, height), 1)
    pixels = picture.load()
    for _ in range(width * height // 60):
        x, y = rng.randrange(width), rng.randrange(height)
        w, h = rng.randrange(1, 12), rng.randrange(1, 6)
        for yy in range(y, min(height, y + h)):
            for xx in range(x, min(width, x + w)):
                pixels[xx, yy] = 0
    return picture


def smooth_rgb(width, height):
    return Image.frombytes("RGB", (width, height), bytes(
        v for y in range(height) for x in range(width)
        for v in ((x * 255) // width, (y * 255) // height, ((x + y) * 255) // (width + height))))


def rgb_of(path):
    with Image.open(path) as picture:
        return picture.convert("RGB")


def png_checked(testcase, path):
    testcase.assertTrue(os.path.exists(path), path + " was not written")
    result = subprocess.run(["pngcheck", "-q", path], capture_output=True, text=True)
    testcase.assertEqual(result.returncode, 0, result.stdout + result.stderr)
    return rgb_of(path)


class ToolTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.tmp = self.dir.name

    def tearDown(self):
        self.dir.cleanup()

    def path(self, name):
        return os.path.join(self.tmp, name)

    def extract(self, pdf, *options, expect_status=0):
        out = self.path("out-" + os.path.basename(pdf))
        result = subprocess.run([TOOL, *options, pdf, out], capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, expect_status, result.stderr)
        self.stderr = result.stderr
        self.stdout = result.stdout
        return out

    def assertSamePicture(self, written, expected, name):
        self.assertEqual(written.size, expected.size, name)
        self.assertEqual(written.tobytes(), expected.convert("RGB").tobytes(), name + ": pixels differ")


class FaxImages(ToolTest):
    def test_group_4_made_by_img2pdf(self):
        source = text_like_bitmap(211, 97, 1)
        source.save(self.path("page.pbm"))
        run(["pamtotiff", "-g4", "-rowsperstrip", "1000", "-output", self.path("page.tif"), self.path("page.pbm")])
        run(["img2pdf", "-o", self.path("g4.pdf"), self.path("page.tif")])
        with open(self.path("g4.pdf"), "rb") as f:
            self.assertIn(b"/CCITTFaxDecode", f.read())
        out = self.extract(self.path("g4.pdf"))
        self.assertSamePicture(png_checked(self, os.path.join(out, "p1-0.png")), source, "G4")

    def test_group_3_streams(self):
        source = text_like_bitmap(123, 64, 2)
        source.save(self.path("page.pbm"))
        one_d = run(["pbmtog3", "-nofixedwidth", self.path("page.pbm")]).stdout
        coded_2d = {}
        for fill in (False, True):
            tif = self.path("page-%d.tif" % fill)
            run(["pamtotiff", "-g3", "-2d", *(["-fill"] if fill else []), "-rowsperstrip", "1000", "-output", tif,
                 self.path("page.pbm")])
            coded_2d[fill] = tiff_strip(tif)
        white_below = Image.new("1", (123, 64 + 20), 1)
        white_below.paste(source, (0, 0))
        # (name, data, DecodeParms, extra image entries, image height, expected picture)
        cases = [
            ("1-D", one_d, "/K 0 /Columns 123", "", 64, source),
            ("1-D, /Rows beyond the data", one_d, "/K 0 /Columns 123 /Rows 84", "", 84, white_below),
            ("1-D, BlackIs1 with an inverting /Decode", one_d, "/K 0 /Columns 123 /BlackIs1 true", "/Decode [1 0]",
             64, source),
            ("2-D", coded_2d[False], "/K 1 /Columns 123 /Rows 64", "", 64, source),
            ("2-D, byte-aligned end-of-line codes", coded_2d[True], "/K 4 /Columns 123 /EncodedByteAlign true", "",
             64, source),
        ]
        for name, data, parms, extra, height, expected in cases:
            with self.subTest(name):
                pdf = self.path("g3.pdf")
                one_image_pdf(pdf, lambda p: p.image(
                    123, height, data, "/Filter /CCITTFaxDecode /DecodeParms << %s >> %s" % (parms, extra)))
                out = self.extract(pdf)
                self.assertSamePicture(png_checked(self, os.path.join(out, "p1-0.png")), expected, name)


class CodedImages(ToolTest):
    def test_jpeg_2000_matches_opj_decompress(self):
        rgb = smooth_rgb(67, 45)
        rgb.save(self.path("rgb.ppm"))
        gray16 = self.path("gray16.pgm")
        with open(gray16, "wb") as f:
            f.write(b"P5\n37 29\n65535\n" + b"".join(
                ((x * 1791 + y * 977) % 65536).to_bytes(2, "big") for y in range(29) for x in range(37)))
        for name, source, depth in (("8-bit RGB", self.path("rgb.ppm"), 255), ("16-bit gray", gray16, 65535)):
            with self.subTest(name):
                jp2 = self.path("image.jp2")
                run(["opj_compress", "-n", "3", "-i", source, "-o", jp2])
                reference = source.replace(".p", ".ref.p")
                run(["opj_decompress", "-i", jp2, "-o", reference])
                with open(jp2, "rb") as f:
                    data = f.read()
                with open(reference, "rb") as f:
                    ref = f.read()
                width, height, maxval, samples = parse_pnm(ref)
                self.assertEqual(maxval, depth)
                one_image_pdf(self.path("jpx.pdf"), lambda p: p.stream(
                    "/Type /XObject /Subtype /Image /Width %d /Height %d /Filter /JPXDecode" % (width, height), data))
                out = self.extract(self.path("jpx.pdf"))
                written = png_checked(self, os.path.join(out, "p1-0.png"))
                if maxval == 65535:
                    levels = bytes(int.from_bytes(samples[i:i + 2], "big") * 255 // 65535
                                   for i in range(0, len(samples), 2))
                    expected = Image.frombytes("L", (width, height), levels)
                else:
                    expected = Image.frombytes("RGB", (width, height), samples)
                self.assertSamePicture(written, expected, name)

    def test_dct_matches_djpeg_and_jpeg_output_is_baseline_at_the_quality(self):
        source = smooth_rgb(80, 50)
        source.save(self.path("rgb.ppm"))
        jpeg = run(["cjpeg", "-quality", "90", self.path("rgb.ppm")]).stdout
        reference = Image.open(io.BytesIO(run(["djpeg", "-pnm"], input=jpeg).stdout)).convert("RGB")
        one_image_pdf(self.path("dct.pdf"), lambda p: p.image(80, 50, jpeg, "/Filter /DCTDecode", 8, "/DeviceRGB"))
        out = self.extract(self.path("dct.pdf"))
        self.assertSamePicture(png_checked(self, os.path.join(out, "p1-0.png")), reference, "DCT")

        # --jpeg 75 of a lossless source: a baseline JPEG with cjpeg's quality-75 tables, close to the source.
        raw = source.tobytes()
        one_image_pdf(self.path("raw.pdf"), lambda p: p.image(80, 50, zlib.compress(raw), "/Filter /FlateDecode", 8,
                                                             "/DeviceRGB"))
        out = self.extract(self.path("raw.pdf"), "--jpeg", "75")
        self.assertFalse(os.path.exists(os.path.join(out, "p1-0.png")))
        with open(os.path.join(out, "p1-0.jpg"), "rb") as f:
            written = f.read()
        markers = jpeg_markers(written)
        self.assertIn(0xC0, markers, "no baseline frame")
        self.assertFalse({0xC1, 0xC2, 0xC3} & set(markers), "not a baseline JPEG")
        cjpeg75 = run(["cjpeg", "-quality", "75", self.path("rgb.ppm")]).stdout
        self.assertEqual(jpeg_segments(written, 0xDB), jpeg_segments(cjpeg75, 0xDB), "quantisation tables")
        decoded = Image.open(io.BytesIO(written)).convert("RGB")
        self.assertEqual(decoded.size, source.size)
        reference = Image.open(io.BytesIO(cjpeg75)).convert("RGB").tobytes()
        error, reference_error = (sum((a - b) ** 2 for a, b in zip(picture, raw)) / len(raw)
                                  for picture in (decoded.tobytes(), reference))
        self.assertLess(error, 1.2 * reference_error + 1, "mean squared error against the source")


def parse_pnm(data):
    fields = re.match(rb"(P[56])\s+(?:#[^\n]*\n)*(\d+)\s+(\d+)\s+(\d+)\s", data)
    return int(fields[2]), int(fields[3]), int(fields[4]), data[fields.end():]


def jpeg_markers(data):
    return [marker for marker, _ in jpeg_segment_list(data)]


def jpeg_segments(data, marker):
    return [body for m, body in jpeg_segment_list(data) if m == marker]


def jpeg_segment_list(data):
    """The marker segments before the first scan."""
    segments, at = [], 2
    while at + 4 <= len(data) and data[at] == 0xFF:
        marker, length = data[at + 1], int.from_bytes(data[at + 2:at + 4], "big")
        segments.append((marker, data[at + 4:at + 2 + length]))
        if marker == 0xDA:
            break
        at += 2 + length
    return segments


class SampledImages(ToolTest):
    def test_sample_layouts_and_colour_spaces(self):
        rng = random.Random(3)
        palette = bytes(rng.randrange(256) for _ in range(3 * 16))
        gray8 = bytes(rng.randrange(256) for _ in range(9 * 7))
        rgb16 = bytes(rng.randrange(256) for _ in range(5 * 4 * 6))
        bits = bytes(rng.randrange(256) for _ in range(2 * 6))  # 13 pixels a row: 2 bytes
        nibbles = bytes(rng.randrange(256) for _ in range(3 * 5))  # 5 pixels of 4 bits a row: 3 bytes

        def bit(row, x, width_bytes, data, depth):
            byte = data[row * width_bytes + (x * depth) // 8]
            return (byte >> (8 - depth - (x * depth) % 8)) & ((1 << depth) - 1)

        # (name, width, height, bits, colour space, extra entries, data, expected RGB bytes)
        cases = [
            ("1-bit gray, rows padded", 13, 6, 1, "/DeviceGray", "", bits,
             bytes(v for y in range(6) for x in range(13) for v in [255 * bit(y, x, 2, bits, 1)] * 3)),
            ("8-bit gray", 9, 7, 8, "/DeviceGray", "", gray8, bytes(v for g in gray8 for v in (g, g, g))),
            ("8-bit gray, inverting /Decode", 9, 7, 8, "/DeviceGray", "/Decode [1 0]", gray8,
             bytes(v for g in gray8 for v in [255 - g] * 3)),
            # 16-bit samples keep their high-order byte.
            ("16-bit RGB", 5, 4, 16, "/DeviceRGB", "", rgb16, bytes(rgb16[i] for i in range(0, len(rgb16), 2))),
            ("4-bit indexed RGB", 5, 5, 4, "[/Indexed /DeviceRGB 15 <%s>]" % palette.hex(), "", nibbles,
             b"".join(palette[3 * bit(y, x, 3, nibbles, 4):3 * bit(y, x, 3, nibbles, 4) + 3]
                      for y in range(5) for x in range(5))),
        ]
        for name, width, height, depth, space, extra, data, expected in cases:
            with self.subTest(name):
                pdf = self.path("sampled.pdf")
                one_image_pdf(pdf, lambda p: p.image(width, height, zlib.compress(data),
                                                     "/Filter /FlateDecode " + extra, depth, space))
                out = self.extract(pdf)
                self.assertSamePicture(png_checked(self, os.path.join(out, "p1-0.png")),
                                       Image.frombytes("RGB", (width, height), expected), name)

    def test_drawing_order_forms_masks_and_pages(self):
        """Two pages under a page tree that holds itself, the first with inherited resources."""
        def gray(level):
            return lambda p: p.image(2, 2, bytes([level] * 4), "", 8)

        pdf = PdfFile()
        images = [gray(level)(pdf) for level in (10, 20, 30, 40)]
        mask = pdf.image(2, 2, bytes([0, 85, 170, 255]), "", 8)
        masked = pdf.image(2, 2, bytes([50] * 4), "/SMask %d 0 R" % mask, 8)
        form = pdf.stream("/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /A %d 0 R >> >>"
                          % images[2], b"/A Do")
        # Strings, comments and inline image data that look like operators draw nothing; the
        # inline image is an image of its own (its pixel (1, 1) is the "2" of its data).
        content1 = (b"/Im#31 Do (/Im2 Do) Tj % /Im2 Do\n/Fm Do "
                    b"BI /W 2 /H 2 /BPC 8 /CS /G ID /Im2 Do\nEI /Im1 Do /Im3 Do")
        pdf.save(self.path("order.pdf"), [
            (content1, ""),  # resources inherited from the page tree
            (b"/Im1 Do", "<< /XObject << /Im1 %d 0 R >> >>" % masked),
        ], "/Resources << /XObject << /Im1 %d 0 R /Im2 %d 0 R /Im3 %d 0 R /Fm %d 0 R >> >>"
           % (images[0], images[1], images[3], form), cycle=True)
        out = self.extract(self.path("order.pdf"), "--time")
        levels = {}
        for name in sorted(os.listdir(out)):
            picture = png_checked(self, os.path.join(out, name))
            levels[name] = picture.getpixel((1, 1))[0]
        self.assertEqual(levels, {"p1-0.png": 10, "p1-1.png": 30, "p1-2.png": ord("2"), "p1-3.png": 10,
                                  "p1-4.png": 40, "p2-0.png": 50, "p2-0-mask.png": 255})
        self.assertEqual(rgb_of(os.path.join(out, "p2-0-mask.png")).tobytes()[::3], bytes([0, 85, 170, 255]))
        timed = re.findall(r"^(p\d+-\d+(?:-mask)?) (\d+)$", self.stdout, re.M)
        # A mask is decoded with its image, in one timed decode.
        self.assertEqual([stem for stem, _ in timed], ["p1-0", "p1-1", "p1-2", "p1-3", "p1-4", "p2-0"])

    def test_a_damaged_image_is_reported_and_the_others_written(self):
        pdf = PdfFile()
        good = pdf.image(3, 1, zlib.compress(bytes([1, 2, 3])), "/Filter /FlateDecode", 8)
        cases = {
            "Bad": pdf.image(3, 1, b"x\x9c not Flate data", "/Filter /FlateDecode", 8),
            "Short": pdf.image(3, 4, bytes([1, 2, 3]), "", 8),
            "Jbig": pdf.image(8, 8, b"\x00\x00\x00\x00\x30\x01", "/Filter /JBIG2Decode"),
            "Jpx": pdf.stream("/Subtype /Image /Width 4 /Height 4 /Filter /JPXDecode", b"\x00\x00\x00\x0cjP  junk"),
            "Dct": pdf.image(4, 4, b"\xff\xd8\xff\xdb\x00", "/Filter /DCTDecode", 8),
            "Hex": pdf.image(3, 1, b"0102>", "/Filter /ASCIIHexDecode", 8),
            "Huge": pdf.image(1 << 20, 1 << 20, b"", "", 8),
        }
        names = list(cases)
        content = b" ".join(b"/%s Do /Good Do" % n.encode() for n in names)
        resources = " ".join("/%s %d 0 R" % (n, number) for n, number in cases.items())
        pdf.save(self.path("damaged.pdf"), [(content, "<< /XObject << /Good %d 0 R %s >> >>" % (good, resources))])
        out = self.extract(self.path("damaged.pdf"), expect_status=1)
        for i in range(len(names)):
            with self.subTest(names[i]):
                self.assertIn("p1-%d:" % (2 * i), self.stderr)
                self.assertFalse(os.path.exists(os.path.join(out, "p1-%d.png" % (2 * i))))
                self.assertEqual(png_checked(self, os.path.join(out, "p1-%d.png" % (2 * i + 1))).tobytes()[::3],
                                 bytes([1, 2, 3]))

    def test_unreadable_input(self):
        with open(self.path("not.pdf"), "wb") as f:
            f.write(b"plain text")
        for args in ([self.path("not.pdf")], [self.path("missing.pdf")], ["--jpeg", "0", self.path("not.pdf")]):
            with self.subTest(args):
                result = subprocess.run([TOOL, *args, self.path("out")], capture_output=True, text=True)
                self.assertEqual(result.returncode, 1)
                self.assertTrue(result.stderr.strip())


def peer_pictures(testcase, pdf):
    """The pictures pdfimages -png writes for pdf, in its numbering, as RGB images."""
    folder = testcase.path("peer")
    os.makedirs(folder, exist_ok=True)
    for name in os.listdir(folder):
        os.remove(os.path.join(folder, name))
    run(["pdfimages", "-png", pdf, os.path.join(folder, "i")])
    return [Image.open(os.path.join(folder, name)).convert("RGB") for name in sorted(os.listdir(folder))]


def mean_difference(a, b):
    pixels_a, pixels_b = a.tobytes(), b.tobytes()
    return sum(abs(x - y) for x, y in zip(pixels_a, pixels_b)) / max(len(pixels_a), 1)


class PeerImages(ToolTest):
    """Pictures of generated PDF files against those of pdfimages: lossless ones exactly, JPEG
    ones within a small mean difference."""

    def assertLike(self, written, expected, name, tolerance):
        self.assertEqual(written.size, expected.size, name)
        if tolerance == 0:
            self.assertEqual(written.convert("RGB").tobytes(), expected.tobytes(), name + ": pixels differ")
        else:
            self.assertLessEqual(mean_difference(written.convert("RGB"), expected), tolerance, name)

    def test_img2pdf_pictures(self):
        rgb = smooth_rgb(61, 37)
        sources = {
            "PNG RGB": (rgb, "png", 0),
            "PNG gray": (rgb.convert("L"), "png", 0),
            "PNG palette": (rgb.convert("P", palette=Image.ADAPTIVE, colors=16), "png", 0),
            "JPEG RGB": (rgb, "jpg", 2),
            "JPEG gray": (rgb.convert("L"), "jpg", 2),
            "JPEG CMYK": (rgb.convert("CMYK"), "jpg", 3),
        }
        for name, (picture, extension, tolerance) in sources.items():
            with self.subTest(name):
                source = self.path("source." + extension)
                picture.save(source, quality=90) if extension == "jpg" else picture.save(source)
                pdf = self.path("img2pdf.pdf")
                run(["img2pdf", "-o", pdf, source])
                out = self.extract(pdf)
                self.assertLike(png_checked(self, os.path.join(out, "p1-0.png")), peer_pictures(self, pdf)[0], name,
                                tolerance)

    def test_masks_stencils_cmyk_jpeg_and_inline_images(self):
        from PIL import ImageCms
        srgb = ImageCms.ImageCmsProfile(ImageCms.createProfile("sRGB")).tobytes()
        rng = random.Random(5)
        rgb = bytes(rng.randrange(256) for _ in range(6 * 4 * 3))
        alpha = bytes(rng.randrange(256) for _ in range(6 * 4))
        stencil = bytes(rng.randrange(256) for _ in range(2 * 5))  # 13 x 5 a row of 2 bytes
        cmyk = io.BytesIO()
        Image.frombytes("CMYK", (8, 8), bytes(rng.randrange(256) for _ in range(8 * 8 * 4))).save(cmyk, "JPEG",
                                                                                                  quality=95)
        pdf = PdfFile()
        mask = pdf.image(6, 4, zlib.compress(alpha), "/Filter /FlateDecode", 8)
        masked = pdf.image(6, 4, zlib.compress(rgb), "/Filter /FlateDecode /SMask %d 0 R" % mask, 8, "/DeviceRGB")
        stencil_image = pdf.stream("/Type /XObject /Subtype /Image /Width 13 /Height 5 /ImageMask true", stencil)
        # An Adobe CMYK JPEG holds inverted samples; writers say so with /Decode.
        jpeg = pdf.image(8, 8, cmyk.getvalue(), "/Filter /DCTDecode /Decode [1 0 1 0 1 0 1 0]", 8, "/DeviceCMYK")
        profile = pdf.stream("/N 3", srgb)
        palette = b"/G\x00\x00\xff\x00(\\)\x80"
        content = (b"/A Do /S Do /J Do "
                   b"BI /W 2 /H 2 /BPC 8 /CS /CS0 ID " + rgb[:12] + b" EI "
                   b"BI /W 3 /H 1 /BPC 8 /CS [/I /RGB 2 (" + palette.replace(b"\\", b"\\\\").replace(b"(", b"\\(")
                   .replace(b")", b"\\)") + b")] ID \x00\x01\x02 EI "
                   b"BI /W 13 /H 5 /IM true ID " + stencil + b" EI")
        pdf.save(self.path("mixed.pdf"), [(content, "<< /XObject << /A %d 0 R /S %d 0 R /J %d 0 R >> "
                                                    "/ColorSpace << /CS0 [/ICCBased %d 0 R] >> >>"
                                           % (masked, stencil_image, jpeg, profile))])
        out = self.extract(self.path("mixed.pdf"))
        peers = peer_pictures(self, self.path("mixed.pdf"))
        # pdfimages numbers a soft mask right after its image.
        expected = [("p1-0.png", 0, 0), ("p1-0-mask.png", 1, 0), ("p1-1.png", 2, 0), ("p1-2.png", 3, 3),
                    ("p1-3.png", 4, 1), ("p1-4.png", 5, 0), ("p1-5.png", 6, 0)]
        self.assertEqual(len(peers), len(expected))
        for name, index, tolerance in expected:
            with self.subTest(name):
                self.assertLike(png_checked(self, os.path.join(out, name)), peers[index], name, tolerance)
        self.assertEqual(rgb_of(os.path.join(out, "p1-4.png")).tobytes(), palette[:9])


class JBIG2Images(ToolTest):
    def test_fixtures_decode_like_jbig2dec(self):
        folder = self.path("jbig2")
        run([JBIG2_WRITER, folder])
        with open(os.path.join(folder, "list.txt")) as f:
            fixtures = [line.split() for line in f if line.strip()]
        self.assertTrue(any(kind == "file" for _, kind in fixtures))
        self.assertTrue(any(os.path.exists(os.path.join(folder, n + ".globals")) for n, _ in fixtures))
        for name, kind in fixtures:
            with self.subTest(name):
                data_path = os.path.join(folder, name + ".jb2")
                globals_path = os.path.join(folder, name + ".globals")
                has_globals = os.path.exists(globals_path)
                reference = os.path.join(folder, name + ".pbm")
                args = ["jbig2dec", "-q", "-t", "pbm", "-o", reference]
                if kind == "embedded":
                    args.append("-e")
                run(args + ([globals_path] if has_globals else []) + [data_path])
                expected = Image.open(reference).convert("1")
                with open(data_path, "rb") as f:
                    data = f.read()
                pdf = PdfFile()
                parms = ""
                if has_globals:
                    with open(globals_path, "rb") as f:
                        # Globals compressed, as writers store them.
                        parms = "/DecodeParms << /JBIG2Globals %d 0 R >>" % pdf.stream(
                            "/Filter /FlateDecode", zlib.compress(f.read()))
                image = pdf.image(expected.width, expected.height, data, "/Filter /JBIG2Decode " + parms)
                pdf.save(self.path("jbig2.pdf"), [(b"/J Do", "<< /XObject << /J %d 0 R >> >>" % image)])
                out = self.extract(self.path("jbig2.pdf"))
                self.assertSamePicture(png_checked(self, os.path.join(out, "p1-0.png")), expected, name)


if __name__ == "__main__":
    TOOL, JBIG2_WRITER = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
