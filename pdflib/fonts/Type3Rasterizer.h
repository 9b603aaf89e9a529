#pragma once
// The rasterizer of a Type 3 font, whose glyphs are small content streams (/CharProcs). The
// content interpreter runs a glyph's procedure itself, with the font dictionary's resources,
// through FontMatrix; this class keeps the decoded procedures and the matrix.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pdflib/base/OndaraStringList.h"
#include "pdflib/canvas/Matrix.h"
#include "pdflib/fonts/FontRasterizer.h"

namespace orvane::pdf {

class TPDFDictionary;
class TPDFImageDecoder;
class TPDFObject;
struct TPDFInlineImage;

class TPDFType3Rasterizer : public TPDFFontRasterizer {
 public:
  TPDFType3Rasterizer();
  ~TPDFType3Rasterizer() override;
  TPDFType3Rasterizer(const TPDFType3Rasterizer&) = delete;
  TPDFType3Rasterizer& operator=(const TPDFType3Rasterizer&) = delete;

  // The most procedure bytes one font keeps; procedures past it are empty.
  static constexpr std::size_t kMaxProcedureBytes = 100'000'000;
  // The most decoded image bytes the inline image cache holds; a decoder that would pass it
  // empties the cache first.
  static constexpr std::size_t kMaxCachedImageBytes = 100'000'000;

  // Keeps font (not owned) and the names of its /CharProcs in dictionary order; a procedure is
  // decoded through the rasterizer's events at its glyph's first use (a page's text needs none
  // of them, its picture those of the glyphs it shows). A value that is not a reference to a
  // stream gives an empty procedure, and so does one that cannot be read. FontMatrix takes the
  // numbers of a six-element /FontMatrix, identity elsewhere.
  void LoadFont(TPDFDictionary* font);

  // Lets go of the document's objects, so that the font can outlive them: the font
  // dictionary, the /CharProcs values of the procedures not decoded yet, the events, and the
  // kept images other than stencils (which hold nothing of the document). What was decoded
  // stays. Until Attach no procedure is decoded and FontDictionary is nullptr.
  void Detach();
  bool Detached() const { return detached_; }
  // Takes up font, the dictionary this font was loaded from as read again from the same
  // unchanged document, with the events set anew by the caller: the procedures still to
  // decode are found in it again. Should its /CharProcs no longer name the glyphs this font
  // holds, the font is loaded from it afresh.
  void Attach(TPDFDictionary* font);
  // The decoded procedure of a /CharProcs key (first exact, case-sensitive match); empty when
  // there is none.
  std::string_view GetCharProc(std::string_view glyph);
  // Adds the procedure's paths (m, l, c, h, re, and cm with q and Q; painting operators are ignored) to the
  // canvas's current path through matrix, moved by (x, y) glyph units, and paints its inline
  // images (a stencil in FillColor) when the canvas is a TPDFPintoro. True when glyph is a
  // /CharProcs key. The interpreter runs procedures itself; this serves callers that only need
  // a glyph's shape.
  bool DrawGlyph(TPDFGenericCanvas& canvas, const TPDFMatrix& matrix, std::string_view glyph, double x,
                 double y) override;

  TPDFDictionary* FontDictionary = nullptr;
  TOndaraCaseSensitiveStringList CharNames;
  TOndaraStringList CharProcs;  // the procedure of CharNames' item at the same index, once decoded
  TPDFMatrix FontMatrix = kIdentityMatrix;
  std::uint32_t FillColor = 0;  // the fill colour of the text being shown, red in the low byte
  // The stencil a procedure's inline image decoded to, kept from an earlier use of the glyph:
  // the image of glyph whose data starts at dataStart; nullptr when none is kept.
  TPDFImageDecoder* KeptStencil(std::string_view glyph, std::size_t dataStart) const;
  // Keeps decoder, the stencil of that image, for every later use of the glyph; answers it.
  TPDFImageDecoder& KeepStencil(std::string_view glyph, std::size_t dataStart, std::unique_ptr<TPDFImageDecoder> decoder);

  // A glyph whose procedure does nothing but draw one kept stencil (d0 or d1, q, cm, the inline
  // image, Q): the procedure's cm matrix and the stencil. Later uses of the glyph draw it
  // without running the procedure.
  struct TStencilGlyph {
    TPDFMatrix Matrix = kIdentityMatrix;
    TPDFImageDecoder* Stencil = nullptr;  // one of the kept stencils
  };
  // The stencil glyph kept for glyph; nullptr when its procedure has to be run.
  const TStencilGlyph* KeptStencilGlyph(const std::string& glyph) const;
  // Keeps stencilGlyph for every later use of glyph, as long as its stencil stays kept.
  void KeepStencilGlyph(const std::string& glyph, const TStencilGlyph& stencilGlyph);
  // The glyph procedures the content interpreter ran in full with this font.
  std::uint32_t ProceduresRun = 0;

  // The decoded inline images of the procedures, each under its glyph name and the offset of its
  // data in the procedure, as "name\0offset"; the objects are decoders that imageDecoders_ owns.
  TOndaraCaseSensitiveStringList InlineImages;

 private:
  // The decoder of the inline image of glyph whose data starts at offset, loaded on first use.
  TPDFImageDecoder& InlineImageDecoder(std::string_view glyph, const TPDFInlineImage& image);

  // Adds decoder to the cache under key, within kMaxCachedImageBytes.
  TPDFImageDecoder& CacheImage(std::string key, std::unique_ptr<TPDFImageDecoder> decoder);

  // Empties the inline image cache and the stencil glyphs that draw from it.
  void ClearImages();

  std::vector<std::unique_ptr<TPDFImageDecoder>> imageDecoders_;
  std::size_t cachedImageBytes_ = 0;
  std::unordered_map<std::string, TStencilGlyph> stencilGlyphs_;
  // object, resolved through OnResolveObject when it is a reference (nullptr without it).
  TPDFObject* Resolve(TPDFObject* object) const;
  // The keys and values of font's /CharProcs in dictionary order; none without it.
  void ReadProcedures(TPDFDictionary* font, std::vector<std::string>& names, std::vector<TPDFObject*>& values);

  // The /CharProcs value of CharNames' item at the same index while its procedure waits to be
  // decoded; nullptr once decoded, when there is nothing to decode, or while detached.
  std::vector<TPDFObject*> undecoded_;
  // Whether the procedure of CharNames' item at the same index still waits to be decoded.
  std::vector<bool> waiting_;
  bool detached_ = false;
  std::size_t procedureBytes_ = 0;  // the bytes of the procedures decoded so far
};

}  // namespace orvane::pdf
