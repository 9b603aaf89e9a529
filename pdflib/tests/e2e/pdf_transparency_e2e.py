#!/usr/bin/python3
"""End-to-end test of transparency against the peer renderers: luminosity and alpha soft masks,
a block shadow over its title, blend modes over text, an isolated group, a full-page picture
whose right edge falls inside a pixel column and text, a picture and a shading through masks
(tools/make_transparency_fixtures.py writes them), and, where pdflatex and pgf are installed, a
TikZ fading around a node's text made here. Drawn at 100 dpi by orvane-pdf-render, pdftoppm and
mutool, each page has at most a few tiles of 16 x 16 pixels where the peers agree and ours
differs from both.

usage: pdf_transparency_e2e.py <orvane-pdf-render>
"""
import os
import shutil
import subprocess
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

# A heading faded out towards its right end, as TikZ draws a scope fading: the text is shown
# under a luminosity mask set by gs.
TIKZ_FADING = r"""\documentclass{article}
\usepackage{tikz}
\usetikzlibrary{fadings}
\pagestyle{empty}
\begin{document}
\begin{tikzpicture}
\begin{scope}
\path[scope fading=east] (-4,-1) rectangle (4,1);
\node[font=\Huge\bfseries, text=blue!70!black] at (0,0) {Faded heading text};
\end{scope}
\end{tikzpicture}
\end{document}
"""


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

    def test_tikz_fading_around_text(self):
        if not shutil.which("pdflatex") or not shutil.which("kpsewhich"):
            self.skipTest("pdflatex is not installed")
        found = subprocess.run(["kpsewhich", "tikz.sty"], capture_output=True, text=True)
        if not found.stdout.strip():
            self.skipTest("pgf is not installed")
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "fading.tex"), "w") as f:
                f.write(TIKZ_FADING)
            subprocess.run(["pdflatex", "-interaction=nonstopmode", "-halt-on-error", "fading.tex"], cwd=folder,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300, check=True)
            pictures = compare_with_peers.draw(RENDER, os.path.join(folder, "fading.pdf"), 1, DPI, folder)
            bad = compare_with_peers.compare_page(*pictures, TILE)
            self.assertLessEqual(len(bad), MOST_TILES, bad[:5])


if __name__ == "__main__":
    RENDER = sys.argv.pop(1)
    unittest.main()
