#pragma once
// The base of every glyph rasterizer: it adds a glyph's outline to a canvas's current path.
// Glyph strings come in three forms: a PostScript glyph name ("A", "quoteright"), "CID:" and a
// decimal one-byte code (symbolic TrueType fonts), or "GID:" and a decimal glyph index (CID
// fonts). Every rasterizer understands all three.
#include <functional>
#include <string>
#include <string_view>

#include "pdflib/canvas/GenericCanvas.h"
#include "pdflib/canvas/Matrix.h"

namespace orvane::pdf {

class TPDFObject;
class TPDFStream;
class TPDFIndRef;

// Answers the object a reference points to (nullptr when none); the document owns it.
using TPDFObjectResolver = std::function<TPDFObject*(TPDFObject* reference)>;
// Called on a stream reached through reference, before and after it is decoded.
using TPDFStreamEvent = std::function<void(TPDFStream* stream, TPDFIndRef* reference)>;

class TPDFFontRasterizer {
 public:
  virtual ~TPDFFontRasterizer() = default;
  // Adds the outline of glyph to the canvas's current path: glyph units moved by (x, y), scaled
  // by GlyphScale (1000 units to the em) and mapped through matrix. The caller paints. True when
  // the font has glyphs to draw.
  virtual bool DrawGlyph(TPDFGenericCanvas& canvas, const TPDFMatrix& matrix, std::string_view glyph, double x,
                         double y) = 0;
  // Thousandths of the em per glyph unit.
  virtual double GlyphScale() const { return 1.0; }

  TPDFObjectResolver OnResolveObject;
  TPDFStreamEvent OnDecryptStream;
  TPDFStreamEvent OnRestoreStream;
};

// The decimal number after the first four characters of glyph ("CID:65" gives 65); 0 when
// they are not followed by a number.
int GlyphStringNumber(std::string_view glyph);

}  // namespace orvane::pdf
