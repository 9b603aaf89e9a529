#!/usr/bin/python3
"""Writes slides as LibreOffice Impress exports them, 793.7 x 446.46 points (28 x 15.75 cm), a
size that is no whole number of pixels at 72, 96, 100 or 150 dpi, for side-by-side drawing with
the peer renderers: a plain background, a gradient background drawn as a shading inside a clip
a hair beyond the page, and a picture background; each under the slide's own clip, which stops a
hair short of the page's edges, with a band along the bottom edge and a title box.

usage: make_slide_fixtures.py <folder>
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_peer_fixtures  # noqa: E402
import pdfwrite  # noqa: E402

WIDTH, HEIGHT = b"793.700787401575", b"446.456692913386"
BROWN = b"0.4980392156 0.3764705882 0.3098039215"
BLUE = b"0 0.2509803921 0.6235294117"


def write_slide(path, background, resources=b"", objects=()):
    """One slide whose content starts with background, inside the slide's clip."""
    content = (b"q 0 0.028 793.672 446.428 re W* n\n" + background +
               b"Q q 0 0.028 793.672 446.428 re W* n\n" + BLUE + b" rg\n"
               b"396.85 -0.001 m 0 -0.001 l 0 106.299 l 793.701 106.299 l 793.701 -0.001 l h f*\n"
               b"0.447 0.623 0.812 rg 56.693 304.724 566.929 85.039 re f Q\n")
    bodies = {1: b"<< /Type /Catalog /Pages 2 0 R >>",
              2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
              3: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + WIDTH + b" " + HEIGHT + b"] /Contents 4 0 R"
                 b" /Resources << " + resources + b" >> >>",
              4: pdfwrite.stream(content, b" ")}
    bodies.update(objects)
    pdfwrite.write(path, pdfwrite.pdf_file(bodies, binary=True))


def plain_background(path):
    write_slide(path, BROWN + b" rg 0 446.456 m 793.701 446.456 l 793.701 -0.001 l 0 -0.001 l h f*\n")


def gradient_background(path):
    """Brown at the top to blue at the bottom, clipped a hair beyond the page's right edge."""
    shading = (b"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [397 447 397 0] /Extend [true true]"
               b" /Function << /FunctionType 2 /Domain [0 1] /C0 [" + BROWN + b"] /C1 [" + BLUE + b"] /N 1 >> >>")
    write_slide(path, b"q 1 0 0 1 0 -0.029 cm 0 0 793.729 446.485 re W n /P4 sh Q\n",
                b"/Shading << /P4 5 0 R >>", {5: shading})


def picture_background(path):
    """A brown picture stretched over the page, under a clip on the page's edges."""
    picture = pdfwrite.stream(bytes([127, 96, 79] * (64 * 36)), b"/Type /XObject /Subtype /Image /Width 64"
                              b" /Height 36 /BitsPerComponent 8 /ColorSpace /DeviceRGB ")
    write_slide(path, b"Q q 0 0 793.7 446.456 re W* n q 793.701 0 0 446.457 0 0.028 cm /Im4 Do Q\n",
                b"/XObject << /Im4 5 0 R >>", {5: picture})


FIXTURES = {
    "plain-background": plain_background,
    "gradient-background": gradient_background,
    "picture-background": picture_background,
}


if __name__ == "__main__":
    sys.exit(make_peer_fixtures.write_fixtures(FIXTURES, __doc__))
