#!/usr/bin/python3
"""End-to-end test of pages the peer renderers draw alike: thin rules drawn as one-sample image
masks, gradients of sampled functions, every code of ZapfDingbats and the fourteen standard
fonts without font programs (tools/make_peer_fixtures.py writes them). Drawn at 100 dpi by
orvane-pdf-render, pdftoppm and mutool, the pixels where both peers agree and ours differs stay
below a small share of the page and of every tile, and the rules come out as dark as the peers
draw them.

usage: pdf_peer_pixels_e2e.py <orvane-pdf-render>
"""
import os
import sys
import tempfile
import unittest

from PIL import Image, ImageStat

TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools")
sys.path.insert(0, TOOLS)
import compare_with_peers  # noqa: E402
import make_peer_fixtures  # noqa: E402

RENDER = None
DPI = 100
TILE = 32
# At most this share of the page's pixels, and this many in any one tile, may differ.
PAGE_SHARE = 0.002
TILE_PIXELS = 128
# How much lighter than the peers' our rules may be on average, in gray levels.
RULE_LIGHTER = 24


class PagesThePeersDrawAlike(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.folder.cleanup()

    def check(self, make, name):
        pdf = os.path.join(self.folder.name, name + ".pdf")
        make(pdf)
        pictures = compare_with_peers.draw(RENDER, pdf, 1, DPI, self.folder.name)
        count, total, worst = compare_with_peers.differing_pixels(*pictures, TILE)
        self.assertLessEqual(count, PAGE_SHARE * total, "%s: %d differing pixels of %d" % (name, count, total))
        self.assertLessEqual(worst, TILE_PIXELS, "%s: %d differing pixels in one tile" % (name, worst))

    def test_rules_drawn_as_image_masks(self):
        self.check(make_peer_fixtures.mask_rules, "mask-rules")
        ours = Image.open(os.path.join(self.folder.name, "ours-1.png")).convert("L")
        for peer in ("pdftoppm-1.png", "mutool-1.png"):
            theirs = Image.open(os.path.join(self.folder.name, peer)).convert("L")
            # Where the peer drew ink: ours drawn there, as dark.
            ink = theirs.point(lambda v: 255 if v < 128 else 0)
            self.assertGreater(ink.histogram()[255], 1000, peer)
            mean_ours = ImageStat.Stat(ours, ink).mean[0]
            mean_theirs = ImageStat.Stat(theirs, ink).mean[0]
            self.assertLessEqual(mean_ours, mean_theirs + RULE_LIGHTER, peer)

    def test_gradients_of_sampled_functions(self):
        self.check(make_peer_fixtures.sampled_gradients, "sampled-gradients")

    def test_every_dingbats_code(self):
        self.check(make_peer_fixtures.dingbats_grid, "dingbats-grid")

    def test_standard_fonts_without_programs(self):
        self.check(make_peer_fixtures.standard_fonts, "standard-fonts")
        self.check(make_peer_fixtures.times_with_descriptors, "times-descriptors")


if __name__ == "__main__":
    RENDER = sys.argv.pop(1)
    unittest.main()
