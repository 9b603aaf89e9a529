#include "pdflib/text/TextFunnel.h"

#include <cmath>

#include "pdflib/base/NumberText.h"

namespace orvane::pdf {

namespace {

void AppendAscii(WideString& out, std::string_view text) {
  for (unsigned char c : text) out += static_cast<char16_t>(c);
}

// The font-name field in PDF name escaping: the line reader splits at commas and strips
// quotes, so ',', '"', '#' and control characters are written as '#' and two hex digits.
std::string EscapeFontName(std::string_view name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : name) {
    if (c == ',' || c == '"' || c == '#' || c < 0x20 || c == 0x7F) {
      out += '#';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

void TPDFTextFunnel::Clear() {
  Blocks.clear();
  Images.clear();
}

void TPDFTextFunnel::AddText(const std::array<double, 6>& m, const WideString& text,
                             const std::vector<double>& glyphOffsets, double height, double width, double y, double x,
                             double fontSize, const std::string& fontName, const std::string& colourText) {
  const auto map = [&m](double px, double py, double& ox, double& oy) {
    ox = m[0] * px + m[2] * py + m[4];
    oy = m[1] * px + m[3] * py + m[5];
  };
  double sx, sy, ex, ey, tx, ty, ux, uy;
  map(x, y, sx, sy);
  map(x + width, y, ex, ey);
  map(x + width, y + height, tx, ty);
  map(x, y + height, ux, uy);
  const std::string key = PDFFloatToStr(4, m[0]) + PDFFloatToStr(4, m[1]) + PDFFloatToStr(4, m[2]) +
                          PDFFloatToStr(4, m[3]);
  const auto appendOffsets = [&](TPDFTextFunnelBlock& block) {
    for (double o : glyphOffsets) block.GlyphOffsets.push_back(o * m[0]);
  };

  if (JoinNext) {
    const auto sameKind = [&](const TPDFTextFunnelBlock& b) {
      return b.FontName == fontName && b.MatrixKey == key && b.ColourText == colourText;
    };
    const auto distance = [&](const TPDFTextFunnelBlock& b) { return std::hypot(sx - b.X2, sy - b.Y2); };
    TPDFTextFunnelBlock* match = nullptr;
    bool firstPass = false, smallGap = false;
    double d = 0;
    for (auto& b : Blocks) {
      if (sameKind(b) && (d = distance(b)) < fontSize / 5) {
        match = &b;
        firstPass = true;
        break;
      }
    }
    if (!match) {
      for (auto& b : Blocks) {
        if (sameKind(b) && std::fabs(b.Y2 - sy) < 2 && (d = distance(b)) < fontSize) {
          match = &b;
          smallGap = d < 0.3 * fontSize * (WordGapFactor / 0.7);
          break;
        }
      }
    }
    if (match && (firstPass || !WordMode)) {
      if (!firstPass && !smallGap) {
        match->Text += u' ';
        match->GlyphOffsets.push_back(d);
      }
      match->Text += text;
      appendOffsets(*match);
      match->X2 = ex;
      match->Y2 = ey;
      match->X3 = tx;
      match->Y3 = ty;
      JoinNext = true;
      return;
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
  appendOffsets(block);
  Blocks.push_back(std::move(block));
  JoinNext = true;
}

std::string TPDFTextFunnel::FormatX(double x) const {
  double v = x * UnitsFactor;
  if (OriginCorner == 2 || OriginCorner == 3) v = PageWidth - v;
  return PDFFloatToStr(4, std::isfinite(v) ? v : 0);
}

std::string TPDFTextFunnel::FormatY(double y) const {
  double v = y * UnitsFactor;
  if (OriginCorner == 1 || OriginCorner == 2) v = PageHeight - v;
  return PDFFloatToStr(4, std::isfinite(v) ? v : 0);
}

WideString TPDFTextFunnel::GetText() const {
  WideString out;
  for (const auto& b : Blocks) {
    std::string head = "\"" + EscapeFontName(b.FontName) + "\"," + b.ColourText + "," + PDFFloatToStr(2, b.FontSize);
    for (const auto& [px, py] : {std::pair{b.X1, b.Y1}, {b.X2, b.Y2}, {b.X3, b.Y3}, {b.X4, b.Y4}})
      head += "," + FormatX(px) + "," + FormatY(py);
    head += ",\"";
    if (out.capacity() - out.size() < head.size() + b.Text.size() + 32)
      out.reserve(out.size() + head.size() + b.Text.size() + 1024);
    AppendAscii(out, head);
    for (char16_t c : b.Text) {
      if (c == u'\r' || c == u'\n') {
        out += u' ';  // a line break would end the word-box line
      } else if (c == u'"') {
        out += u"\\\"";
      } else {
        out += c;
      }
    }
    out += u"\"\r\n";
    if (GlyphOffsetsOn) {
      // Offsets are advances along the line, not positions: they are scaled to the output
      // units but never mirrored.
      std::string line;
      for (std::size_t i = 0; i < b.GlyphOffsets.size(); ++i) {
        const double v = b.GlyphOffsets[i] * UnitsFactor;
        if (i) line += ',';
        line += PDFFloatToStr(4, std::isfinite(v) ? v : 0);
      }
      AppendAscii(out, line);
      out += u"\r\n";
    }
  }
  return out;
}

}  // namespace orvane::pdf
