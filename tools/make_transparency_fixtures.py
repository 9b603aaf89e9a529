#!/usr/bin/python3
"""Writes small PDF pages of transparency for side-by-side drawing with the peer renderers
(tools/compare_with_peers.py): a blue veil over a line of text through a luminosity mask made
from a gradient (as cairo writes a gradient whose opacity changes), an image and a shape through
an alpha mask, a block shadow through a luminosity mask with a backdrop and a transfer function
over the block's title (as beamer and pgf draw them), Multiply and Screen rectangles over text,
an isolated group whose content multiplies only within itself, a masked group in a blend mode,
a full-page picture whose right edge falls inside a pixel column at 100 dpi, and text, a
picture and a shading through luminosity masks (a white group, and a fading as TikZ draws one).

usage: make_transparency_fixtures.py <folder>
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_peer_fixtures  # noqa: E402
from make_peer_fixtures import stream  # noqa: E402

HELVETICA = (5, b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>")
FONT = b"/Font << /F1 5 0 R >>"


def write_pdf(path, resources, content, objects=(), media_box=(612, 792)):
    """One page whose resources dictionary holds resources; objects are (number, bytes) from 5 on."""
    make_peer_fixtures.write_pdf(path, b"/Resources << " + resources + b" >>", content, objects, media_box)


def text_lines(y0, count=3, size=28):
    """count lines of black text from y0 downward."""
    content = b"BT /F1 %d Tf 0 g\n" % size
    for i in range(count):
        content += b"1 0 0 1 60 %d Tm (Hamburgefonts under a veil, line %d) Tj\n" % (y0 - 40 * i, i + 1)
    return content + b"ET\n"


def gray_gradient_group(group_entries, x0, x1, gray0, gray1):
    """Objects 6 and 7: a page-sized transparency group (its /Group dictionary also holds
    group_entries) painted with a gray axial shading from gray0 at x0 to gray1 at x1."""
    group = stream(b"/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Group << /S /Transparency /CS /DeviceGray"
                   + group_entries + b" >> /Resources << /Shading << /G 7 0 R >> >>", b"/G sh")
    return [(6, group),
            (7, b"<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [%d 0 %d 0] /Extend [true true]"
                b" /Function << /FunctionType 2 /Domain [0 1] /C0 [%s] /C1 [%s] /N 1 >> >>" % (x0, x1, gray0, gray1))]


def luminosity_gradient_mask(path):
    """A blue rectangle over three lines of text, its opacity fading from 0 on the left to 0.6 on
    the right: a luminosity mask whose group is a black-to-gray axial shading, as cairo writes it."""
    objects = [HELVETICA] + gray_gradient_group(b" /I true", 50, 560, b"0", b"0.6")
    resources = FONT + b" /ExtGState << /M << /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /G 6 0 R >> >> >>"
    content = text_lines(640) + b"q /M gs 0 0 1 rg 50 500 510 200 re f Q\n" + text_lines(400)
    write_pdf(path, resources, content, objects)


def alpha_mask(path):
    """A red shape and a picture through an alpha mask whose group paints a half-transparent
    disc and an opaque bar, over text."""
    disc = b"q 0.5 0 0 0.5 0 0 cm /H gs 0 g 500 1100 m 500 1210 410 1300 300 1300 c 190 1300 100 1210 100 1100 c" \
           b" 100 990 190 900 300 900 c 410 900 500 990 500 1100 c f Q 0 g 300 440 250 40 re f"
    group = stream(b"/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Group << /S /Transparency /I true >>"
                   b" /Resources << /ExtGState << /H << /ca 0.5 >> >> >>", disc)
    picture = bytes(v for i in range(16) for v in (i * 16, 255 - i * 16, 128))
    objects = [HELVETICA, (6, group),
               (7, stream(b"/Type /XObject /Subtype /Image /Width 4 /Height 4 /BitsPerComponent 8"
                          b" /ColorSpace /DeviceRGB", picture))]
    resources = FONT + b" /XObject << /Im 7 0 R >>" \
                       b" /ExtGState << /A << /SMask << /S /Alpha /G 6 0 R >> >> /N << /SMask /None >> >>"
    content = (text_lines(640) + b"q /A gs 1 0 0 rg 40 380 300 300 re f q 260 0 0 120 300 400 cm /Im Do Q"
               b" /N gs 0 0 1 rg 400 100 100 100 re f Q\n" + text_lines(300))
    write_pdf(path, resources, content, objects)


def shadowed_block(path):
    """A block as beamer draws it: a shadow (a black shape through a luminosity mask with a white
    backdrop, whose group is a gray gradient inverted by its transfer function) painted over the
    block's title, then the block's body."""
    group = stream(b"/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Group << /S /Transparency /CS /DeviceGray >>"
                   b" /Resources << /Shading << /S 7 0 R >> >>",
                   b"q 40 560 540 160 re W n /S sh Q")
    objects = [HELVETICA, (6, group),
               (7, b"<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 560 0 720] /Extend [false false]"
                   b" /Function << /FunctionType 2 /Domain [0 1] /C0 [0.3] /C1 [1] /N 1 >> >>"),
               (8, b"<< /FunctionType 2 /Domain [0 1] /Range [0 1] /C0 [1] /C1 [0] /N 1 >>")]
    resources = FONT + b" /ExtGState << /S << /SMask << /S /Luminosity /G 6 0 R /BC [1] /TR 8 0 R >> >> >>"
    content = (b"0.2 0.2 0.7 rg 60 660 500 50 re f BT /F1 30 Tf 1 g 1 0 0 1 80 675 Tm (Theorem: the title) Tj ET\n"
               b"q /S gs 0 g 40 560 540 160 re f Q\n"
               b"0.9 0.9 1 rg 60 420 500 180 re f BT /F1 20 Tf 0 g 1 0 0 1 80 560 Tm (The block's body text.) Tj ET\n")
    write_pdf(path, resources, content, objects)


def blended_rectangles(path):
    """A yellow Multiply highlight and a blue Screen band over text; a form drawn in Multiply
    through a luminosity mask."""
    form = stream(b"/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Group << /S /Transparency >>",
                  b"0 1 1 rg 60 120 250 150 re f 1 0 1 rg 200 120 250 150 re f")
    mask = stream(b"/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Group << /S /Transparency /CS /DeviceGray >>",
                  b"0.8 g 60 120 300 150 re f")
    objects = [HELVETICA, (6, form), (7, mask)]
    resources = FONT + (b" /XObject << /F 6 0 R >> /ExtGState << /Mul << /BM /Multiply >> /Scr << /BM [/Screen /Multiply] >>"
                        b" /MM << /BM /Multiply /SMask << /S /Luminosity /G 7 0 R >> >> >>")
    content = (text_lines(700) + b"q /Mul gs 1 1 0 rg 50 610 500 110 re f Q\n" + text_lines(500) +
               b"q /Scr gs 0 0 0.8 rg 50 410 500 110 re f Q\n" + text_lines(260) +
               b"q /MM gs /F Do Q\n")
    write_pdf(path, resources, content, objects)


def isolated_group(path):
    """A cyan backdrop; over it an isolated group whose red square multiplies only with the
    group's own green square, and a group in Multiply through nothing but its blend mode."""
    inner = b"0 1 0 rg 0 0 150 150 re f /Mul gs 1 0 0 rg 75 75 150 150 re f"
    isolated = stream(b"/Type /XObject /Subtype /Form /BBox [0 0 300 300] /Group << /S /Transparency /I true >>"
                      b" /Resources << /ExtGState << /Mul << /BM /Multiply >> >> >>", inner)
    objects = [HELVETICA, (6, isolated)]
    resources = FONT + b" /XObject << /G 6 0 R >> /ExtGState << /Mul << /BM /Multiply >> >>"
    content = (b"0 1 1 rg 40 300 540 420 re f\n" + text_lines(680) +
               b" q 1 0 0 1 60 380 cm /G Do Q q /Mul gs 1 0 0 1 330 380 cm /G Do Q\n")
    write_pdf(path, resources, content, objects)


def masked_line(path):
    """Lines of text, a picture and a shading, each painted after /M gs whose luminosity mask's
    group is white: every one of them shows as if unmasked."""
    group = stream(b"/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Group << /S /Transparency /CS /DeviceGray >>",
                   b"1 g 0 0 612 792 re f")
    picture = bytes(v for i in range(16) for v in (i * 16, 255 - i * 16, 128))
    objects = [HELVETICA, (6, group),
               (7, stream(b"/Type /XObject /Subtype /Image /Width 4 /Height 4 /BitsPerComponent 8"
                          b" /ColorSpace /DeviceRGB", picture)),
               (8, b"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [60 0 550 0] /Extend [false false]"
                   b" /Function << /FunctionType 2 /Domain [0 1] /C0 [0.9 0.2 0.1] /C1 [0.1 0.3 0.8] /N 1 >> >>")]
    resources = FONT + (b" /XObject << /Im 7 0 R >> /Shading << /Sh 8 0 R >>"
                        b" /ExtGState << /M << /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /G 6 0 R >> >> >>")
    content = (b"q /M gs\n" + text_lines(700) + b"q 200 0 0 150 60 400 cm /Im Do Q"
               b" q 60 120 490 200 re W n /Sh sh Q Q\n")
    write_pdf(path, resources, content, objects)


def faded_line(path):
    """A line of large text through a luminosity mask whose group fades from white on the left to
    black on the right, as TikZ draws a fading around a node's text."""
    objects = [HELVETICA] + gray_gradient_group(b"", 60, 550, b"1", b"0")
    resources = FONT + b" /ExtGState << /M << /SMask << /S /Luminosity /G 6 0 R >> >> >>"
    content = b"q /M gs 0 0 0.6 rg BT /F1 60 Tf 1 0 0 1 60 600 Tm (Faded text) Tj ET Q\n"
    write_pdf(path, resources, content, objects)


def full_page_picture(path):
    """A gray picture filling a page 1200 points wide: 1666.7 pixels at 100 dpi."""
    picture = bytes([90] * (8 * 6 * 3))
    objects = [(5, stream(b"/Type /XObject /Subtype /Image /Width 8 /Height 6 /BitsPerComponent 8"
                          b" /ColorSpace /DeviceRGB", picture))]
    write_pdf(path, b"/XObject << /Im 5 0 R >>", b"q 1200 0 0 300 0 0 cm /Im Do Q", objects, media_box=(1200, 300))


FIXTURES = {
    "luminosity-gradient-mask": luminosity_gradient_mask,
    "alpha-mask": alpha_mask,
    "shadowed-block": shadowed_block,
    "blended-rectangles": blended_rectangles,
    "isolated-group": isolated_group,
    "full-page-picture": full_page_picture,
    "masked-line": masked_line,
    "faded-line": faded_line,
}


if __name__ == "__main__":
    sys.exit(make_peer_fixtures.write_fixtures(FIXTURES, __doc__))
