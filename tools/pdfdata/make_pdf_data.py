#!/usr/bin/python3
"""Builds the PDF library's constant tables and compressed resources from Debian data packages.

Reads (see README.md beside this script for the packages and their licences):
  poppler-data       Adobe-Japan1-UCS2, 90ms-RKSJ-H, 90msp-RKSJ-H (Adobe CMaps)
  python3-fonttools  the Adobe Glyph List, StandardEncoding, MacRoman names; TrueType writing
  a2ps               Adobe's AFM files of the 14 standard fonts
  fonts-urw-base35   the Euro widths of the 12 Latin standard fonts
  fonts-dejavu-core  DejaVu Sans, whose dingbats become the ZapfDingbats stand-in
  ghostscript        the MacExpertEncoding vector and the ITC Zapf Dingbats glyph list

Writes (paths relative to the repository root):
  pdflib/data/resources/{11101,11102,11103,15902,15903}.z   zlib-compressed resources
  pdflib/data/StandardFontData.cpp                     the encoding and width tables

Run from anywhere: python3 tools/pdfdata/make_pdf_data.py. The output is deterministic.
"""
import codecs
import glob
import io
import os
import re
import struct
import sys
import zlib

from fontTools import agl
from fontTools.encodings.MacRoman import MacRoman as FT_MAC_ROMAN
from fontTools.encodings.StandardEncoding import StandardEncoding as FT_STANDARD

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
PDFLIB = os.path.join(ROOT, "pdflib")
RESOURCES = os.path.join(PDFLIB, "data", "resources")

CMAP_DIR = "/usr/share/poppler/cMap/Adobe-Japan1"
AFM_DIR = "/usr/share/a2ps/afm"
URW_AFM_DIR = "/usr/share/fonts/type1/urw-base35"
DEJAVU_SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
GS_RESOURCE = sorted(glob.glob("/usr/share/ghostscript/*/Resource"))[-1:] or ["/usr/share/ghostscript/Resource"]
GS_RESOURCE = GS_RESOURCE[0]

# The 14 standard fonts in their fixed order, with Adobe's AFM file (a2ps names them by the
# Berthold scheme) and the URW metric file that supplies the Euro for the Latin ones.
STANDARD_FONTS = [
    ("Courier", "pcrr", "NimbusMonoPS-Regular"),
    ("Courier-Bold", "pcrb", "NimbusMonoPS-Bold"),
    ("Courier-BoldOblique", "pcrbo", "NimbusMonoPS-BoldItalic"),
    ("Courier-Oblique", "pcrro", "NimbusMonoPS-Italic"),
    ("Helvetica", "phvr", "NimbusSans-Regular"),
    ("Helvetica-Bold", "phvb", "NimbusSans-Bold"),
    ("Helvetica-BoldOblique", "phvbo", "NimbusSans-BoldItalic"),
    ("Helvetica-Oblique", "phvro", "NimbusSans-Italic"),
    ("Times-Roman", "ptmr", "NimbusRoman-Regular"),
    ("Times-Bold", "ptmb", "NimbusRoman-Bold"),
    ("Times-Italic", "ptmi", "NimbusRoman-Italic"),
    ("Times-BoldItalic", "ptmbi", "NimbusRoman-BoldItalic"),
    ("Symbol", "psyr", None),
    ("ZapfDingbats", "pzdr", None),
]

# PDFDocEncoding as published: identical to Latin-1 except at these codes; 0x7F, 0x9F and 0xAD
# are undefined, as are the controls other than 0x09, 0x0A, 0x0D (which have no glyph names).
PDFDOC_DIFFERENCES = {
    0x18: 0x02D8, 0x19: 0x02C7, 0x1A: 0x02C6, 0x1B: 0x02D9, 0x1C: 0x02DD, 0x1D: 0x02DB,
    0x1E: 0x02DA, 0x1F: 0x02DC,
    0x80: 0x2022, 0x81: 0x2020, 0x82: 0x2021, 0x83: 0x2026, 0x84: 0x2014, 0x85: 0x2013,
    0x86: 0x0192, 0x87: 0x2044, 0x88: 0x2039, 0x89: 0x203A, 0x8A: 0x2212, 0x8B: 0x2030,
    0x8C: 0x201E, 0x8D: 0x201C, 0x8E: 0x201D, 0x8F: 0x2018, 0x90: 0x2019, 0x91: 0x201A,
    0x92: 0x2122, 0x93: 0xFB01, 0x94: 0xFB02, 0x95: 0x0141, 0x96: 0x0152, 0x97: 0x0160,
    0x98: 0x0178, 0x99: 0x017D, 0x9A: 0x0131, 0x9B: 0x0142, 0x9C: 0x0153, 0x9D: 0x0161,
    0x9E: 0x017E, 0xA0: 0x20AC,
}
PDFDOC_UNDEFINED = {0x7F, 0x9F, 0xAD}


def fail(message):
    sys.exit("make_pdf_data: " + message)


def byte_sorted(names):
    return sorted(names, key=lambda n: n.encode("latin-1"))


# ---------------------------------------------------------------------------------------------
# Character maps

def cmap_tokens(path):
    """The body of a PostScript CMap as a list of tokens (hex strings keep their brackets)."""
    text = open(path, encoding="latin-1").read()
    text = re.sub(r"%[^\n]*", "", text)
    return re.findall(r"<[0-9A-Fa-f]*>|\[|\]|[^\s<>\[\]]+", text)


def hex_bytes(token):
    return bytes.fromhex(token[1:-1])


def read_code_to_cid(path):
    """{(code length, code): CID} from the cidrange and cidchar blocks (notdef ranges left out)."""
    tokens = cmap_tokens(path)
    result = {}
    i = 0
    while i < len(tokens):
        t = tokens[i]
        if t == "usecmap":
            fail(path + ": usecmap is not supported")
        if t == "begincidrange":
            i += 1
            while tokens[i] != "endcidrange":
                lo, hi, cid = hex_bytes(tokens[i]), hex_bytes(tokens[i + 1]), int(tokens[i + 2])
                if len(lo) != len(hi):
                    fail(path + ": range with mixed lengths")
                a, b = int.from_bytes(lo, "big"), int.from_bytes(hi, "big")
                for code in range(a, b + 1):
                    result[(len(lo), code)] = cid + code - a
                i += 3
        elif t == "begincidchar":
            i += 1
            while tokens[i] != "endcidchar":
                code = hex_bytes(tokens[i])
                result[(len(code), int.from_bytes(code, "big"))] = int(tokens[i + 1])
                i += 2
        i += 1
    return result


def read_cid_to_unicode(path):
    """{CID: UTF-16BE bytes} from the bfchar and bfrange blocks of a CID-to-Unicode CMap."""
    tokens = cmap_tokens(path)
    result = {}
    i = 0
    while i < len(tokens):
        t = tokens[i]
        if t == "beginbfchar":
            i += 1
            while tokens[i] != "endbfchar":
                result[int.from_bytes(hex_bytes(tokens[i]), "big")] = hex_bytes(tokens[i + 1])
                i += 2
        elif t == "beginbfrange":
            i += 1
            while tokens[i] != "endbfrange":
                a = int.from_bytes(hex_bytes(tokens[i]), "big")
                b = int.from_bytes(hex_bytes(tokens[i + 1]), "big")
                if tokens[i + 2] == "[":
                    j = i + 3
                    for cid in range(a, b + 1):
                        result[cid] = hex_bytes(tokens[j])
                        j += 1
                    if tokens[j] != "]":
                        fail(path + ": bad bfrange array")
                    i = j + 1
                else:
                    start = hex_bytes(tokens[i + 2])
                    base = int.from_bytes(start, "big")
                    for cid in range(a, b + 1):
                        result[cid] = (base + cid - a).to_bytes(len(start), "big")
                    i += 3
        i += 1
    return result


def encode_binary_cmap(sections):
    """sections: list of (code length, value width, [(code, value bytes)] ascending)."""
    out = io.BytesIO()
    out.write(struct.pack("<I", len(sections)))
    for code_length, width, entries in sections:
        if not (1 <= code_length <= 4 and width <= 64 and len(entries) <= 65535):
            fail("section out of bounds")
        out.write(struct.pack("<III", code_length, width, len(entries)))
        fmt = "<B" if code_length == 1 else "<H" if code_length == 2 else "<I"
        previous = 0
        for code, _ in entries:
            out.write(struct.pack(fmt, code - previous))
            previous = code
        for _, value in entries:
            if len(value) != width:
                fail("value of the wrong width")
            out.write(value)
    return out.getvalue()


def make_rksj_cmap(name):
    mapping = read_code_to_cid(os.path.join(CMAP_DIR, name))
    sections = []
    for length in (1, 2):
        entries = sorted((code, cid.to_bytes(2, "big")) for (n, code), cid in mapping.items() if n == length)
        sections.append((length, 2, entries))
    return encode_binary_cmap(sections), [len(s[2]) for s in sections]


def make_japan1_unicode_cmap():
    mapping = read_cid_to_unicode(os.path.join(CMAP_DIR, "Adobe-Japan1-UCS2"))
    widths = []  # value widths in order of first appearance along the CIDs
    for cid in sorted(mapping):
        w = len(mapping[cid])
        if w not in widths:
            widths.append(w)
    sections = [(2, w, [(cid, mapping[cid]) for cid in sorted(mapping) if len(mapping[cid]) == w])
                for w in widths]
    return encode_binary_cmap(sections), [(w, len(s[2])) for w, s in zip(widths, sections)]


# ---------------------------------------------------------------------------------------------
# Glyph list

def make_glyph_list():
    names = byte_sorted(agl.LEGACY_AGL2UV)
    records = io.BytesIO()
    first_offset = {}
    header_size = 58 * 3
    for name in names:
        raw = name.encode("ascii")
        if len(raw) > 255:
            fail("glyph name too long: " + name)
        first_offset.setdefault(raw[0], header_size + records.tell() + 1)
        value = agl.LEGACY_AGL2UV[name][0]  # one value per name: the first of a sequence
        if value > 0xFFFF:
            fail("glyph value beyond 16 bits: " + name)
        records.write(bytes([len(raw)]) + raw + struct.pack("<H", value))
    end = header_size + records.tell() + 1
    index = io.BytesIO()
    for byte in range(ord("A"), ord("z") + 1):
        # A byte that begins no name points at the records of the next byte that does.
        offset = next((first_offset[b] for b in range(byte, ord("z") + 1) if b in first_offset), end)
        index.write(struct.pack("<I", offset)[:3])
    return index.getvalue() + records.getvalue(), len(names)


# ---------------------------------------------------------------------------------------------
# Encodings and metrics

def read_afm(path):
    """[(code, width, name)] of an AFM file's CharMetrics, in file order."""
    result = []
    for line in open(path, encoding="latin-1"):
        if not line.startswith("C "):
            continue
        fields = dict((p.strip().split(" ", 1) + [""])[:2] for p in line.split(";") if p.strip())
        result.append((int(fields["C"]), round(float(fields["WX"])), fields["N"].strip()))
    return result


_GS_VECTORS = {}


def read_gs_encoding(file_name):
    """The 256 names of a ghostscript encoding vector file. Vectors there are written as names
    and as "<Encoding> start count getinterval aload pop" runs copied from an earlier vector."""
    text = open(os.path.join(GS_RESOURCE, "Init", file_name), encoding="latin-1").read()
    text = re.sub(r"%[^\n]*", "", text)
    tokens = re.findall(r"[^\s\[\]{}()<>]+", text)
    start = next(i for i, t in enumerate(tokens) if re.fullmatch(r"/\w+Encoding", t))
    vector_name = tokens[start][1:]
    names = []
    i = start + 1
    while len(names) < 256 and i < len(tokens):
        t = tokens[i]
        if t.startswith("/"):
            names.append(t[1:])
            i += 1
        elif t in _GS_VECTORS and tokens[i + 3:i + 6] == ["getinterval", "aload", "pop"]:
            first, count = int(tokens[i + 1]), int(tokens[i + 2])
            names.extend(_GS_VECTORS[t][first:first + count])
            i += 6
        else:
            fail("%s: cannot read %r" % (file_name, t))
    if len(names) != 256:
        fail(file_name + ": not 256 names")
    _GS_VECTORS[vector_name] = names
    return names


def read_zapf_unicode():
    """{ZapfDingbats glyph name: Unicode} from ghostscript's Decoding/Unicode (the ZDGL column)."""
    result = {}
    for line in open(os.path.join(GS_RESOURCE, "Decoding", "Unicode"), encoding="latin-1"):
        m = re.match(r"16#([0-9A-F]{4,6})\s+(.*)$", line)
        if not m:
            continue
        for token in m.group(2).split():
            if re.fullmatch(r"a[0-9]+", token):
                result[token] = int(m.group(1), 16)
    return result


def unicode_to_latin_name(u):
    # The Latin set uses the AGLFN names; for the few characters AGLFN leaves out (fi, fl, the
    # superior figures) the Adobe Glyph List has exactly one name.
    name = agl.UV2AGL.get(u)
    if name is None:
        candidates = [n for n, values in agl.LEGACY_AGL2UV.items() if values == [u]]
        if len(candidates) != 1:
            fail("no single glyph name for U+%04X: %s" % (u, candidates))
        name = candidates[0]
    return name


def make_latin_table():
    pdfdoc = {}
    for code in range(256):
        if code in PDFDOC_UNDEFINED or (code < 0x18) or (code == 0x7F):
            continue
        u = PDFDOC_DIFFERENCES.get(code, code)
        pdfdoc[unicode_to_latin_name(u)] = (code, u)
    names = byte_sorted(pdfdoc)
    if len(names) != 229:
        fail("the Latin set has %d names" % len(names))
    natural = {n: pdfdoc[n][1] for n in names}
    by_unicode = {u: n for n, u in natural.items()}

    def column_from_names(vector):
        # fontTools puts Mac glyph-order names at the control codes; no encoding here uses them.
        col = {}
        for code, n in enumerate(vector):
            if code >= 32 and n in natural and n not in col:
                col[n] = code
        return col

    standard = column_from_names(FT_STANDARD)
    mac = column_from_names(FT_MAC_ROMAN)
    win = {}
    for code in range(256):
        try:
            u = ord(bytes([code]).decode("cp1252"))
        except UnicodeDecodeError:
            continue
        n = by_unicode.get(u)
        if n is not None and n not in win:
            win[n] = code
    pdf = {n: pdfdoc[n][0] for n in names}

    rows = []
    for n in names:
        u = 0x002D if n == "minus" else agl.LEGACY_AGL2UV[n][0]
        rows.append((n, standard.get(n, -1), mac.get(n, -1), win.get(n, -1), pdf[n], u))

    # Cross-check against the encoding vectors ghostscript ships (same published tables).
    read_gs_encoding("gs_std_e.ps")
    read_gs_encoding("gs_il1_e.ps")
    for file_name, column in (("gs_std_e.ps", 1), ("gs_mro_e.ps", 2), ("gs_wan_e.ps", 3), ("gs_pdf_e.ps", 4)):
        vector = read_gs_encoding(file_name)
        for row in rows:
            code = row[column]
            if code >= 0 and vector[code] != row[0]:
                print("note: %s has %s at %d, the Latin table %s" % (file_name, vector[code], code, row[0]))
    return rows


def make_expert_table():
    vector = read_gs_encoding("gs_mex_e.ps")
    codes = {}
    for code, n in enumerate(vector):
        if n != ".notdef":
            if n in codes:
                fail("MacExpert name twice: " + n)
            codes[n] = code
    return [(n, codes[n]) for n in byte_sorted(codes)]


def make_metrics(latin_rows):
    latin_names = [r[0] for r in latin_rows]
    latin_widths = []
    for font_name, afm, urw in STANDARD_FONTS[:12]:
        widths = {n: w for _, w, n in read_afm(os.path.join(AFM_DIR, afm + ".afm"))}
        if "Euro" not in widths:
            urw_widths = {n: w for _, w, n in read_afm(os.path.join(URW_AFM_DIR, urw + ".afm"))}
            widths["Euro"] = urw_widths["Euro"]
        missing = [n for n in latin_names if n not in widths]
        if missing:
            fail(font_name + " lacks " + ", ".join(missing))
        latin_widths.append([widths[n] for n in latin_names])
    symbol = [(n, c, w) for c, w, n in read_afm(os.path.join(AFM_DIR, "psyr.afm")) if c >= 0]
    symbol = sorted(symbol, key=lambda t: t[0].encode("latin-1"))
    return latin_widths, symbol


# ---------------------------------------------------------------------------------------------
# Dingbats font

def make_dingbats_font():
    from fontTools.fontBuilder import FontBuilder
    from fontTools.pens.recordingPen import DecomposingRecordingPen
    from fontTools.pens.ttGlyphPen import TTGlyphPen
    from fontTools.ttLib import TTFont, newTable
    from fontTools.ttLib.tables._c_m_a_p import cmap_format_0, cmap_format_4

    zapf = [(c, w, n) for c, w, n in read_afm(os.path.join(AFM_DIR, "pzdr.afm")) if c >= 0]
    zapf_unicode = read_zapf_unicode()
    zapf_unicode["space"] = 0x20
    source = TTFont(DEJAVU_SANS)
    source_cmap = source.getBestCmap()
    source_glyphs = source.getGlyphSet()
    upem = source["head"].unitsPerEm

    order = [".notdef"] + [n for _, _, n in zapf]
    glyphs, metrics = {}, {}
    pen = TTGlyphPen(None)
    glyphs[".notdef"] = pen.glyph()
    metrics[".notdef"] = (upem // 2, 0)
    for code, width, name in zapf:
        u = zapf_unicode.get(name)
        if u is None or u not in source_cmap:
            fail("DejaVu Sans has no glyph for %s (U+%04X)" % (name, u or 0))
        recording = DecomposingRecordingPen(source_glyphs)
        source_glyphs[source_cmap[u]].draw(recording)
        advance = round(width * upem / 1000)
        # Centre the outline in the ZapfDingbats advance, so text laid out with the standard
        # widths keeps each dingbat inside its cell.
        xs = [pt[0] for _, args in recording.value for pt in args if pt is not None]
        shift = round((advance - (min(xs) + max(xs))) / 2) if xs else 0
        pen = TTGlyphPen(None)
        for operator, args in recording.value:
            getattr(pen, operator)(*[None if pt is None else (pt[0] + shift, pt[1]) for pt in args])
        glyphs[name] = pen.glyph()
        metrics[name] = (advance, 0)

    builder = FontBuilder(upem, isTTF=True)
    builder.setupGlyphOrder(order)
    builder.setupCharacterMap({})
    builder.setupGlyf(glyphs)
    glyf = builder.font["glyf"]
    for name in order:
        glyf[name].recalcBounds(glyf)
        metrics[name] = (metrics[name][0], getattr(glyf[name], "xMin", 0))
    builder.setupHorizontalMetrics(metrics)
    builder.setupHorizontalHeader(ascent=source["hhea"].ascent, descent=source["hhea"].descent)
    family = "Orvane Dingbats"
    builder.setupNameTable({
        "copyright": source["name"].getDebugName(0),
        "familyName": family,
        "styleName": "Regular",
        "uniqueFontIdentifier": family + " Regular",
        "fullName": family,
        "psName": "OrvaneDingbats",
        "licenseDescription": "Glyphs from DejaVu Sans; Bitstream Vera Fonts licence (see LICENSES/DejaVu.txt)",
    })
    builder.setupOS2(sTypoAscender=source["OS/2"].sTypoAscender, sTypoDescender=source["OS/2"].sTypoDescender,
                     usWinAscent=source["OS/2"].usWinAscent, usWinDescent=source["OS/2"].usWinDescent)
    builder.setupPost(keepGlyphNames=True)
    builder.font["head"].created = builder.font["head"].modified = source["head"].created

    by_code = {c: n for c, _, n in zapf}
    mac = cmap_format_0(0)
    mac.platformID, mac.platEncID, mac.language = 1, 0, 0
    mac.cmap = {c: by_code.get(c, ".notdef") for c in range(256)}
    win = cmap_format_4(4)
    win.platformID, win.platEncID, win.language = 3, 1, 0
    win.cmap = {}
    for c, n in by_code.items():
        standard_name = FT_STANDARD[c]
        if standard_name != ".notdef":
            win.cmap[agl.LEGACY_AGL2UV[standard_name][0]] = n
    cmap = newTable("cmap")
    cmap.tableVersion = 0
    cmap.tables = [mac, win]
    builder.font["cmap"] = cmap

    out = io.BytesIO()
    builder.font.save(out, reorderTables=True)
    data = out.getvalue()
    # Read it back the way a consumer would, to catch a font fontTools would not reopen.
    check = TTFont(io.BytesIO(data))
    if check["maxp"].numGlyphs != len(order):
        fail("dingbats font lost glyphs")
    return data, len(zapf), len(win.cmap)


# ---------------------------------------------------------------------------------------------
# C++ output

def cpp_string(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def write_if_changed(path, data):
    mode = "wb" if isinstance(data, bytes) else "w"
    if os.path.exists(path):
        with open(path, "rb" if mode == "wb" else "r") as f:
            if f.read() == data:
                return
    with open(path, mode) as f:
        f.write(data)


GENERATED = "// Generated by tools/pdfdata/make_pdf_data.py from Debian data packages; do not edit.\n"


def write_tables_source(latin_rows, expert, latin_widths, symbol):
    out = [GENERATED, '#include "pdflib/data/StandardFontData.h"\n', "\nnamespace orvane::pdf {\n"]
    out.append("\nconst TLatinGlyph LatinGlyphNames[kLatinGlyphCount] = {\n")
    out.append("    // name, StandardEncoding, MacRomanEncoding, WinAnsiEncoding, PDFDocEncoding, Unicode\n")
    for n, s, m, w, p, u in latin_rows:
        out.append("    {%s, %d, %d, %d, %d, 0x%04X},\n" % (cpp_string(n), s, m, w, p, u))
    out.append("};\n\nconst TCodedGlyph ExpertGlyphNames[kExpertGlyphCount] = {\n")
    for n, c in expert:
        out.append("    {%s, %d},\n" % (cpp_string(n), c))
    out.append("};\n\nconst TCodedGlyph SymbolGlyphNames[kSymbolGlyphCount] = {\n")
    for n, c, _ in symbol:
        out.append("    {%s, %d},\n" % (cpp_string(n), c))
    out.append("};\n\nconst std::int32_t LatinGlyphWidths[kLatinFontCount][kLatinGlyphCount] = {\n")
    for (font_name, _, _), widths in zip(STANDARD_FONTS, latin_widths):
        out.append("    // %s\n    {" % font_name)
        for i, w in enumerate(widths):
            out.append(("\n     " if i % 16 == 0 else " ") + "%d," % w)
        out.append("},\n")
    out.append("};\n\nconst std::int32_t SymbolGlyphWidths[kSymbolGlyphCount] = {")
    for i, (_, _, w) in enumerate(symbol):
        out.append(("\n    " if i % 16 == 0 else " ") + "%d," % w)
    out.append("\n};\n\n}  // namespace orvane::pdf\n")
    write_if_changed(os.path.join(PDFLIB, "data", "StandardFontData.cpp"), "".join(out))


def write_symbolic_widths():
    """Widths of Symbol and ZapfDingbats by code 32..254 of their built-in encodings."""
    out = [GENERATED, '#include "pdflib/data/StandardFontData.h"\n', "\nnamespace orvane::pdf {\n"]
    for label, afm in (("Symbol", "psyr"), ("ZapfDingbats", "pzdr")):
        by_code = {c: w for c, w, _ in read_afm(os.path.join(AFM_DIR, afm + ".afm")) if c >= 0}
        widths = [by_code.get(code, 0) for code in range(32, 255)]
        out.append("\nconst std::int32_t %sCodeWidths[kSymbolicCodeCount] = {" % label)
        for i, w in enumerate(widths):
            out.append(("\n    " if i % 16 == 0 else " ") + "%d," % w)
        out.append("\n};\n")
    out.append("\n}  // namespace orvane::pdf\n")
    write_if_changed(os.path.join(PDFLIB, "data", "SymbolicFontWidths.cpp"), "".join(out))


# ---------------------------------------------------------------------------------------------
# Licence texts that ship with the resources

def debian_copyright_block(package, files_field):
    """The copyright and licence text of one "Files:" paragraph of a Debian copyright file."""
    text = open("/usr/share/doc/%s/copyright" % package, encoding="utf-8").read()
    for paragraph in text.split("\n\n"):
        if paragraph.startswith("Files: " + files_field):
            lines = []
            for line in paragraph.splitlines()[1:]:
                if line.startswith(" "):
                    line = line[1:]
                    lines.append("" if line == "." else line)
                else:
                    lines.append(line)
            return "\n".join(lines) + "\n"
    fail("no Files: %s paragraph in %s's copyright" % (files_field, package))


def write_licences():
    folder = os.path.join(RESOURCES, "LICENSES")
    os.makedirs(folder, exist_ok=True)

    header = "The dingbats font (resource 15903) is made of glyphs of DejaVu Sans, renamed.\n\n"
    write_if_changed(os.path.join(folder, "DejaVu.txt"), header + debian_copyright_block("fonts-dejavu-core", "*"))

    cmap_notice = []
    for line in open(os.path.join(CMAP_DIR, "90ms-RKSJ-H"), encoding="latin-1"):
        if line.startswith("%%Copyright:"):
            cmap_notice.append(line[len("%%Copyright:"):].strip(" -\n") if "----" in line else line[13:].rstrip("\n"))
    header = ("The character maps (resources 11101, 11102, 11103) are made from Adobe's CMaps\n"
              "Adobe-Japan1-UCS2, 90msp-RKSJ-H and 90ms-RKSJ-H, which carry this notice:\n\n")
    write_if_changed(os.path.join(folder, "Adobe-CMaps.txt"), header + "\n".join(l for l in cmap_notice).strip() + "\n")

    agl_source = open(agl.__file__, encoding="utf-8").read()
    agl_text = agl_source[agl_source.index('_aglText = """') + len('_aglText = """'):]
    notice = []
    for line in agl_text.splitlines():
        line = line.lstrip("\\")
        if not line.startswith("#"):
            if notice:
                break
            continue
        content = line[1:].strip()
        if content.startswith("----") and len(notice) > 2:
            break  # the notice ends where the list's own description begins
        notice.append(content)
    header = "The glyph list (resource 15902) is the Adobe Glyph List, which carries this notice:\n\n"
    write_if_changed(os.path.join(folder, "Adobe-Glyph-List.txt"), header + "\n".join(notice).strip("\n- ") + "\n")

    a2ps = open("/usr/share/doc/a2ps/copyright", encoding="utf-8").read()
    start = a2ps.index("This file and the 35 PostScript")
    end = a2ps.index("support the use of the AFM files.") + len("support the use of the AFM files.")
    afm_terms = "\n".join(l.strip() for l in a2ps[start:end].splitlines())
    copyrights = []
    for _, afm, _ in STANDARD_FONTS:
        for line in open(os.path.join(AFM_DIR, afm + ".afm"), encoding="latin-1"):
            if line.startswith("Notice "):
                copyrights.append(line[len("Notice "):].strip())
    header = ("The glyph widths of the 14 standard fonts are taken from Adobe's AFM files of these\n"
              "fonts (no AFM file is shipped). Their notices:\n\n")
    text = header + "\n".join(dict.fromkeys(copyrights)) + "\n\nTerms of the AFM files:\n\n" + afm_terms + "\n"
    write_if_changed(os.path.join(folder, "Adobe-AFM.txt"), text)


def main():
    os.makedirs(RESOURCES, exist_ok=True)
    japan1, japan1_sections = make_japan1_unicode_cmap()
    msp, msp_counts = make_rksj_cmap("90msp-RKSJ-H")
    ms, ms_counts = make_rksj_cmap("90ms-RKSJ-H")
    glyph_list, glyph_count = make_glyph_list()
    dingbats, dingbat_count, dingbat_unicode = make_dingbats_font()

    resources = []
    for number, data in ((11101, japan1), (11102, msp), (11103, ms), (15902, glyph_list), (15903, dingbats)):
        compressed = zlib.compress(data, 9)
        write_if_changed(os.path.join(RESOURCES, "%d.z" % number), compressed)
        resources.append((number, compressed))

    latin = make_latin_table()
    expert = make_expert_table()
    latin_widths, symbol = make_metrics(latin)
    write_tables_source(latin, expert, latin_widths, symbol)
    write_symbolic_widths()
    write_licences()

    counts = [sum(1 for r in latin if r[c] >= 0) for c in (1, 2, 3, 4)]
    print("11101 Adobe-Japan1 sections (width, CIDs):", japan1_sections)
    print("11102 90msp-RKSJ-H one-/two-byte codes:", msp_counts)
    print("11103 90ms-RKSJ-H one-/two-byte codes:", ms_counts)
    print("15902 glyph names:", glyph_count)
    print("15903 dingbats: %d glyphs, %d (3,1) entries, %d bytes" % (dingbat_count, dingbat_unicode, len(dingbats)))
    print("Latin names %d, codes per encoding %s; expert %d; symbol %d"
          % (len(latin), counts, len(expert), len(symbol)))
    print("compressed sizes:", [(n, len(c)) for n, c in resources])


if __name__ == "__main__":
    main()
