#!/usr/bin/python3
"""Writes three scanned documents for timing whole-file drawing against mutool
(tools/pdf-speed-vs-mutool.sh --scans):

  jpeg-scan.pdf   8 A4 pages scanned at 300 dpi (2480 x 3508), JPEG, grey and colour pages
                  taking turns, put into a PDF by img2pdf;
  photo.pdf       3 pages, each one 4000 x 3000 colour photograph (JPEG) by img2pdf;
  ccitt-book.pdf  40 A4 pages of one-bit scans at 300 dpi coded CCITT Group 4, each page also
                  drawing one shared ornament picture three times.

With --lossless it writes instead one-page lossless scans of an A4 page at 300 dpi
(2481 x 3508), as scanning software without JPEG leaves them:

  gray-scan.pdf   8-bit gray, from a PNG by img2pdf (Flate with PNG predictors);
  rgb-scan.pdf    8-bit RGB, from a PNG by img2pdf;
  bilevel-scan.pdf  one-bit, from a PNG by img2pdf;
  ccitt-scan.pdf  one-bit, CCITT Group 4 from a TIFF by img2pdf;
  jbig2-scan.pdf  one-bit, JBIG2 (a generic region coded with MMR).

The text pages are drawn by Ghostscript; needs ghostscript, libjpeg-turbo-progs (cjpeg),
netpbm (pamtotiff), img2pdf and python3-pil.

usage: make_scan_documents.py [--lossless] <folder>
"""
import os
import struct
import subprocess
import sys

from PIL import Image, ImageDraw, ImageFilter

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pdfwrite  # noqa: E402

W, H = 2480, 3508


def text_page(path, device, number, width=W, height=H):
    """A page of text at 300 dpi; the number changes the lines so that pages differ."""
    lines = ["/Times-Roman findfont 11 scalefont setfont"]
    for line in range(63):
        lines.append("60 %d moveto (Page %d, line %d: the quick brown fox jumps over the lazy dog, %d.) show"
                     % (780 - line * 12, number, line, (number * 97 + line * 13) % 1000))
    lines.append("showpage")
    subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=" + device, "-r300",
                    "-g%dx%d" % (width, height), "-sOutputFile=" + path, "-"],
                   input="\n".join(lines).encode(), check=True)


def cjpeg(source, target, *options):
    with open(target, "wb") as out:
        subprocess.run(["cjpeg", "-quality", "80", *options, source], stdout=out, check=True)


def jpeg_scan(folder, work):
    pictures = []
    for page in range(8):
        pgm = os.path.join(work, "scan-%d.pgm" % page)
        text_page(pgm, "pgmraw", page)
        jpg = os.path.join(work, "scan-%d.jpg" % page)
        if page % 2 == 0:
            cjpeg(pgm, jpg, "-grayscale")
        else:
            # A colour scan: yellowish paper, slightly blurred ink and some sensor noise.
            grey = Image.open(pgm).filter(ImageFilter.GaussianBlur(0.7))
            noise = Image.effect_noise((W, H), 12)
            paper = Image.merge("RGB", (grey.point(lambda v: v * 250 // 255),
                                        grey.point(lambda v: v * 240 // 255),
                                        Image.blend(grey, noise, 0.1).point(lambda v: v * 215 // 255)))
            ppm = os.path.join(work, "scan-%d.ppm" % page)
            paper.save(ppm)
            cjpeg(ppm, jpg)
        pictures.append(jpg)
    subprocess.run(["img2pdf", "--pagesize", "A4", "-o", os.path.join(folder, "jpeg-scan.pdf"), *pictures], check=True)


def photo(folder, work):
    pictures = []
    for number in range(3):
        w, h = 4000, 3000
        red = Image.linear_gradient("L").resize((w, h))
        green = red.transpose(Image.Transpose.ROTATE_90).resize((w, h))
        blue = Image.effect_noise((w, h), 30 + 10 * number)
        picture = Image.merge("RGB", (red, green, blue))
        draw = ImageDraw.Draw(picture)
        for i in range(40):
            x, y = (i * 397 + number * 111) % w, (i * 251 + number * 71) % h
            draw.ellipse((x, y, x + 300, y + 200), fill=((i * 53) % 256, (i * 91) % 256, (i * 17) % 256))
        picture = picture.filter(ImageFilter.GaussianBlur(1.5))
        ppm = os.path.join(work, "photo-%d.ppm" % number)
        picture.save(ppm)
        jpg = os.path.join(work, "photo-%d.jpg" % number)
        cjpeg(ppm, jpg, "-quality", "88")
        pictures.append(jpg)
    subprocess.run(["img2pdf", "-o", os.path.join(folder, "photo.pdf"), *pictures], check=True)


def g4(pbm, work):
    """The Group 4 data of a PBM picture (one strip)."""
    tif = pbm + ".tif"
    with open(tif, "wb") as out:
        subprocess.run(["pamtotiff", "-g4", "-rowsperstrip", "1000000", pbm], stdout=out, check=True)
    return pdfwrite.tiff_strip(tif)


def ccitt_book(folder, work):
    scans = []
    for number in range(5):
        pbm = os.path.join(work, "book-%d.pbm" % number)
        text_page(pbm, "pbmraw", 100 + number)
        scans.append(g4(pbm, work))
    ornament_pbm = os.path.join(work, "ornament.pbm")
    text_page(ornament_pbm, "pbmraw", 999, 1200, 400)
    ornament = g4(ornament_pbm, work)

    def image(width, height, data):
        return pdfwrite.stream(data, b"/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray "
                                     b"/BitsPerComponent 1 /Filter /CCITTFaxDecode "
                                     b"/DecodeParms << /K -1 /Columns %d /Rows %d >> " % (width, height, width, height))

    objects = {1: b"<< /Type /Catalog /Pages 2 0 R >>", 3: image(1200, 400, ornament)}
    kids = []
    for page in range(40):
        scan, content_number, page_number = 10 + 3 * page, 11 + 3 * page, 12 + 3 * page
        objects[scan] = image(W, H, scans[page % len(scans)])
        content = b"q 595 0 0 842 0 0 cm /Scan Do Q\n"
        for x, y in ((40, 30), (220, 30), (400, 30)):
            content += b"q 150 0 0 50 %d %d cm /Ornament Do Q\n" % (x, y)
        objects[content_number] = pdfwrite.stream(content)
        objects[page_number] = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents %d 0 R "
                                b"/Resources << /XObject << /Scan %d 0 R /Ornament 3 0 R >> >> >>"
                                % (content_number, scan))
        kids.append(page_number)
    objects[2] = b"<< /Type /Pages /Kids [%s] /Count %d >>" % (b" ".join(b"%d 0 R" % k for k in kids), len(kids))
    pdfwrite.write(os.path.join(folder, "ccitt-book.pdf"), pdfwrite.pdf_file(objects))


def lossless_scans(folder, work):
    w, h = 2481, 3508
    pbm = os.path.join(work, "lossless.pbm")
    text_page(pbm, "pbmraw", 7, w, h)
    bilevel = Image.open(pbm).convert("1")
    # Scanned paper: ink softened by the optics, a paper tone and some sensor noise.
    gray = Image.blend(bilevel.convert("L").filter(ImageFilter.GaussianBlur(0.8)).point(lambda v: 16 + v * 222 // 255),
                       Image.effect_noise((w, h), 20), 0.06)
    tint = Image.effect_noise((w, h), 10)
    rgb = Image.merge("RGB", (gray, gray.point(lambda v: v * 245 // 255),
                              Image.blend(gray, tint, 0.1).point(lambda v: v * 225 // 255)))
    for name, picture in (("gray", gray), ("rgb", rgb), ("bilevel", bilevel)):
        png = os.path.join(work, name + ".png")
        picture.save(png, dpi=(300, 300))
        subprocess.run(["img2pdf", "-o", os.path.join(folder, name + "-scan.pdf"), png], check=True)
    tif = os.path.join(work, "lossless.tif")
    with open(tif, "wb") as out:
        subprocess.run(["pamtotiff", "-g4", "-rowsperstrip", "1000000", "-xresolution", "300", "-yresolution", "300",
                        pbm], stdout=out, check=True)
    subprocess.run(["img2pdf", "-o", os.path.join(folder, "ccitt-scan.pdf"), tif], check=True)
    mmr = pdfwrite.tiff_strip(tif)

    def segment(number, kind, data):
        return struct.pack(">IBBBI", number, kind, 0, 1, len(data)) + data

    # Embedded JBIG2: page information, an immediate lossless generic region coded with MMR,
    # end of page.
    jbig2 = (segment(0, 48, struct.pack(">IIIIBH", w, h, 0, 0, 0, 0)) +
             segment(1, 39, struct.pack(">IIIIB", w, h, 0, 0, 0) + b"\x01" + mmr) +
             segment(2, 49, b""))
    objects = {1: b"<< /Type /Catalog /Pages 2 0 R >>",
               2: b"<< /Type /Pages /Kids [5 0 R] /Count 1 >>",
               3: pdfwrite.stream(jbig2, b"/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray "
                                         b"/BitsPerComponent 1 /Filter /JBIG2Decode " % (w, h)),
               4: pdfwrite.stream(b"q 595.44 0 0 842.16 0 0 cm /Scan Do Q"),
               5: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.44 842.16] /Contents 4 0 R "
                  b"/Resources << /XObject << /Scan 3 0 R >> >> >>"}
    pdfwrite.write(os.path.join(folder, "jbig2-scan.pdf"), pdfwrite.pdf_file(objects))


def main():
    lossless = sys.argv[1] == "--lossless"
    folder = sys.argv[2] if lossless else sys.argv[1]
    work = os.path.join(folder, "scan-work")
    os.makedirs(work, exist_ok=True)
    if lossless:
        lossless_scans(folder, work)
    else:
        jpeg_scan(folder, work)
        photo(folder, work)
        ccitt_book(folder, work)
    for name in os.listdir(work):
        os.remove(os.path.join(work, name))
    os.rmdir(work)


if __name__ == "__main__":
    main()
