// Text region decoding: symbol instances placed in strips, optionally refined.
#include "pdflib/codecs/jbig2/JBIG2Bitmap.h"

namespace orvane::pdf {

namespace {
// Decoders answer nullopt for an out-of-band value. Only the DS read inside a strip takes that as
// meaningful, ending the strip; every other read that needs a number goes through here and raises
// instead.
std::int64_t NeedNumber(const std::optional<std::int64_t>& v) {
  if (!v) throw EJBIG2Error("out-of-band value where a number is needed");
  return *v;
}
}  // namespace

void TJBIG2Bitmap::DecodeTextRegion(const TTextRegionParams& p) {
  if (p.Instances < 0 || p.Instances > jbig2_limits::kMaxInstances) throw EJBIG2Error("instance count out of range");
  if (!p.Symbols) throw EJBIG2Error("text region without symbols");
  TArithmeticDecoder& ad = *coders_.Arithmetic;
  THuffmanDecoder& hd = *coders_.Huffman;
  TStreamReader& reader = *coders_.Reader;
  const std::vector<TJBIG2Bitmap*>& symbols = *p.Symbols;
  // Uses the given Huffman table when p.Huffman is set and the arithmetic integer context ia
  // otherwise. In Huffman mode a null table raises rather than reading anything.
  auto decode = [&](const THuffmanTable* table, TIntegerTable ia) -> std::optional<std::int64_t> {
    if (p.Huffman) {
      if (!table) throw EJBIG2Error("missing Huffman table");
      return hd.DecodeValue(*table);
    }
    return ad.DecodeInteger(ia);
  };
  Clear(p.DefaultPixel);
  // strips is 2^LogStrips; for example LogStrips 2 gives 4.
  const std::int64_t strips = std::int64_t{1} << p.LogStrips;
  // The first DT read is negated, and each strip then adds its own DT times strips. With strips 4,
  // a first DT of 3 and a strip DT of 5: stripT goes -12, then 8.
  std::int64_t stripT = -NeedNumber(decode(p.DT, TIntegerTable::IADT)) * strips;
  std::int64_t firstS = 0;
  std::int64_t instances = 0;
  while (instances < p.Instances) {
    stripT += NeedNumber(decode(p.DT, TIntegerTable::IADT)) * strips;
    // firstS accumulates across strips, so each FS is relative to the previous strip's first S,
    // not to zero.
    firstS += NeedNumber(decode(p.FS, TIntegerTable::IAFS));
    std::int64_t curS = firstS;
    // The first instance of a strip sits at firstS. Each later one reads DS, and an out-of-band DS
    // ends the strip.
    for (bool first = true;; first = false) {
      if (!first) {
        const std::optional<std::int64_t> ds = decode(p.DS, TIntegerTable::IADS);
        if (!ds) break;
        curS += *ds + p.DSOffset;
      }
      // A strip that goes on after the announced count has been placed raises here rather than
      // placing extra symbols.
      if (instances >= p.Instances) throw EJBIG2Error("more symbol instances than announced");
      // The values decoded for this instance (and its strip's, for the first one) and the
      // placing itself, which costs this much even when the symbol falls outside the region.
      coders_.Factory->Spend(jbig2_limits::kWorkPerInstance + ad.TakeValueDecisions());
      std::int64_t curT = 0;
      // curT is the instance's offset inside its strip. With a single strip it is always 0 and no
      // bits are read for it.
      if (strips != 1) curT = p.Huffman ? hd.ReadBits(p.LogStrips) : NeedNumber(ad.DecodeInteger(TIntegerTable::IAIT));
      const std::int64_t t = stripT + curT;
      std::int64_t id;
      if (!p.Huffman) id = ad.DecodeSymbolID(p.SymbolCodeLength);
      else if (p.SymbolCodes) id = NeedNumber(hd.DecodeValue(*p.SymbolCodes));
      else id = hd.ReadBits(p.SymbolCodeLength);
      // An id outside the symbol list places nothing but is still counted below.
      if (id >= 0 && id < static_cast<std::int64_t>(symbols.size())) {
        const TJBIG2Bitmap* symbol = symbols[static_cast<std::size_t>(id)];
        if (!symbol) throw EJBIG2Error("symbol not decoded yet");
        int refine = 0;
        if (p.Refine) refine = p.Huffman ? hd.ReadBit() : static_cast<int>(NeedNumber(ad.DecodeInteger(TIntegerTable::IARI)));
        if (refine) {
          const std::int64_t rdw = NeedNumber(decode(p.RDW, TIntegerTable::IARDW));
          const std::int64_t rdh = NeedNumber(decode(p.RDH, TIntegerTable::IARDH));
          const std::int64_t rdx = NeedNumber(decode(p.RDX, TIntegerTable::IARDX));
          const std::int64_t rdy = NeedNumber(decode(p.RDY, TIntegerTable::IARDY));
          std::size_t resume = 0;
          // In Huffman mode the refinement bits are arithmetic-coded in a byte-aligned block of
          // RSIZE bytes. The arithmetic decoder starts there, and the reader is set to resume
          // afterwards, so Huffman decoding continues right after the block.
          if (p.Huffman) {
            const std::int64_t size = NeedNumber(hd.DecodeValue(*p.RSIZE));
            hd.AlignToByte();
            if (size < 0 || size > static_cast<std::int64_t>(reader.Size() - reader.Position()))
              throw EJBIG2Error("refinement data beyond the segment");
            resume = reader.Position() + static_cast<std::size_t>(size);
            ad.InitDec(reader);
            ad.PrepareRefinementContexts(p.RefinementTemplate, nullptr);
          }
          TJBIG2Bitmap* refined = coders_.Factory->NewBitmap(symbol->Width() + rdw, symbol->Height() + rdh, coders_);
          TRefinementRegionParams rp;
          rp.Template = p.RefinementTemplate;
          rp.Reference = symbol;
          // For example rdw -3 gives -3 >> 1 = -2, where division would give -1.
          rp.DX = (rdw >> 1) + rdx;  // floor(RDW / 2): arithmetic shift rounds down
          rp.DY = (rdh >> 1) + rdy;
          for (int i = 0; i < 2; ++i) {
            rp.ATX[i] = p.RefinementATX[i];
            rp.ATY[i] = p.RefinementATY[i];
          }
          refined->DecodeRefinementRegion(rp);
          if (p.Huffman) reader.SetPosition(resume);
          symbol = refined;
        }
        // Advancing curS by width minus one leaves the next DS to add only the gap; transposed
        // regions use the height instead.
        const std::int64_t bw = symbol->Width() - 1;
        const std::int64_t bh = symbol->Height() - 1;
        std::int64_t x, y;
        if (!p.Transposed) {
          x = curS;
          // For RefCorner 0 or 2, t is the symbol's bottom row. Transposed, RefCorner 2 or 3 makes
          // t its rightmost column.
          y = (p.RefCorner == 0 || p.RefCorner == 2) ? t - bh : t;
          curS += bw;
        } else {
          y = curS;
          x = (p.RefCorner == 2 || p.RefCorner == 3) ? t - bw : t;
          curS += bh;
        }
        Combine(*symbol, x, y, p.CombinationOperator);
      }
      ++instances;
    }
  }
}

}  // namespace orvane::pdf
