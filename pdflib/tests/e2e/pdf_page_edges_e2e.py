#!/usr/bin/python3
"""End-to-end test of the last pixel column and row of pages whose size is no whole number of
pixels: slides as LibreOffice Impress writes them (tools/make_slide_fixtures.py), drawn at 72, 96,
100 and 150 dpi by orvane-pdf-render, pdftoppm and mutool. Along the picture's right and bottom
edges, wherever the peers paint alike, ours paints as they do.

usage: pdf_page_edges_e2e.py <orvane-pdf-render>
"""
import os
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools")
sys.path.insert(0, TOOLS)
import make_slide_fixtures  # noqa: E402

RENDER = None
RESOLUTIONS = (72, 96, 100, 150)
# Each edge is looked at in this many places, away from the corners.
PLACES = 9
# The peers paint alike where their colours lie this close (largest channel difference); ours
# then lies at most OURS from each.
PEERS = 16
OURS = 24


def draw(pdf, dpi, folder):
    ours = os.path.join(folder, "ours.png")
    poppler = os.path.join(folder, "pdftoppm")
    mupdf = os.path.join(folder, "mutool.png")
    subprocess.run([RENDER, pdf, "1", str(dpi), ours], check=True, timeout=120)
    subprocess.run(["pdftoppm", "-r", str(dpi), "-png", "-singlefile", pdf, poppler], check=True, timeout=120)
    subprocess.run(["mutool", "draw", "-q", "-r", str(dpi), "-o", mupdf, pdf, "1"], check=True, timeout=120,
                   stderr=subprocess.DEVNULL)
    return [Image.open(p).convert("RGB") for p in (ours, poppler + ".png", mupdf)]


def apart(a, b):
    return max(abs(x - y) for x, y in zip(a, b))


class LastColumnAndRowAsThePeersPaintThem(unittest.TestCase):
    def test_slides(self):
        with tempfile.TemporaryDirectory() as folder:
            for name, make in make_slide_fixtures.FIXTURES.items():
                pdf = os.path.join(folder, name + ".pdf")
                make(pdf)
                for dpi in RESOLUTIONS:
                    ours, poppler, mupdf = draw(pdf, dpi, folder)
                    self.assertEqual(ours.size, poppler.size, "%s at %d dpi" % (name, dpi))
                    width, height = ours.size
                    places = [("right", width - 1, height * (i + 1) // (PLACES + 1)) for i in range(PLACES)]
                    places += [("bottom", width * (i + 1) // (PLACES + 1), height - 1) for i in range(PLACES)]
                    for edge, x, y in places:
                        theirs = poppler.getpixel((x, y)), mupdf.getpixel((x, y))
                        if apart(*theirs) > PEERS:
                            continue
                        mine = ours.getpixel((x, y))
                        with self.subTest(slide=name, dpi=dpi, edge=edge, x=x, y=y):
                            self.assertLessEqual(max(apart(mine, t) for t in theirs), OURS,
                                                 "ours %s, pdftoppm %s, mutool %s" % (mine, *theirs))


if __name__ == "__main__":
    RENDER = sys.argv.pop(1)
    unittest.main()
