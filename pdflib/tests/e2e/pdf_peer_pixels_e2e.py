#!/usr/bin/python3
"""End-to-end test of pages the peer renderers draw alike: thin rules drawn as one-sample image
masks, gradients of sampled functions, every code of ZapfDingbats, the fourteen standard fonts
without font programs, an A4 page of text, an inverted gray JPEG picture, a predicted picture
whose data ends inside a row and a large one-bit Indexed picture drawn small
(tools/make_peer_fixtures.py writes them). Drawn at 100 dpi by
orvane-pdf-render, pdftoppm and mutool, the pixels where both peers agree and ours differs stay
below a small share of the page and of every tile, and the rules come out as dark as the peers
draw them. Pictures of every colour family drawn through /Decode arrays show, in the middle of
each of their two pixels, mutool's colour within 4 levels (pdftoppm's for CMYK, whose inks
mutool without colour management converts otherwise).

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

    def check(self, make, name, shift=True):
        pdf = os.path.join(self.folder.name, name + ".pdf")
        make(pdf)
        pictures = compare_with_peers.draw(RENDER, pdf, 1, DPI, self.folder.name)
        count, total, worst = compare_with_peers.differing_pixels(*pictures, TILE, shift)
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

    def test_a4_text_page_in_place(self):
        # 1169.4 pixels high: no row of shift is forgiven.
        self.check(make_peer_fixtures.a4_text_page, "a4-text", shift=False)

    def test_gray_jpeg_inverted_by_its_decode_array(self):
        self.check(make_peer_fixtures.inverted_gray_jpeg, "inverted-gray-jpeg", shift=False)

    def test_predicted_picture_whose_data_ends_inside_a_row(self):
        self.check(make_peer_fixtures.cut_predictor_row_picture, "cut-predictor-row", shift=False)

    def test_large_one_bit_indexed_picture_drawn_small(self):
        self.check(make_peer_fixtures.one_bit_indexed_picture, "one-bit-indexed", shift=False)

    def test_pictures_drawn_through_decode_arrays(self):
        pdf = os.path.join(self.folder.name, "decode-arrays.pdf")
        make_peer_fixtures.decode_arrays(pdf)
        compare_with_peers.draw(RENDER, pdf, 1, DPI, self.folder.name)
        pictures = {name: Image.open(os.path.join(self.folder.name, name)).convert("RGB")
                    for name in ("ours-1.png", "pdftoppm-1.png", "mutool-1.png")}
        scale = DPI / 72
        cell = make_peer_fixtures.DECODE_CELL
        for index, (name, entries, _) in enumerate(make_peer_fixtures.DECODE_PICTURES):
            left, bottom = make_peer_fixtures.decode_picture_box(index)
            peer = "pdftoppm-1.png" if b"CMYK" in entries else "mutool-1.png"
            for half in (0.25, 0.75):
                at = (round((left + half * cell) * scale), round((792 - bottom - cell / 4) * scale))
                ours, theirs = pictures["ours-1.png"].getpixel(at), pictures[peer].getpixel(at)
                with self.subTest(name, half=half):
                    self.assertLessEqual(max(abs(a - b) for a, b in zip(ours, theirs)), 4,
                                         "%s: ours %s, %s %s" % (name, ours, peer, theirs))


if __name__ == "__main__":
    RENDER = sys.argv.pop(1)
    unittest.main()
