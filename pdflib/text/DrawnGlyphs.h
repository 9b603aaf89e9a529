#pragma once
// Some writers make type look bold by drawing it twice, the second time a hair beside the
// first: groff's mom draws every glyph of a heading again 0.045 pt along, other writers a whole
// title 0.4 pt along. Read as drawn, a listener hears "SAAMMPPLLEE". The page text and the
// word boxes keep the glyphs drawn so far by where they stand, and leave out glyphs drawn
// again over like ones.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvane::pdf {

// A glyph about to be drawn: the first unit of its text (0 for none) and where it starts.
struct TPlacedGlyph {
  char16_t unit;
  double x, y;
};

class TDrawnGlyphs {
 public:
  // How near a glyph drawn again stands to the first, as a share of its size, along and
  // across the line: glyphs of a word stand a whole advance apart, at least a fifth of the
  // size even for an i or a full stop.
  static constexpr double kOverdrawn = 0.1;
  // How near a string of two glyphs or more drawn again whole stands to the first, as a share
  // of its size, in any colour: a title's shadow or outline, drawn a point or two beside it in
  // another grey. No text sets a string of letters over itself so near.
  static constexpr double kShadow = 0.25;

  // Of glyphs shown one after another in a string, in size em (their height on the page, or
  // the size across their line), how many from the first draw again, within kOverdrawn × em
  // and in a size within a fifth of em, glyphs drawn before in the same order: all of them (the
  // string drawn again whole), or those that end with the glyph drawn last (the string going
  // on from there, as mom draws each glyph again with the next); none otherwise, so that a new
  // word starting over an old one stays whole; a string of two glyphs or more drawn again whole
  // within kShadow × em counts whole too. Blanks and glyphs without text go with the
  // glyphs around them. The glyphs after those are added as drawn. Positions are taken in
  // space, a number the caller gives each coordinate space it cannot relate to the others
  // (every glyph drawn in one space, for a page's word boxes).
  std::size_t DrawnAgain(std::uint32_t space, const std::vector<TPlacedGlyph>& glyphs, double em);
  void Clear();

 private:
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;
  // A glyph added, at the index of its order (how many glyphs were added before it).
  struct Glyph {
    std::uint32_t space;
    char16_t unit;
    double x, y, em;
    std::uint32_t before;  // the glyph added before it under the same key, or kNone
  };
  // The orders of the glyphs drawn before that g stands over, within reach × em, into orders.
  void Under(std::uint32_t space, const TPlacedGlyph& g, double em, double reach,
             std::vector<std::uint64_t>& orders) const;
  // How many glyphs from the first draw again glyphs drawn before within reach × em, by the
  // rule of DrawnAgain; nothing is added.
  std::size_t Matched(std::uint32_t space, const std::vector<TPlacedGlyph>& glyphs, double em, double reach);
  void Add(std::uint32_t space, const TPlacedGlyph& g, double em);
  // The last glyph added under key (by space, text and band of y), or kNone; a key may hold
  // glyphs of several (their fields tell). The keys are kept in one open table, the glyphs
  // in one array linked back by key: a page's glyphs cost no allocation each.
  std::uint32_t LastUnder(std::uint64_t key) const;
  std::size_t SlotOf(std::uint64_t key) const;
  void Grow();
  struct Slot {
    std::uint64_t key;
    std::uint32_t last;  // kNone: the slot is free
  };
  std::vector<Glyph> glyphs_;
  std::vector<Slot> slots_;  // a power of two of them, at most half in use
  std::size_t keys_ = 0;
  std::vector<std::uint64_t> chain_, under_;
};

}  // namespace orvane::pdf
