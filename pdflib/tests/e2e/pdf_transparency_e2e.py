#!/usr/bin/python3
"""End-to-end test of transparency against the peer renderers: luminosity and alpha soft masks,
a block shadow over its title, blend modes over text, an isolated group and a full-page picture
whose right edge falls inside a pixel column (tools/make_transparency_fixtures.py writes them).
Drawn at 100 dpi by orvane-pdf-render, pdftoppm and mutool, each page has at most a few tiles of
16 x 16 pixels where the peers agree and ours differs from both.

usage: pdf_transparency_e2e.py <orvane-pdf-render>
"""
import os
import sys
import tempfile
import unittest

TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools")
sys.path.insert(0, TOOLS)
import compare_with_peers  # noqa: E402
import make_transparency_fixtures  # noqa: E402

RENDER = None
DPI = 100
TILE = 16
MOST_TILES = 3


class TransparencyAsThePeersDrawIt(unittest.TestCase):
    def test_every_fixture(self):
        with tempfile.TemporaryDirectory() as folder:
            for name, make in make_transparency_fixtures.FIXTURES.items():
                with self.subTest(name):
                    pdf = os.path.join(folder, name + ".pdf")
                    make(pdf)
                    pictures = compare_with_peers.draw(RENDER, pdf, 1, DPI, folder)
                    bad = compare_with_peers.compare_page(*pictures, TILE)
                    self.assertLessEqual(len(bad), MOST_TILES, "%s: %s" % (name, bad[:5]))


if __name__ == "__main__":
    RENDER = sys.argv.pop(1)
    unittest.main()
