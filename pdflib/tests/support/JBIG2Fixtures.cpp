/*
 * Builds the list of JBIG2 test fixtures, each a stream from the test writer paired with the page
 * bitmap a correct decoder should produce. The Add groups build each expected page by combining
 * the bitmaps they hand to the segment encoders, or the bitmaps those encoders render, at the same
 * places and with the same operators. The stream and its expectation therefore come from one
 * description. AllFixtures runs the groups once, in a fixed order, into a function-local static
 * vector. RepeatedSymbolPage makes a separate stream whose instance count the caller chooses.
 */
#include "JBIG2Fixtures.h"

namespace jbig2_test {

// When heightField is nonzero it is written instead of h, so a fixture can give the page an
// unknown height such as 0xFFFFFFFF.
Segment PageSegment(std::uint32_t number, std::uint32_t w, std::uint32_t h, int defaultPixel, std::uint16_t striping,
                    std::uint32_t heightField) {
  Segment s;
  s.number = number;
  s.type = 48;
  s.data = PageInfo(w, heightField ? heightField : h, defaultPixel, striping);
  return s;
}

namespace {

// A blank expected page whose default pixel is fill, matching the page information segment.
Bits Page(int w, int h, int fill = 0) { return Bits(w, h, fill); }

void AddGeneric(std::vector<Fixture>& out) {
  // One 67 x 41 image of black rectangles is coded under every template, with and without TPGDON,
  // and with default or moved adaptive pixels: 4 x 2 x 2 = 16 fixtures. Each is ORed at (5,4) on a
  // white 80 x 50 page.
  const Bits image = RandomBits(67, 41, 7, 30, true);
  for (int templ = 0; templ < 4; ++templ) {
    for (int tpgdon = 0; tpgdon < 2; ++tpgdon) {
      for (int moved = 0; moved < 2; ++moved) {
        GenericOptions o;
        o.templ = templ;
        o.tpgdon = tpgdon;
        // Templates 1 to 3 write a single adaptive pixel; its x becomes 3 for template 1 and 2 for
        // templates 2 and 3, while template 0 keeps the defaults.
        if (templ != 0) o.atx[0] = 2 + (templ <= 1 ? 1 : 0);
        if (moved) {
          // Every moved offset points to a row above, so it reads pixels already coded; templates
          // other than 0 write only the first pair, (-5,-3).
          const int mx[4] = {-5, 4, -1, 3}, my[4] = {-3, -1, -1, -4};
          for (int i = 0; i < 4; ++i) {
            o.atx[i] = mx[i];
            o.aty[i] = my[i];
          }
        }
        Fixture f;
        f.name = "generic-t" + std::to_string(templ) + (tpgdon ? "-tpgdon" : "") + (moved ? "-moved-at" : "");
        f.page = Page(80, 50);
        f.page.combine(image, 5, 4, 0);
        f.data = Embedded({PageSegment(0, 80, 50), MakeSegment(1, 38, GenericRegionData(image, 5, 4, 0, o))});
        out.push_back(f);
      }
    }
  }
  for (int smooth = 0; smooth < 2; ++smooth) {
    // Seed 11 gives 30 percent random noise and seed 12 smooth rectangles; both are MMR coded at
    // (0,0).
    const Bits noise = RandomBits(70, 23, 11 + smooth, 30, smooth);
    Fixture f;
    f.name = std::string("generic-mmr") + (smooth ? "-smooth" : "-noise");
    f.page = Page(70, 23);
    f.page.combine(noise, 0, 0, 0);
    f.data = Embedded({PageSegment(0, 70, 23), MakeSegment(1, 38, GenericRegionData(noise, 0, 0, 0, {}, true))});
    out.push_back(f);
  }
  {
    // Runs longer than the largest make-up code.
    Bits wide(3000, 3);
    // Row 1 has a white run of 2700 before ten black pixels, and row 2 a black run of 2895 from x
    // = 5. The 2700 run is written as 2560, then 128, then 12.
    for (int x = 2700; x < 2710; ++x) wide.set(x, 1, 1);
    for (int x = 5; x < 2900; ++x) wide.set(x, 2, 1);
    Fixture f;
    f.name = "generic-mmr-long-runs";
    f.page = wide;
    f.data = Embedded({PageSegment(0, 3000, 3), MakeSegment(1, 38, GenericRegionData(wide, 0, 0, 0, {}, true))});
    out.push_back(f);
  }
  for (int mmr = 0; mmr < 2; ++mmr) {
    // Unknown data length, then another region whose header follows the row count.
    const Bits a = RandomBits(40, 17, 21, 40, true), b = RandomBits(12, 9, 22, 50);
    Segment first = MakeSegment(1, 38, GenericRegionData(a, 0, 0, 0, {}, mmr, true));
    first.unknownLength = true;
    Fixture f;
    f.name = std::string("generic-unknown-length") + (mmr ? "-mmr" : "-arith");
    f.page = Page(48, 30);
    f.page.combine(a, 0, 0, 0);
    f.page.combine(b, 30, 20, 2);
    f.data = Embedded({PageSegment(0, 48, 30), first, MakeSegment(2, 38, GenericRegionData(b, 30, 20, 2, {}))});
    out.push_back(f);
  }
}

void AddPlacement(std::vector<Fixture>& out) {
  // Regions partly outside the page, each operator, on a page whose default pixel is 1.
  const Bits r = RandomBits(20, 15, 31, 50);
  // The first place lies inside the 40 x 30 page, (30,10) runs 10 columns past the right edge, and
  // (10,20) runs 5 rows past the bottom.
  const int places[][2] = {{4, 3}, {30, 10}, {10, 20}};
  for (int op = 0; op < 5; ++op) {
    Fixture f;
    f.name = "combine-op" + std::to_string(op);
    f.page = Page(40, 30, op == 1 ? 1 : 0);
    std::vector<Segment> segs{PageSegment(0, 40, 30, op == 1 ? 1 : 0)};
    // A background so that every operator shows.
    const Bits base = RandomBits(40, 30, 32, 50);
    // Op 4 replaces every page pixel with the background, which segment 1 codes the same way, so
    // each operator then meets both colors.
    f.page.combine(base, 0, 0, 4);
    segs.push_back(MakeSegment(1, 38, GenericRegionData(base, 0, 0, 4, {})));
    // The placed regions take segment numbers 2 to 4.
    std::uint32_t n = 2;
    for (const auto& p : places) {
      f.page.combine(r, p[0], p[1], op);
      segs.push_back(MakeSegment(n++, 38, GenericRegionData(r, p[0], p[1], op, {})));
    }
    f.data = Embedded(segs);
    out.push_back(f);
  }
  {
    // A striped page of unknown height grows as regions reach down.
    const Bits a = RandomBits(50, 32, 41, 40, true), b = RandomBits(50, 20, 42, 40, true);
    Fixture f;
    f.name = "striped-page-grows";
    // Expected height is 52: a covers rows 0 to 31, and b, placed at y = 32, covers rows 32 to 51.
    f.page = Page(50, 52);
    f.page.combine(a, 0, 0, 0);
    f.page.combine(b, 0, 32, 0);
    // The page height is written as unknown. The segment after each region carries 31 or 51, the
    // last row that region reaches, and an empty segment closes the list.
    f.data = Embedded({PageSegment(0, 50, 0, 0, 0x8020, 0xFFFFFFFFu), MakeSegment(1, 38, GenericRegionData(a, 0, 0, 0, {})),
                       MakeSegment(2, 50, U32(31)), MakeSegment(3, 38, GenericRegionData(b, 0, 32, 0, {})), MakeSegment(4, 50, U32(51)),
                       MakeSegment(5, 49, "")});
    out.push_back(f);
  }
}

void AddRefinement(std::vector<Fixture>& out) {
  // Target is the reference with 40 pixels overwritten, alternately 0 and 1, at (7i mod 33, 5i mod
  // 21); i = 1 sets (7,5) to 1.
  const Bits reference = RandomBits(33, 21, 51, 40, true);
  Bits target = reference;
  for (int i = 0; i < 40; ++i) target.set((i * 7) % 33, (i * 5) % 21, i & 1);
  for (int templ = 0; templ < 2; ++templ) {
    for (int tpgron = 0; tpgron < 2; ++tpgron) {
      RefinementOptions o;
      o.templ = templ;
      o.tpgron = tpgron;
      Fixture f;
      f.name = "refinement-t" + std::to_string(templ) + (tpgron ? "-tpgron" : "");
      f.referenceGap = "jbig2dec does not decode intermediate generic regions";
      f.page = Page(40, 30);
      f.page.combine(target, 3, 2, 0);
      // The reference is coded in segment 1 and referred to by the refinement region, yet the
      // expected page holds only the target at (3,2), so segment 1 itself does not appear on it.
      f.data = Embedded({PageSegment(0, 40, 30), MakeSegment(1, 36, GenericRegionData(reference, 0, 0, 0, {})),
                         MakeSegment(2, 42, RefinementRegionData(target, reference, 3, 2, 0, o), {1})});
      out.push_back(f);
    }
  }
  {
    // Without a referred-to segment the page area under the region is refined.
    RefinementOptions o;
    // Only the first adaptive pixel's x (-2) and the second's y (1) differ from the defaults.
    o.atx[0] = -2;
    o.aty[1] = 1;
    Fixture f;
    f.name = "refinement-of-page";
    f.referenceGap = "jbig2dec refines a page area against another reference than the page under the region";
    Bits page = Page(40, 30);
    page.combine(reference, 4, 5, 0);
    // area copies the 20 x 12 block of the page at (10,8), exactly what the region covers and so
    // what it is refined against.
    const Bits area = [&] {
      Bits a(20, 12);
      for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x) a.set(x, y, page.at(x + 10, y + 8));
      return a;
    }();
    Bits refined = area;
    // Turns 30 pixels black, at (3i mod 20, 7i mod 12).
    for (int i = 0; i < 30; ++i) refined.set((i * 3) % 20, (i * 7) % 12, 1);
    f.page = page;
    // Op 4 replaces that block on the expected page.
    f.page.combine(refined, 10, 8, 4);
    f.data = Embedded({PageSegment(0, 40, 30), MakeSegment(1, 38, GenericRegionData(reference, 4, 5, 0, {})),
                       MakeSegment(2, 42, RefinementRegionData(refined, area, 10, 8, 4, o))});
    out.push_back(f);
  }
}

// Widths are 3 + (5i + seed) mod 9, so 3 to 11, and heights follow a non-decreasing cycle of
// eight, so up to eight glyphs fall into height classes in order. Glyphs(8, 3) starts with a 6 x 7
// and an 11 x 7 glyph.
std::vector<Bits> Glyphs(int count, unsigned seed) {
  std::vector<Bits> g;
  const int heights[] = {7, 7, 9, 9, 9, 12, 12, 15};
  for (int i = 0; i < count; ++i) g.push_back(Glyph(3 + (i * 5 + static_cast<int>(seed)) % 9, heights[i % 8], seed + i));
  return g;
}

// Builds three strips of five instances. The first strip's DT is 12 and later ones 14. Each
// strip's first S is 2 + 3 x strip, and later S values are 1 + k mod 3. Ids cycle through the
// symbols: with eight symbols, strip 1 instance 4 uses 9 mod 8 = 1.
TextRegionSpec Text(const std::vector<Bits>& symbols, std::uint32_t w, std::uint32_t h) {
  TextRegionSpec t;
  t.w = w;
  t.h = h;
  t.symbols = symbols;
  t.firstDT = 2;
  for (int strip = 0; strip < 3; ++strip) {
    TextStrip st;
    st.dt = strip == 0 ? 12 : 14;
    for (int k = 0; k < 5; ++k) {
      TextInstance in;
      in.s = k == 0 ? 2 + strip * 3 : 1 + (k % 3);
      in.id = static_cast<std::uint32_t>((strip * 5 + k) % symbols.size());
      st.instances.push_back(in);
    }
    t.strips.push_back(st);
  }
  return t;
}

// One text region on a page of the given size (page information segment pageNumber, the
// region the next number), its dictionaries in the globals.
Fixture TextFixture(std::string name, const TextRegionSpec& t, std::string globals, int w, int h,
                    std::uint32_t pageNumber, std::vector<std::uint32_t> referred) {
  Fixture f;
  f.name = std::move(name);
  Bits region;
  // TextRegionData answers the region's bytes along with its rendered bitmap, which is ORed at the
  // region's place on a white expected page.
  const std::string data = TextRegionData(t, &region);
  f.page = Page(w, h);
  f.page.combine(region, t.x, t.y, 0);
  f.globals = std::move(globals);
  // The region segment, numbered pageNumber + 1, refers to the given dictionary segments.
  f.data = Embedded({PageSegment(pageNumber, w, h), MakeSegment(pageNumber + 1, 6, data, std::move(referred))});
  return f;
}

// An arithmetic dictionary of glyphs, all exported.
std::string GlyphDictionary(const std::vector<Bits>& glyphs, std::vector<Bits>* exported) {
  // With no input symbols and no explicit flags the dictionary exports every new symbol, so
  // exported equals glyphs in order.
  SymbolDictionarySpec sd;
  sd.newSymbols = glyphs;
  return SymbolDictionaryData(sd, exported);
}

void AddText(std::vector<Fixture>& out) {
  // Eight glyphs with seed 3, in four height classes (7, 9, 12, 15), shared by the text fixtures
  // below.
  const std::vector<Bits> glyphs = Glyphs(8, 3);
  std::vector<Bits> exported;
  const std::string dictionary = GlyphDictionary(glyphs, &exported);
  // Covers every reference corner, plain and transposed: eight fixtures, each a 90 x 60 region at
  // (2,1) on a 96 x 64 page, with the dictionary as global segment 0.
  for (int transposed = 0; transposed < 2; ++transposed) {
    for (int corner = 0; corner < 4; ++corner) {
      TextRegionSpec t = Text(exported, 90, 60);
      t.transposed = transposed;
      t.refCorner = corner;
      t.x = 2;
      t.y = 1;
      Fixture f = TextFixture("text-corner" + std::to_string(corner) + (transposed ? "-transposed" : ""), t, Embedded({MakeSegment(0, 0, dictionary)}), 96, 64, 1, {0});
      out.push_back(f);
    }
  }
  {
    // Strips of 4 rows, a negative S offset, XOR over a black default.
    TextRegionSpec t = Text(exported, 90, 70);
    // With logStrips 2 each strip spans 4 rows and every instance writes its T, here (i + k) mod
    // 4. Later instances use S 3, so with dsOffset -2 each starts on the column right after the
    // previous glyph's last column.
    t.logStrips = 2;
    t.dsOffset = -2;
    t.combOp = 2;
    t.defPixel = 1;
    t.firstDT = 1;
    for (std::size_t i = 0; i < t.strips.size(); ++i) {
      t.strips[i].dt = 3;
      for (std::size_t k = 0; k < t.strips[i].instances.size(); ++k) {
        t.strips[i].instances[k].t = static_cast<std::int64_t>((i + k) % 4);
        if (k) t.strips[i].instances[k].s = 3;
      }
    }
    Fixture f = TextFixture("text-strips-xor", t, Embedded({MakeSegment(0, 0, dictionary)}), 90, 70, 1, {0});
    out.push_back(f);
  }
  for (int huffman = 0; huffman < 2; ++huffman) {
    // Refined instances, one with a negative width change.
    TextRegionSpec t = Text(exported, 90, 60);
    t.huffman = huffman;
    t.refine = true;
    t.refinement.templ = 1;
    // The refined bitmap is random noise of the changed size, seeded by id + 90, with the original
    // symbol ORed at its top left, so the two stay alike.
    auto refine = [&](TextInstance& in, std::int64_t rdw, std::int64_t rdh, std::int64_t rdx, std::int64_t rdy) {
      const Bits& s = exported[in.id];
      in.refine[0] = rdw;
      in.refine[1] = rdh;
      in.refine[2] = rdx;
      in.refine[3] = rdy;
      in.refined = RandomBits(static_cast<int>(s.w + rdw), static_cast<int>(s.h + rdh), in.id + 90, 50);
      in.refined.combine(s, 0, 0, 0);
    };
    // Strip 0's second instance loses 1 column (Huffman) or 3 (arithmetic) and gains a row; strip
    // 1's third instance gains 2 columns.
    refine(t.strips[0].instances[1], huffman ? -1 : -3, 1, 1, -1);
    refine(t.strips[1].instances[2], 2, 0, 0, 0);
    Fixture f = TextFixture(std::string("text-refine") + (huffman ? "-huffman" : "-arith"), t, Embedded({MakeSegment(0, 0, dictionary)}), 90, 60, 1, {0});
    if (huffman) f.referenceGap = "jbig2dec places Huffman-coded refined instances differently";
    out.push_back(f);
  }
  for (int mmr = 0; mmr < 2; ++mmr) {
    // Huffman dictionary: collective bitmaps whose width is no multiple of 8, Huffman text.
    SymbolDictionarySpec h;
    h.huffman = true;
    h.mmrCollective = mmr;
    h.newSymbols = Glyphs(7, 5);
    std::vector<Bits> hx;
    const std::string hd = SymbolDictionaryData(h, &hx);
    TextRegionSpec t = Text(hx, 80, 60);
    t.huffman = true;
    Fixture f = TextFixture(std::string("text-huffman") + (mmr ? "-mmr-collective" : "-uncompressed-collective"), t, Embedded({MakeSegment(0, 0, hd)}), 80, 60, 1, {0});
    out.push_back(f);
  }
  {
    // Huffman dictionary whose height classes hold only symbols of no width: the uncompressed
    // collective bitmaps have rows of no bytes. The text region places them, drawing nothing.
    SymbolDictionarySpec h;
    h.huffman = true;
    // Three zero-width symbols in the height classes 5 and 9.
    h.newSymbols = {Bits(0, 5), Bits(0, 5), Bits(0, 9)};
    std::vector<Bits> hx;
    const std::string hd = SymbolDictionaryData(h, &hx);
    TextRegionSpec t = Text(hx, 40, 30);
    t.huffman = true;
    out.push_back(TextFixture("text-huffman-empty-collective", t, Embedded({MakeSegment(0, 0, hd)}), 40, 30, 1, {0}));
  }
  {
    // A second dictionary starts from the contexts the first kept and exports every input
    // symbol unchanged; a third refines two of them.
    ArithState state;
    SymbolDictionarySpec first;
    first.newSymbols = glyphs;
    first.contextsRetained = true;
    std::vector<Bits> firstExported;
    const std::string d1 = SymbolDictionaryData(first, &firstExported, &state);
    SymbolDictionarySpec second;
    // Only the generic and refinement contexts pass through state: each arithmetic dictionary
    // restarts its MQ coder and its integer and symbol-ID contexts.
    second.contextsUsed = true;
    second.inputSymbols = firstExported;
    second.newSymbols = Glyphs(3, 17);
    // All 8 inputs plus 3 new symbols are exported, so the second dictionary exports ids 0 to 10,
    // the new ones being 8 to 10.
    second.exported.assign(firstExported.size() + 3, true);
    std::vector<Bits> secondExported;
    const std::string d2 = SymbolDictionaryData(second, &secondExported, &state);
    SymbolDictionarySpec third;
    third.inputSymbols = firstExported;
    // a is glyph 2 with pixel (0,1) cleared; b is glyph 5 shifted one column right, losing its
    // last column. They refine inputs 2 and 5 with offsets (0,0) and (1,0).
    Bits a = firstExported[2];
    a.set(0, 1, 0);
    Bits b(firstExported[5].w, firstExported[5].h);
    b.combine(firstExported[5], 1, 0, 0);
    third.newSymbols = {a, b};
    third.refAgg = true;
    third.refinements = {SymbolRefinement{2, 0, 0}, SymbolRefinement{5, 1, 0}};
    std::vector<Bits> thirdExported;
    // With no flags given, the third dictionary exports only its two new symbols.
    const std::string d3 = SymbolDictionaryData(third, &thirdExported);
    for (int which = 0; which < 2; ++which) {
      // The retained-contexts region sees the second dictionary's 11 exports. The refined-symbols
      // region sees the first's 8 followed by the third's 2, so ids 8 and 9 are a and b.
      std::vector<Bits> symbols = which == 0 ? secondExported : firstExported;
      if (which == 1) symbols.insert(symbols.end(), thirdExported.begin(), thirdExported.end());
      TextRegionSpec t = Text(symbols, 90, 60);
      t.strips[0].instances[0].id = 9;
      t.strips[1].instances[1].id = which == 0 ? 10 : 8;
      // Page information is segment 3 and the region segment 4. The first region refers only to
      // segment 1, the second to 0 and 2.
      Fixture f = TextFixture(which == 0 ? "text-retained-contexts" : "text-refined-symbols", t, which == 0 ? Embedded({MakeSegment(0, 0, d1), MakeSegment(1, 0, d2, {0})}) : Embedded({MakeSegment(0, 0, d1), MakeSegment(2, 0, d3, {0})}), 90, 60, 3, which == 0 ? std::vector<std::uint32_t>{1} : std::vector<std::uint32_t>{0, 2});
      if (which == 0) f.referenceGap = "jbig2dec does not keep coding contexts between dictionaries";
      out.push_back(f);
    }
  }
}

void AddHalftone(std::vector<Fixture>& out) {
  std::vector<Bits> patterns;
  // Sixteen 4 x 4 patterns; pattern g has exactly g black pixels, since the places (i mod 4, (5i /
  // 4) mod 4) for i = 0 to 15 visit all 16 positions once.
  for (int g = 0; g < 16; ++g) {
    Bits p(4, 4);
    for (int i = 0; i < g; ++i) p.set((i * 5) % 4, (i * 5 / 4) % 4, 1);
    patterns.push_back(p);
  }
  struct Case {
    const char* name;
    bool mmr, skip;
    int templ;
    std::int32_t gridX, gridY;
    std::uint16_t stepX, stepY;
    std::uint32_t gridW, gridH;
    std::size_t patternCount;
  };
  // Grid origin and steps are in 1/256 pixel. Rotated: cell (m, n) sits at x = 2m + 3n, y = 20 +
  // 3m - 2n. Edge: the 13th column starts at x = 46, past the 44-pixel region, and is skipped.
  // Tall: rows from m = 8 start at y = 32 and are skipped.
  const Case cases[] = {
      {"halftone-axis-aligned", false, false, 0, 0, 0, 4 * 256, 0, 12, 8, 16},
      {"halftone-mmr", true, false, 0, 0, 0, 4 * 256, 0, 12, 8, 16},
      {"halftone-template3", false, false, 3, 128, 64, 4 * 256, 0, 12, 8, 16},
      {"halftone-rotated", false, true, 1, 0, 20 * 256, 3 * 256, 2 * 256, 14, 10, 16},
      {"halftone-edge-cells-skip", false, true, 0, -2 * 256, -3 * 256, 4 * 256, 0, 13, 9, 16},
      {"halftone-tall-grid-skip", false, true, 2, 0, 0, 4 * 256, 0, 5, 14, 16},
      {"halftone-one-pattern", false, false, 0, 0, 0, 4 * 256, 0, 12, 8, 1},
  };
  for (const Case& c : cases) {
    // The one-pattern case uses pattern 0 alone, which needs no gray-code bits.
    const std::vector<Bits> used(patterns.begin(), patterns.begin() + static_cast<std::ptrdiff_t>(c.patternCount));
    HalftoneSpec h;
    h.w = 44;
    h.h = 30;
    h.mmr = c.mmr;
    h.skip = c.skip;
    h.templ = c.templ;
    h.gridX = c.gridX;
    h.gridY = c.gridY;
    h.stepX = c.stepX;
    h.stepY = c.stepY;
    h.gridW = c.gridW;
    h.gridH = c.gridH;
    for (std::uint32_t i = 0; i < c.gridW * c.gridH; ++i)
      h.gray.push_back(c.patternCount == 1 ? 0 : (i * 7 + i / c.gridW) % 16);
    Bits region;
    const std::string data = HalftoneRegionData(h, used, &region);
    Fixture f;
    f.name = c.name;
    f.page = Page(48, 32);
    f.page.combine(region, 0, 0, 0);
    // The pattern dictionary is global segment 0, and the halftone region, segment 2, refers to
    // it.
    f.globals = Embedded({MakeSegment(0, 16, PatternDictionaryData(used, c.mmr, c.templ))});
    f.data = Embedded({PageSegment(1, 48, 32), MakeSegment(2, 22, data, {0})});
    out.push_back(f);
  }
}

void AddFiles(std::vector<Fixture>& out) {
  std::vector<Bits> exported;
  // Six glyphs with seed 9 and one text region, shared by every fixture here, so all of them draw
  // the same expected page.
  const std::string dictionary = GlyphDictionary(Glyphs(6, 9), &exported);
  TextRegionSpec t = Text(exported, 70, 50);
  Bits region;
  const std::string text = TextRegionData(t, &region);
  Bits page = Page(70, 50);
  page.combine(region, 0, 0, 0);
  // Segment 3 carries plain extension bytes and segments 4 and 5 have no data; the embedded form
  // leaves out the last one.
  const std::vector<Segment> segments{MakeSegment(0, 0, dictionary), PageSegment(1, 70, 50), MakeSegment(2, 6, text, {0}),
                                      MakeSegment(3, 62, "extension data"), MakeSegment(4, 49, ""), MakeSegment(5, 51, "")};
  Fixture f;
  f.page = page;
  f.name = "embedded-one-stream";
  f.data = Embedded(std::vector<Segment>(segments.begin(), segments.end() - 1));
  out.push_back(f);
  // From here f is a complete file: sequential with the default page count, sequential with no
  // count, then random access with every header ahead of all data.
  f.file = true;
  f.name = "file-sequential";
  f.data = SequentialFile(segments);
  out.push_back(f);
  f.name = "file-sequential-no-page-count";
  f.data = SequentialFile(segments, std::nullopt);
  out.push_back(f);
  f.name = "file-random-access";
  f.data = RandomAccessFile(segments);
  out.push_back(f);
  // The long referred-to form, a 4-byte page association, segment numbers past 256 and 65536
  // (referred-to numbers of 2 and 4 bytes).
  for (int form = 0; form < 4; ++form) {
    // Numbers start at 20 for the long-form case and 0 for the wide page. They start at 300 and
    // 70000 to force 2-byte and 4-byte referred-to numbers.
    const std::uint32_t base = form == 0 ? 20 : form == 2 ? 300 : form == 3 ? 70000 : 0;
    std::vector<Segment> wide{MakeSegment(base, 0, dictionary), PageSegment(base + 1, 70, 50), MakeSegment(base + 2, 6, text, {base})};
    if (form == 0) {
      // Seven referred-to segments need the long form: six empty dictionaries join the first.
      std::vector<Bits> none;
      const std::string empty = SymbolDictionaryData(SymbolDictionarySpec{}, &none);
      for (std::uint32_t i = 0; i < 6; ++i) {
        // Each empty dictionary, numbered 10 to 15, goes in front, and the text region, last in
        // the list, gains a reference to it. That makes 7 references, more than the short form's
        // 4.
        wide.insert(wide.begin(), MakeSegment(10 + i, 0, empty));
        wide.back().referred.push_back(10 + i);
      }
    }
    // For form 1, wide[1] and wide[2] are the page information and the text region, and their page
    // association is written in 4 bytes.
    wide[1].widePage = wide[2].widePage = form == 1;
    Fixture g;
    g.page = page;
    g.name = form == 0 ? "header-long-referred-form" : form == 1 ? "header-wide-page" : form == 2 ? "header-numbers-2-bytes" : "header-numbers-4-bytes";
    g.data = Embedded(wide);
    out.push_back(g);
  }
}

}  // namespace

const std::vector<Fixture>& AllFixtures() {
  // Built on the first call only; later calls answer the same vector.
  static const std::vector<Fixture> all = [] {
    std::vector<Fixture> out;
    AddGeneric(out);
    AddPlacement(out);
    AddRefinement(out);
    AddText(out);
    AddHalftone(out);
    AddFiles(out);
    return out;
  }();
  return all;
}

std::string RepeatedSymbolPage(std::uint32_t instances, Bits* page) {
  constexpr std::uint32_t kWidth = 90, kHeight = 60;
  SymbolDictionarySpec dictionary;
  // One 6 x 8 glyph. Each instance lands 5 columns after the one before, so at most 18 copies
  // reach the 90-column page, the last at x = 85, clipped to 5 columns.
  dictionary.newSymbols = {Glyph(6, 8, 3)};
  std::vector<Bits> symbols;
  const std::string dictionaryData = SymbolDictionaryData(dictionary, &symbols);
  if (page) {
    *page = Bits(kWidth, kHeight);
    // Each instance starts on the last column of the one before; past the page nothing shows.
    for (std::int64_t k = 0, x = 0; k < instances && x < kWidth; ++k, x += symbols[0].w - 1) page->combine(symbols[0], x, 0, 0);
  }
  // The text region refers to the dictionary in segment 0 and places symbol 0 the given number of
  // times.
  return Embedded({MakeSegment(0, 0, dictionaryData), PageSegment(1, kWidth, kHeight),
                   MakeSegment(2, 6, RepeatedInstancesTextRegionData(kWidth, kHeight, 1, instances), {0})});
}

}  // namespace jbig2_test
