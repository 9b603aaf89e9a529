#include "pdflib/text/DrawnGlyphs.h"

#include <algorithm>
#include <cmath>

namespace orvane::pdf {
namespace {

// Glyphs are kept in bands of y this high; a glyph so large that its neighbourhood spans more
// bands than kMaxGlyphBands is never taken as drawn before.
constexpr double kGlyphBand = 4;
constexpr double kMaxGlyphBands = 16;
// Only the glyphs drawn last in a band with the same text are compared: a glyph is drawn
// again soon after it, and a page of many alike (a leader of dots) stays linear.
constexpr std::size_t kGlyphsCompared = 64;

bool PlaceUsable(double x, double y, double em) {
  return std::isfinite(x) && std::isfinite(y) && std::fabs(y) < 1e12 && em > 0 && em < 1e9;
}

std::uint64_t PlaceKey(std::uint32_t space, char16_t unit, std::int64_t band) {
  return static_cast<std::uint64_t>(band) * 0x9E3779B97F4A7C15ull ^ (static_cast<std::uint64_t>(space) << 16) ^ unit;
}

std::int64_t GlyphBand(double y) { return static_cast<std::int64_t>(std::floor(y / kGlyphBand)); }

bool Neutral(char16_t unit) { return unit == u'\0' || unit == u' '; }

}  // namespace

void TDrawnGlyphs::Clear() {
  glyphs_.clear();
  std::fill(slots_.begin(), slots_.end(), Slot{0, kNone});
  keys_ = 0;
}

std::size_t TDrawnGlyphs::SlotOf(std::uint64_t key) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
  while (slots_[i].last != kNone && slots_[i].key != key) i = (i + 1) & mask;
  return i;
}

std::uint32_t TDrawnGlyphs::LastUnder(std::uint64_t key) const {
  return slots_.empty() ? kNone : slots_[SlotOf(key)].last;
}

void TDrawnGlyphs::Grow() {
  std::vector<Slot> old(slots_.size() < 512 ? 1024 : 2 * slots_.size(), Slot{0, kNone});
  old.swap(slots_);
  for (const Slot& slot : old)
    if (slot.last != kNone) slots_[SlotOf(slot.key)] = slot;
}

void TDrawnGlyphs::Under(std::uint32_t space, const TPlacedGlyph& g, double em, double reach,
                         std::vector<std::uint64_t>& orders) const {
  orders.clear();
  if (!PlaceUsable(g.x, g.y, em)) return;
  const double near = reach * em;
  if (2 * near / kGlyphBand > kMaxGlyphBands) return;
  for (std::int64_t band = GlyphBand(g.y - near); band <= GlyphBand(g.y + near); ++band) {
    std::size_t compared = 0;
    for (std::uint32_t i = LastUnder(PlaceKey(space, g.unit, band)); i != kNone && compared < kGlyphsCompared;
         i = glyphs_[i].before, ++compared) {
      const Glyph& k = glyphs_[i];
      if (k.space == space && k.unit == g.unit && std::fabs(k.x - g.x) < near && std::fabs(k.y - g.y) < near &&
          k.em < 1.2 * em && em < 1.2 * k.em)
        orders.push_back(i);
    }
  }
}

void TDrawnGlyphs::Add(std::uint32_t space, const TPlacedGlyph& g, double em) {
  if (!PlaceUsable(g.x, g.y, em) || glyphs_.size() >= kNone) return;
  if (2 * (keys_ + 1) > slots_.size()) Grow();
  const std::uint64_t key = PlaceKey(space, g.unit, GlyphBand(g.y));
  Slot& slot = slots_[SlotOf(key)];
  if (slot.last == kNone) {
    slot.key = key;
    ++keys_;
  }
  glyphs_.push_back({space, g.unit, g.x, g.y, em, slot.last});
  slot.last = static_cast<std::uint32_t>(glyphs_.size() - 1);
}

std::size_t TDrawnGlyphs::Matched(std::uint32_t space, const std::vector<TPlacedGlyph>& glyphs, double em,
                                  double reach) {
  // chain_: the orders of the glyphs drawn before that the glyphs so far draw again, one
  // after another, each the last of such a run.
  chain_.clear();
  std::size_t again = 0;
  bool started = false, whole = true;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    if (Neutral(glyphs[i].unit)) continue;
    Under(space, glyphs[i], em, reach, under_);
    if (started) {
      std::erase_if(under_, [this](std::uint64_t order) {
        return order == 0 || !std::binary_search(chain_.begin(), chain_.end(), order - 1);
      });
    }
    if (under_.empty()) {
      whole = false;
      break;
    }
    std::sort(under_.begin(), under_.end());
    chain_.swap(under_);
    started = true;
    again = i + 1;
  }
  if (!started) return 0;
  if (whole) return glyphs.size();
  return chain_.back() + 1 != glyphs_.size() ? 0 : again;  // else a new string over the start of an old one
}

std::size_t TDrawnGlyphs::DrawnAgain(std::uint32_t space, const std::vector<TPlacedGlyph>& glyphs, double em) {
  em = std::fabs(em);
  std::size_t again = Matched(space, glyphs, em, kOverdrawn);
  const auto letters = std::count_if(glyphs.begin(), glyphs.end(), [](const TPlacedGlyph& g) { return !Neutral(g.unit); });
  if (again < glyphs.size() && letters >= 2 && Matched(space, glyphs, em, kShadow) == glyphs.size()) again = glyphs.size();
  for (std::size_t i = again; i < glyphs.size(); ++i)
    if (!Neutral(glyphs[i].unit)) Add(space, glyphs[i], em);
  return again;
}

}  // namespace orvane::pdf
