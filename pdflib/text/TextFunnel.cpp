#include "pdflib/text/TextFunnel.h"

#include <algorithm>
#include <cmath>

#include "pdflib/base/NumberText.h"
#include "pdflib/text/AccentJoining.h"
#include "pdflib/text/BulletMarks.h"
#include "pdflib/text/LetterSpacing.h"

namespace orvane::pdf {

namespace {

void AppendAscii(WideString& out, std::string_view text) {
  for (unsigned char c : text) out += static_cast<char16_t>(c);
}

// A number of a text line, at most decimals decimals; a non-finite value is written 0.
void AppendNumber(std::string& out, int decimals, double v) {
  char text[kPDFFloatChars];
  out.append(text, PDFFloatToChars(text, decimals, std::isfinite(v) ? v : 0));
}

// Bands of the block index are this many units high.
constexpr double kBandHeight = 2;
// Beyond this many bands a search takes every block of the kind instead.
constexpr double kMaxBandsSearched = 64;

// The size of a run's type along its line, in page space: fontSize is its size across the
// line, and type stretched or condensed (a text matrix or horizontal scaling wider or narrower
// than high) has its glyphs and blanks so too.
double SizeAlongLine(const std::array<double, 6>& m, double fontSize) {
  const double pageUnit = std::hypot(m[0], m[1]);
  const double upUnit = std::hypot(m[2], m[3]);
  return pageUnit > 0 && upUnit > 0 && std::isfinite(pageUnit / upUnit) ? fontSize * pageUnit / upUnit : fontSize;
}

bool BandOf(double y, std::int64_t& band) {
  if (!std::isfinite(y) || std::fabs(y) > 1e15) return false;
  band = static_cast<std::int64_t>(std::floor(y / kBandHeight));
  return true;
}

}  // namespace

void AppendEscapedFontName(std::string& out, std::string_view name) {
  static const char kHex[] = "0123456789ABCDEF";
  for (unsigned char c : name) {
    if (c == ',' || c == '"' || c == '#' || c < 0x20 || c == 0x7F) {
      out += '#';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
}

std::string EscapeFontName(std::string_view name) {
  std::string out;
  AppendEscapedFontName(out, name);
  return out;
}

void AppendQuotedLineText(WideString& out, std::u16string_view text) {
  for (char16_t c : text) {
    if (c == u'\r' || c == u'\n') {
      out += u' ';  // a line break would end the line
    } else if (c == u'"') {
      out += u"\\\"";
    } else {
      out += c;
    }
  }
}

void TPDFTextFunnel::Clear() {
  Blocks.clear();
  Images.clear();
  index_.clear();
  lastKind_ = nullptr;
  blockKinds_.clear();
  indexed_ = 0;
  lastBlock_ = kNoBlock;
  markBlock_ = kNoBlock;
  drawn_.Clear();
}

TPDFTextFunnel::KindIndex* TPDFTextFunnel::Kind(const std::string& font, const std::string& matrixKey,
                                                 const std::string& colour, bool make) {
  // Font, matrix key and colour, joined by NULs.
  kindKey_ = font;
  kindKey_ += '\0';
  kindKey_ += matrixKey;
  kindKey_ += '\0';
  kindKey_ += colour;
  if (lastKind_ && kindKey_ == lastKindKey_) return lastKind_;
  const auto found = index_.find(kindKey_);
  KindIndex* kind = found != index_.end() ? &found->second : make ? &index_[kindKey_] : nullptr;
  if (kind) {
    lastKindKey_ = kindKey_;
    lastKind_ = kind;
  }
  return kind;
}

void TPDFTextFunnel::IndexBlock(std::uint32_t i, KindIndex* fresh) {
  const auto& b = Blocks[i];
  if (fresh) {
    fresh->all.push_back(i);
    blockKinds_.resize(Blocks.size());
    blockKinds_[i] = fresh;
  }
  std::int64_t band;
  if (BandOf(b.Y2, band)) {
    auto& list = blockKinds_[i]->bands[band];
    list.insert(std::upper_bound(list.begin(), list.end(), i), i);
  }
}

void TPDFTextFunnel::UnindexEnd(std::uint32_t i) {
  const auto& b = Blocks[i];
  std::int64_t band;
  if (!BandOf(b.Y2, band)) return;
  auto& list = blockKinds_[i]->bands[band];
  const auto at = std::lower_bound(list.begin(), list.end(), i);
  if (at != list.end() && *at == i) list.erase(at);
}

void TPDFTextFunnel::RebuildIndex() {
  index_.clear();
  lastKind_ = nullptr;
  blockKinds_.clear();
  for (std::uint32_t i = 0; i < Blocks.size(); ++i) {
    const auto& b = Blocks[i];
    IndexBlock(i, Kind(b.FontName, b.MatrixKey, b.ColourText, true));
  }
  indexed_ = Blocks.size();
}

void TPDFTextFunnel::Candidates(const KindIndex& kind, double y, double radius, std::vector<std::uint32_t>& out) const {
  out.clear();
  std::int64_t low, high;
  if (!BandOf(y - radius, low) || !BandOf(y + radius, high) || static_cast<double>(high - low) > kMaxBandsSearched) {
    out = kind.all;
    return;
  }
  int bandsFound = 0;
  for (std::int64_t band = low; band <= high; ++band) {
    if (auto found = kind.bands.find(band); found != kind.bands.end() && !found->second.empty()) {
      out.insert(out.end(), found->second.begin(), found->second.end());
      ++bandsFound;
    }
  }
  if (bandsFound > 1) std::sort(out.begin(), out.end());
}

void TPDFTextFunnel::AddText(const std::array<double, 6>& m, const WideString& text,
                             const std::vector<double>& glyphOffsets, double height, double width, double y, double x,
                             double fontSize, const std::string& fontName, const std::string& colourText) {
  // Where each character's glyph starts on the page, and how many at the run's start draw
  // again glyphs drawn before.
  std::size_t again = 0;
  if (glyphOffsets.size() == text.size()) {
    std::vector<TPlacedGlyph>& glyphs = placed_;
    glyphs.clear();
    double advance = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      glyphs.push_back({text[i], m[0] * (x + advance) + m[2] * y + m[4], m[1] * (x + advance) + m[3] * y + m[5]});
      advance += glyphOffsets[i];
    }
    // Glyphs turned another way (or mirrored) are kept apart: a glyph turned about the point
    // where the same glyph stands is not that glyph drawn again.
    const auto turn = static_cast<std::uint32_t>(std::lround((std::atan2(m[1], m[0]) + M_PI) * 1000));
    const std::uint32_t space = 2 * turn + (m[0] * m[3] - m[1] * m[2] < 0 ? 1 : 0);
    again = drawn_.DrawnAgain(space, glyphs, std::min(std::fabs(SizeAlongLine(m, fontSize)), std::fabs(fontSize)));
  }
  if (again == 0) {
    AddFreshText(m, text, glyphOffsets, height, width, y, x, fontSize, fontName, colourText);
  } else if (again < text.size()) {
    double skipped = 0;
    for (std::size_t i = 0; i < again; ++i) skipped += glyphOffsets[i];
    AddFreshText(m, text.substr(again), std::vector<double>(glyphOffsets.begin() + static_cast<std::ptrdiff_t>(again),
                                                            glyphOffsets.end()),
                 height, std::max(0.0, width - skipped), y, x + skipped, fontSize, fontName, colourText);
  } else {
    JoinNext = true;
  }
}

void TPDFTextFunnel::AddFreshText(const std::array<double, 6>& m, const WideString& text,
                                  const std::vector<double>& glyphOffsets, double height, double width, double y,
                                  double x, double fontSize, const std::string& fontName,
                                  const std::string& colourText) {
  const auto map = [&m](double px, double py, double& ox, double& oy) {
    ox = m[0] * px + m[2] * py + m[4];
    oy = m[1] * px + m[3] * py + m[5];
  };
  double sx, sy, ex, ey, tx, ty, ux, uy;
  map(x, y, sx, sy);
  map(x + width, y, ex, ey);
  map(x + width, y + height, tx, ty);
  map(x, y + height, ux, uy);
  if (!(m[0] == lastMatrix_[0] && m[1] == lastMatrix_[1] && m[2] == lastMatrix_[2] && m[3] == lastMatrix_[3])) {
    lastMatrixKey_ = PDFFloatToStr(4, m[0]) + PDFFloatToStr(4, m[1]) + PDFFloatToStr(4, m[2]) + PDFFloatToStr(4, m[3]);
    std::copy(m.begin(), m.begin() + 4, lastMatrix_);
  }
  const std::string& key = lastMatrixKey_;
  // Page-space length of one text-space unit along the line.
  const double pageUnit = std::hypot(m[0], m[1]);
  // Gaps along the line are measured against the size along it.
  const double em = SizeAlongLine(m, fontSize);
  const auto appendOffsets = [&](TPDFTextFunnelBlock& block) {
    for (double o : glyphOffsets) block.GlyphOffsets.push_back(o * m[0]);
  };

  if (indexed_ != Blocks.size()) RebuildIndex();
  if (JoinNext) {
    const KindIndex* kind = Kind(fontName, key, colourText, false);
    TPDFTextFunnelBlock* match = nullptr;
    std::uint32_t matchIndex = 0;
    bool firstPass = false, smallGap = false;
    double d = 0;
    if (kind) {
      const auto distance = [&](const TPDFTextFunnelBlock& b) { return std::hypot(sx - b.X2, sy - b.Y2); };
      std::vector<std::uint32_t>& candidates = candidates_;
      // A first-pass match lies within FontSize / 5 of the start, so its y does too.
      Candidates(*kind, sy, std::fabs(em) / 5, candidates);
      for (std::uint32_t i : candidates) {
        if ((d = distance(Blocks[i])) < em / 5 && !ApartFromMark(i, d, fontSize)) {
          match = &Blocks[i];
          matchIndex = i;
          firstPass = true;
          break;
        }
      }
      if (!match) {
        // A block the run starts back over comes first: an accent set over the run's letter
        // (TeX's è after a blank) lies nearer the letter than the word before it ends only in
        // its middle.
        Candidates(*kind, sy, 2, candidates);
        bool over = false;
        for (std::uint32_t i : candidates) {
          const auto& b = Blocks[i];
          const double gap = distance(b);
          const bool back = (sx - b.X2) * m[0] + (sy - b.Y2) * m[1] < 0;
          if (std::fabs(b.Y2 - sy) < 2 && gap < em && (!match || (back && !over))) {
            match = &Blocks[i];
            matchIndex = i;
            d = gap;
            over = back;
          }
        }
        smallGap = match && d < 0.3 * em * (WordGapFactor / 0.7);
      }
    }
    if (!match && JoinRaisedLetter(m, text, glyphOffsets, sx, sy, ex, ey, ux, uy, fontSize, colourText)) {
      JoinNext = true;
      return;
    }
    if (match) {
      // A run that starts back over the block's end is drawn on it: an accent over a letter
      // joins it into the accented letter, whose advance is both glyphs', in word mode too
      // (the page's plain text joins them the same way).
      const double along = (sx - match->X2) * m[0] + (sy - match->Y2) * m[1];
      WideString rest;
      bool accent = false;
      if (along < 0) {
        rest = text;
        accent = JoinAccentAcross(match->Text, rest, -along / pageUnit, match->LastGlyphWidth,
                                  glyphOffsets.empty() ? 0 : glyphOffsets.front() * pageUnit);
      }
      if (accent) {
        if (!glyphOffsets.empty() && !match->GlyphOffsets.empty()) match->GlyphOffsets.back() += glyphOffsets.front() * m[0];
        match->Text += rest;
        for (std::size_t i = 1; i < glyphOffsets.size(); ++i) match->GlyphOffsets.push_back(glyphOffsets[i] * m[0]);
      } else if (firstPass || !WordMode) {
        if (!firstPass && !smallGap) {
          match->Text += u' ';
          match->GlyphOffsets.push_back(d);
        }
        match->Text += text;
        appendOffsets(*match);
      }
      if (accent || firstPass || !WordMode) {
        if (!glyphOffsets.empty()) match->LastGlyphWidth = glyphOffsets.back() * pageUnit;
        UnindexEnd(matchIndex);
        match->X2 = ex;
        match->Y2 = ey;
        match->X3 = tx;
        match->Y3 = ty;
        IndexBlock(matchIndex, nullptr);
        lastBlock_ = matchIndex;
        markBlock_ = kNoBlock;
        JoinNext = true;
        return;
      }
      // A run of the block's kind that word mode sets apart may still be a letter raised,
      // lowered or kerned back inside the last word (a subscript set by a rise alone).
      if (JoinRaisedLetter(m, text, glyphOffsets, sx, sy, ex, ey, ux, uy, fontSize, colourText)) {
        JoinNext = true;
        return;
      }
    }
  }
  TPDFTextFunnelBlock block;
  block.X1 = sx, block.Y1 = sy, block.X2 = ex, block.Y2 = ey;
  block.X3 = tx, block.Y3 = ty, block.X4 = ux, block.Y4 = uy;
  block.Text = text;
  block.FontName = fontName;
  block.MatrixKey = key;
  block.ColourText = colourText;
  block.FontSize = fontSize;
  block.LastGlyphWidth = glyphOffsets.empty() ? 0 : glyphOffsets.back() * pageUnit;
  appendOffsets(block);
  Blocks.push_back(std::move(block));
  IndexBlock(static_cast<std::uint32_t>(Blocks.size() - 1), Kind(fontName, key, colourText, true));
  indexed_ = Blocks.size();
  lastBlock_ = static_cast<std::uint32_t>(Blocks.size() - 1);
  markBlock_ = kNoBlock;
  JoinNext = true;
}

bool TPDFTextFunnel::ApartFromMark(std::uint32_t block, double gap, double fontSize) const {
  const double em = std::fabs(fontSize);
  return block == markBlock_ && markEm_ < 0.85 * em && gap >= kScriptSpace * em;
}

bool TPDFTextFunnel::JoinRaisedLetter(const std::array<double, 6>& m, const WideString& text,
                                      const std::vector<double>& glyphOffsets, double sx, double sy, double ex,
                                      double ey, double topX, double topY, double fontSize,
                                      const std::string& colourText) {
  if (lastBlock_ >= Blocks.size()) return false;
  TPDFTextFunnelBlock& b = Blocks[lastBlock_];
  // The letter may come from a font of its own size (TeX's fonts are drawn for each size).
  if (b.ColourText != colourText) return false;
  // The block's line: its direction along the run's, its height from its corners.
  const double pageUnit = std::hypot(m[0], m[1]);
  const double lineX = b.X2 - b.X1, lineY = b.Y2 - b.Y1;
  const double length = std::hypot(lineX, lineY);
  if (!(pageUnit > 0) || !(length > 0)) return false;
  const double ux = lineX / length, uy = lineY / length;
  if (std::fabs(ux * m[1] - uy * m[0]) > 1e-3 * pageUnit || ux * m[0] + uy * m[1] <= 0) return false;
  const double height = std::hypot(b.X4 - b.X1, b.Y4 - b.Y1);
  // Where the run starts: back from the block's end along its line, and off its line.
  const double back = -((sx - b.X2) * ux + (sy - b.Y2) * uy);
  const double off = (sy - b.Y2) * ux - (sx - b.X2) * uy;
  // A letter kerned back inside the word, by a twentieth of an em or more (not a hair's
  // rounding) and less than an em, and raised or lowered by less than half the word's height;
  // a line below or above starts further off or further back.
  const double em = std::fabs(b.FontSize);
  bool mark = false;  // the run is a mark in a smaller size, set on from the word's end
  if (back >= em / 20) {
    if (!(back < length && back < em && std::fabs(off) < height / 2)) return false;
    // A run in the word's size on its baseline that starts far back inside it is a word of its
    // own drawn over the word's end (kWordDrawnBack).
    const double runEm = std::fabs(fontSize);
    if (back >= kWordDrawnBack * em && std::fabs(runEm - em) <= 0.05 * em && std::fabs(off) < 0.1 * em) return false;
  } else {
    // Or a mark in a size of its own, or raised or lowered, set on from the word's end within
    // the gap that joins runs, its middle within the word's height (the 2 of H2O, a
    // footnote's number after its word), and the letters after such a mark. A larger run
    // after a mark that began its block and stands off its line is the word after a
    // footnote's number, a word of its own.
    const double runEm = std::fabs(fontSize);
    const double middle = (off + (topY - b.Y2) * ux - (topX - b.X2) * uy) / 2;
    const bool otherSize = runEm < 0.85 * em || em < 0.85 * runEm;
    const bool offLine = std::fabs(off) >= 0.1 * std::max(em, runEm);
    if (!(back > -std::min(em, runEm) / 5 && (otherSize || offLine) && middle > 0 && middle < height)) return false;
    if ((em < 0.85 * runEm && offLine) || ApartFromMark(lastBlock_, -back, fontSize)) return false;
    mark = runEm < 0.85 * em;
  }
  UnindexEnd(lastBlock_);
  b.Text += text;
  if (!b.GlyphOffsets.empty()) b.GlyphOffsets.back() -= back * (m[0] / pageUnit);
  for (double o : glyphOffsets) b.GlyphOffsets.push_back(o * m[0]);
  if (!glyphOffsets.empty()) b.LastGlyphWidth = glyphOffsets.back() * pageUnit;
  // The block's end moves along its own line to where the letter ends, so that the letters
  // after it on the line join it as they would have joined the letter before.
  const double beyond = (ex - b.X2) * ux + (ey - b.Y2) * uy;
  if (beyond > 0) {
    b.X2 += beyond * ux;
    b.Y2 += beyond * uy;
    b.X3 = b.X2 + (b.X4 - b.X1);
    b.Y3 = b.Y2 + (b.Y4 - b.Y1);
  }
  IndexBlock(lastBlock_, nullptr);
  markBlock_ = mark ? lastBlock_ : kNoBlock;
  markEm_ = std::fabs(fontSize);
  return true;
}

double TPDFTextFunnel::OutputX(double x) const {
  const double v = x * UnitsFactor;
  return OriginCorner == 2 || OriginCorner == 3 ? PageWidth - v : v;
}

double TPDFTextFunnel::OutputY(double y) const {
  const double v = y * UnitsFactor;
  return OriginCorner == 1 || OriginCorner == 2 ? PageHeight - v : v;
}

std::string TPDFTextFunnel::FormatX(double x) const {
  std::string out;
  AppendNumber(out, 4, OutputX(x));
  return out;
}

std::string TPDFTextFunnel::FormatY(double y) const {
  std::string out;
  AppendNumber(out, 4, OutputY(y));
  return out;
}

bool TPDFTextFunnel::OpensLine(std::size_t i) const {
  if (i == 0) return true;
  const TPDFTextFunnelBlock& b = Blocks[i];
  const TPDFTextFunnelBlock& before = Blocks[i - 1];
  // Along and across b's line from its start.
  double ux = b.X2 - b.X1, uy = b.Y2 - b.Y1;
  const double length = std::hypot(ux, uy);
  if (length > 0 && std::isfinite(length)) {
    ux /= length;
    uy /= length;
  } else {
    ux = 1;
    uy = 0;
  }
  const auto across = [&](double x, double y) { return (y - b.Y1) * ux - (x - b.X1) * uy; };
  const auto heightOf = [](const TPDFTextFunnelBlock& k) {
    const double h = std::hypot(k.X4 - k.X1, k.Y4 - k.Y1);
    return h > 0 ? h : std::fabs(k.FontSize);
  };
  // The two stand on one line when their boxes share half the height of the lower one across
  // it: a mark raised or lowered inside the line (a degree sign) does, the line above or below
  // does not.
  const double height = heightOf(b);
  const double bottom = across(before.X1, before.Y1);
  const double top = bottom + heightOf(before);
  const bool oneLine = std::min(height, top) - std::max(0.0, bottom) > std::min(height, top - bottom) / 2;
  const double along = (before.X1 - b.X1) * ux + (before.Y1 - b.Y1) * uy;
  return !oneLine || along > 0;
}

WideString TPDFTextFunnel::GetText() const {
  WideString out;
  WideString bulleted;
  // The ASCII fields of a line, written in place: a page's word boxes are thousands of lines.
  std::string head;
  for (std::size_t i = 0; i < Blocks.size(); ++i) {
    const TPDFTextFunnelBlock& b = Blocks[i];
    head.clear();
    head += '"';
    AppendEscapedFontName(head, b.FontName);
    head += "\",";
    head += b.ColourText;
    head += ',';
    AppendNumber(head, 2, b.FontSize);
    for (const auto& [px, py] : {std::pair{b.X1, b.Y1}, {b.X2, b.Y2}, {b.X3, b.Y3}, {b.X4, b.Y4}}) {
      head += ',';
      AppendNumber(head, 4, OutputX(px));
      head += ',';
      AppendNumber(head, 4, OutputY(py));
    }
    head += ",\"";
    if (out.capacity() - out.size() < head.size() + b.Text.size() + 32)
      out.reserve(out.size() + head.size() + b.Text.size() + 1024);
    AppendAscii(out, head);
    if (const std::size_t mark = OpeningBulletMark(b.Text); mark != std::u16string_view::npos && OpensLine(i)) {
      bulleted = b.Text;
      bulleted[mark] = u'\u2022';
      AppendQuotedLineText(out, bulleted);
    } else {
      AppendQuotedLineText(out, b.Text);
    }
    out += u"\"\r\n";
    if (GlyphOffsetsOn) {
      // Offsets are advances along the line, not positions: they are scaled to the output
      // units but never mirrored.
      head.clear();
      for (std::size_t i = 0; i < b.GlyphOffsets.size(); ++i) {
        if (i) head += ',';
        AppendNumber(head, 4, b.GlyphOffsets[i] * UnitsFactor);
      }
      AppendAscii(out, head);
      out += u"\r\n";
    }
  }
  return out;
}

}  // namespace orvane::pdf
