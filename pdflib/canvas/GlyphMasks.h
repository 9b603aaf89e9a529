#pragma once
// Coverage masks of glyphs. Text filled in one colour is drawn through a mask per font, glyph,
// size and quarter-pixel position, made once from the glyph's outline and then only
// composited: a page repeats a few dozen glyphs thousands of times.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pdflib/canvas/GenericCanvas.h"

namespace orvane::pdf {

// A glyph's coverage, 0 (outside) to 255 (inside), Width × Height bytes row by row; its top-left
// pixel lies at (Left, Top) from the pixel holding the glyph's origin.
struct TGlyphMask {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  std::vector<std::uint8_t> Coverage;
};

// Records a path as straight lines (curves flattened finely enough for the eye) and fills it
// with the non-zero rule into a coverage mask. Painting calls are ignored.
class TGlyphOutlineRecorder : public TPDFGenericCanvas {
 public:
  void NewPath() override;
  void MoveTo(double x, double y) override;
  void LineTo(double x, double y) override;
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override;
  void QuadCurveTo(double x1, double y1, double x2, double y2) override;
  void ClosePath() override;
  void Stroke() override {}
  void Fill() override {}
  void FillAndStroke() override {}
  void DrawGraphic(const TPDFGraphic&, const double[6]) override {}

  // The mask of the recorded outline, its pixels counted from (0, 0); false when the outline
  // is empty, not finite, far off or larger than maxSide pixels either way (the caller then
  // fills the path itself).
  bool Rasterize(TGlyphMask& mask, int maxSide) const;

 private:
  void CloseFigure();
  struct Line {
    double x0, y0, x1, y1;
  };
  std::vector<Line> lines_;
  double startX_ = 0, startY_ = 0, x_ = 0, y_ = 0;
  bool figure_ = false;
  bool broken_ = false;
};

// The masks of one canvas. Entries live until the cache passes its size bound, then all go.
class TGlyphMaskCache {
 public:
  struct Key {
    const void* Font = nullptr;  // the font's glyph source
    double Linear[4] = {0, 0, 0, 0};  // glyph units to device pixels, without the translation
    std::uint8_t Phase = 0;           // quarter-pixel position: 4 × y quarter + x quarter
    std::string_view Glyph;
  };
  // The mask stored under key, or nullptr.
  const TGlyphMask* Find(const Key& key) const;
  // Stores mask under key (its glyph text copied) and answers the stored mask. When the mask
  // would take the cache past its bound, every entry goes first: masks answered before are
  // then gone.
  const TGlyphMask* Store(const Key& key, TGlyphMask mask);
  // Whether storing mask under key would first empty the cache.
  bool Evicts(const Key& key, const TGlyphMask& mask) const { return bytes_ + EntryBytes(key, mask) > kMaxBytes; }
  std::size_t Bytes() const { return bytes_; }

  static constexpr std::size_t kMaxBytes = 8u << 20;

 private:
  static std::size_t EntryBytes(const Key& key, const TGlyphMask& mask) {
    return mask.Coverage.size() + sizeof(TGlyphMask) + key.Glyph.size() + 64;
  }
  struct StoredKey {
    const void* Font;
    double Linear[4];
    std::uint8_t Phase;
    std::string Glyph;
  };
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(const Key& k) const;
    std::size_t operator()(const StoredKey& k) const;
  };
  struct Equal {
    using is_transparent = void;
    static Key View(const StoredKey& k);
    bool operator()(const Key& a, const Key& b) const;
    bool operator()(const StoredKey& a, const StoredKey& b) const { return (*this)(View(a), View(b)); }
    bool operator()(const Key& a, const StoredKey& b) const { return (*this)(a, View(b)); }
    bool operator()(const StoredKey& a, const Key& b) const { return (*this)(View(a), b); }
  };
  std::unordered_map<StoredKey, TGlyphMask, Hash, Equal> masks_;
  std::size_t bytes_ = 0;
};

// A mask placed on the page: its glyph's origin pixel.
struct TPlacedGlyphMask {
  const TGlyphMask* Mask;
  int X, Y;
};

// Adds the placed masks (saturating where glyphs overlap) into pixels, one byte per pixel with
// stride bytes per row, whose top-left pixel is (left, top) on the page and which holds their
// bounds.
void AddGlyphMasks(const std::vector<TPlacedGlyphMask>& placed, int left, int top, std::uint8_t* pixels,
                   std::size_t stride);

}  // namespace orvane::pdf
