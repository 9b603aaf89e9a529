#!/usr/bin/python3
"""Draws PDF pages with orvane-pdf-render, pdftoppm and mutool and reports every tile where the
two peers agree and our picture differs from both: ours differs from each peer by more than a
set amount, and the peers differ from each other by at most half as much.

Each picture is blurred by one pixel first, so that anti-aliasing and sub-pixel placement do not
count. Our pages are anchored at their bottom edge, which can put our picture one pixel above the
peers': each tile of ours is also compared one row lower, and the closer match counts.

usage: compare_with_peers.py [--dpi N] [--tile N] [--keep DIR] <orvane-pdf-render> <file.pdf> [page ...]
Exit status 0 when no tile differs, 1 when some do, 2 on a usage or tool failure.
"""
import argparse
import os
import subprocess
import sys
import tempfile

from PIL import Image, ImageChops, ImageFilter, ImageStat

# Mean difference per channel (0..255) in one tile above which two pictures disagree there.
DIFFERENT = 12.0
# The peers agree where they differ from each other at most this share of what ours differs
# from each of them: two renderers never draw text identically.
AGREEING_SHARE = 0.5


def draw(tool, pdf, page, dpi, folder):
    ours = os.path.join(folder, f"ours-{page}.png")
    poppler = os.path.join(folder, f"pdftoppm-{page}")
    mupdf = os.path.join(folder, f"mutool-{page}.png")
    subprocess.run([tool, pdf, str(page), str(dpi), ours], check=True, timeout=600)
    subprocess.run(["pdftoppm", "-r", str(dpi), "-f", str(page), "-l", str(page), "-png", "-singlefile",
                    pdf, poppler], check=True, timeout=600)
    subprocess.run(["mutool", "draw", "-q", "-r", str(dpi), "-o", mupdf, pdf, str(page)], check=True,
                   timeout=600, stderr=subprocess.DEVNULL)
    return [Image.open(p).convert("RGB").filter(ImageFilter.GaussianBlur(1)) for p in (ours, poppler + ".png", mupdf)]


def tile_difference(a, b, box, shifted=None):
    d = ImageStat.Stat(ImageChops.difference(a.crop(box), b.crop(box))).mean
    best = sum(d) / len(d)
    if shifted is not None:
        d = ImageStat.Stat(ImageChops.difference(shifted.crop(box), b.crop(box))).mean
        best = min(best, sum(d) / len(d))
    return best


def compare_page(ours, poppler, mupdf, tile):
    width = min(i.width for i in (ours, poppler, mupdf))
    height = min(i.height for i in (ours, poppler, mupdf))
    ours, poppler, mupdf = (i.crop((0, 0, width, height)) for i in (ours, poppler, mupdf))
    lower = Image.new("RGB", ours.size, "white")
    lower.paste(ours, (0, 1))
    bad = []
    for y in range(0, height, tile):
        for x in range(0, width, tile):
            box = (x, y, min(x + tile, width), min(y + tile, height))
            to_poppler = tile_difference(ours, poppler, box, lower)
            to_mupdf = tile_difference(ours, mupdf, box, lower)
            if to_poppler <= DIFFERENT or to_mupdf <= DIFFERENT:
                continue
            peers = tile_difference(poppler, mupdf, box)
            if peers <= AGREEING_SHARE * min(to_poppler, to_mupdf):
                bad.append((box, to_poppler, to_mupdf, peers))
    return bad


# A pixel differs when ours lies this far (0..255, gray) from each blurred peer picture while
# the peers lie at most PIXEL_AGREEING apart.
PIXEL_DIFFERENT = 48
PIXEL_AGREEING = 24


def differing_pixels(ours, poppler, mupdf, tile, shift=True):
    """The pixels where the peers agree and ours differs from both, as (count, page pixels,
    largest count in one tile of tile x tile pixels). With shift, ours also counts one row
    lower, pixel by pixel, as in compare_page."""
    width = min(i.width for i in (ours, poppler, mupdf))
    height = min(i.height for i in (ours, poppler, mupdf))
    ours, poppler, mupdf = (i.convert("L").crop((0, 0, width, height)) for i in (ours, poppler, mupdf))
    lower = Image.new("L", ours.size, 255)
    lower.paste(ours, (0, 1))

    def beyond(a, b, limit):  # 255 where a and b lie more than limit apart, else 0
        return ImageChops.difference(a, b).point(lambda v: 255 if v > limit else 0)

    # ImageChops.darker of 0/255 pictures is their logical and.
    found = ImageChops.invert(beyond(poppler, mupdf, PIXEL_AGREEING))
    for mine in (ours, lower) if shift else (ours,):
        for peer in (poppler, mupdf):
            found = ImageChops.darker(found, beyond(mine, peer, PIXEL_DIFFERENT))
    count = found.histogram()[255]
    shares = found.convert("F").reduce(tile)  # each tile's mean of 0 and 255
    worst = max(shares.getdata(), default=0) / 255 * tile * tile
    return count, width * height, round(worst)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--dpi", type=int, default=100)
    parser.add_argument("--tile", type=int, default=32)
    parser.add_argument("--keep", help="keep the pictures in this folder")
    parser.add_argument("tool")
    parser.add_argument("pdf")
    parser.add_argument("pages", nargs="*", type=int, default=[1])
    args = parser.parse_args()
    folder = args.keep or tempfile.mkdtemp(prefix="compare-with-peers-")
    os.makedirs(folder, exist_ok=True)
    failed = False
    try:
        for page in args.pages:
            pictures = draw(args.tool, args.pdf, page, args.dpi, folder)
            bad = compare_page(*pictures, args.tile)
            pixels, total, worst = differing_pixels(*pictures, args.tile)
            print(f"{os.path.basename(args.pdf)} page {page}: {len(bad)} tile(s) where the peers agree and ours differs;"
                  f" {pixels} such pixel(s), {100.0 * pixels / total:.3f} % of the page, at most {worst} in a tile")
            for box, p, m, peers in bad[:20]:
                print(f"  tile {box}: ours-pdftoppm {p:.1f}, ours-mutool {m:.1f}, pdftoppm-mutool {peers:.1f}")
            failed |= bool(bad)
    except (subprocess.SubprocessError, OSError) as e:
        print(f"failed: {e}", file=sys.stderr)
        return 2
    finally:
        if not args.keep:
            for name in os.listdir(folder):
                os.remove(os.path.join(folder, name))
            os.rmdir(folder)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
