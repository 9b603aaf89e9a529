// Symbol dictionary and text region segments.
#include "pdflib/codecs/jbig2/JBIG2Segments.h"
#include "pdflib/codecs/jbig2/JBIG2StreamDecoder.h"

namespace orvane::pdf {

namespace jl = jbig2_limits;

namespace {

// The decoders return an empty value for out-of-band; where a number is required, that fails the
// decode.
std::int64_t Need(const std::optional<std::int64_t>& v) {
  if (!v) throw EJBIG2Error("out-of-band value where a number is needed");
  return *v;
}

// The smallest n with 2^n >= count.
int CodeLength(std::int64_t count) {
  // Example: a count of 5 gives 3, since 2^3 = 8 is at least 5; counts 0 and 1 give 0.
  int n = 0;
  while ((std::int64_t{1} << n) < count) ++n;
  return n;
}

// A standard table chosen by a flag value; values naming user-supplied tables (which need
// code table segments, not read here) or no table fail.
const THuffmanTable& Choose(int value, std::initializer_list<int> tables) {
  // Example: value 1 with tables {4, 5} picks standard table 5, while value 2 or a negative value
  // fails.
  if (value < 0 || value >= static_cast<int>(tables.size())) throw EJBIG2Error("unsupported Huffman table selection");
  return StandardTable(tables.begin()[value]);
}

// Both bounds are inclusive.
void CheckRange(std::int64_t v, std::int64_t low, std::int64_t high, const char* what) {
  if (v < low || v > high) throw EJBIG2Error(std::string(what) + " out of range");
}

// The exported symbols of every referred-to symbol dictionary, in reference order.
std::vector<TJBIG2Bitmap*> InputSymbols(TJBIG2StreamDecoder& decoder, const TSegmentHeader& header,
                                        TSymbolDictionarySegment** last) {
  // The running total is checked before each append, so the list never exceeds kMaxSymbols. last
  // ends at the final dictionary in reference order, and a new dictionary may start from that
  // dictionary's retained contexts.
  std::vector<TJBIG2Bitmap*> symbols;
  for (std::uint32_t number : header.ReferredTo) {
    TSegment* s = decoder.SegmentByNumber(number);
    auto* dictionary = dynamic_cast<TSymbolDictionarySegment*>(s);
    if (!dictionary) throw EJBIG2Error("referred-to segment is no symbol dictionary");
    if (static_cast<std::int64_t>(symbols.size() + dictionary->ExportedSymbols.size()) > jl::kMaxSymbols)
      throw EJBIG2Error("too many symbols");
    symbols.insert(symbols.end(), dictionary->ExportedSymbols.begin(), dictionary->ExportedSymbols.end());
    if (last) *last = dictionary;
  }
  return symbols;
}

}  // namespace

// Reads the flags and adaptive-template offsets, then the exported and new symbol counts, then
// decodes the new symbols one height class at a time. Each class is a run of widths ended by
// out-of-band. Finally the export runs pick the exported symbols from the input and new symbols
// taken together.
void TSymbolDictionarySegment::ReadSegmentData() {
  Flags.LoadFlags(data_.NextUInt16());
  const bool huffman = Flags.FlagValue("SD_HUFF") != 0;
  const bool refAgg = Flags.FlagValue("SD_REF_AGG") != 0;
  const int genericTemplate = Flags.FlagValue("SD_TEMPLATE");
  const int refinementTemplate = Flags.FlagValue("SD_R_TEMPLATE");
  TGenericRegionParams generic;
  generic.Template = genericTemplate;
  if (!huffman) {
    const int pairs = genericTemplate == 0 ? 4 : 1;
    for (int i = 0; i < pairs; ++i) {
      generic.ATX[i] = ReadSignedByte();
      generic.ATY[i] = ReadSignedByte();
    }
  }
  // The refinement offsets stay at -1 when none are read from the stream.
  int refinementATX[2] = {-1, -1}, refinementATY[2] = {-1, -1};
  if (refAgg && refinementTemplate == 0) {
    for (int i = 0; i < 2; ++i) {
      refinementATX[i] = ReadSignedByte();
      refinementATY[i] = ReadSignedByte();
    }
  }
  const std::int64_t numExported = data_.NextUInt32();
  const std::int64_t numNew = data_.NextUInt32();
  CheckRange(numExported, 0, jl::kMaxSymbols, "exported symbol count");
  CheckRange(numNew, 0, jl::kMaxSymbols, "new symbol count");

  TSymbolDictionarySegment* last = nullptr;
  std::vector<TJBIG2Bitmap*> symbols = InputSymbols(decoder_, header_, &last);
  const std::int64_t numInput = static_cast<std::int64_t>(symbols.size());
  // Symbol IDs index the input and new symbols together: 3 input and 5 new symbols give 3-bit IDs.
  const int codeLength = CodeLength(numInput + numNew);

  TArithmeticDecoder& ad = *coders_.Arithmetic;
  THuffmanDecoder& hd = *coders_.Huffman;
  const THuffmanTable *dhTable = nullptr, *dwTable = nullptr, *bmSizeTable = nullptr, *aggTable = nullptr;
  // Retained contexts are used only when a referred-to dictionary exists.
  const bool contextsUsed = Flags.FlagValue("BITMAP_CC_USED") != 0 && last;
  if (huffman) {
    dhTable = &Choose(Flags.FlagValue("SD_HUFF_DH"), {4, 5});
    dwTable = &Choose(Flags.FlagValue("SD_HUFF_DW"), {2, 3});
    bmSizeTable = &Choose(Flags.FlagValue("SD_HUFF_BM_SIZE"), {1});
    aggTable = &Choose(Flags.FlagValue("SD_HUFF_AGG_INST"), {1});
    // Refinement stays arithmetic-coded in Huffman mode too, so its contexts are prepared here as
    // well.
    if (refAgg) ad.PrepareRefinementContexts(refinementTemplate, nullptr);
  } else {
    ad.PrepareGenericContexts(genericTemplate, contextsUsed ? last->RetainedGeneric.get() : nullptr);
    ad.PrepareIntegerContexts(codeLength);
    ad.InitDec(data_);
    if (refAgg) ad.PrepareRefinementContexts(refinementTemplate, contextsUsed ? last->RetainedRefinement.get() : nullptr);
  }
  // One call serves both coding modes: the table is used only with Huffman coding and the integer
  // context only with arithmetic coding.
  auto decode = [&](const THuffmanTable* table, TIntegerTable ia) {
    return huffman ? hd.DecodeValue(*table) : ad.DecodeInteger(ia);
  };
  TJBIG2BitmapFactory& factory = decoder_.Factory();

  std::int64_t classHeight = 0;
  std::int64_t decoded = 0;
  while (decoded < numNew) {
    // Heights are coded as differences from the previous class: classes coded 10 and then -2 are
    // 10 and 8 rows tall.
    classHeight += Need(decode(dhTable, TIntegerTable::IADH));
    // A class may hold no symbol at all: its values are charged, or endless empty classes
    // would cost nothing.
    factory.Spend(1 + ad.TakeValueDecisions());
    CheckRange(classHeight, 0, jl::kMaxBitmapSide, "height class");
    std::int64_t symbolWidth = 0, totalWidth = 0;
    const std::size_t classFirst = symbols.size();
    std::vector<std::int64_t> widths;
    // An out-of-band width difference ends the height class.
    for (;;) {
      const std::optional<std::int64_t> dw = decode(dwTable, TIntegerTable::IADW);
      if (!dw) break;
      // This is checked before a symbol is added, so the stream cannot decode more new symbols
      // than numNew.
      if (decoded >= numNew) throw EJBIG2Error("more symbols than announced");
      // Widths are differences within the class and restart at zero for each new class.
      symbolWidth += *dw;
      CheckRange(symbolWidth, 0, jl::kMaxBitmapSide, "symbol width");
      factory.Spend(1 + ad.TakeValueDecisions());
      // Huffman coding without refinement stores a class's symbols side by side in one collective
      // bitmap; a null placeholder holds each symbol's index until the symbol is cut out.
      if (huffman && !refAgg) {
        widths.push_back(symbolWidth);
        totalWidth += symbolWidth;
        CheckRange(totalWidth, 0, jl::kMaxBitmapSide, "collective bitmap width");
        symbols.push_back(nullptr);  // cut from the collective bitmap when the class ends
      } else if (refAgg) {
        const std::int64_t instances = Need(decode(aggTable, TIntegerTable::IAAI));
        CheckRange(instances, 1, jl::kMaxInstances, "aggregate instance count");
        TJBIG2Bitmap* bitmap = factory.NewBitmap(symbolWidth, classHeight, coders_);
        // With one instance, the symbol refines an existing one, chosen by ID among the input
        // symbols and the new symbols decoded so far, and shifted by (rdx, rdy).
        if (instances == 1) {
          const std::int64_t id = huffman ? hd.ReadBits(codeLength) : ad.DecodeSymbolID(codeLength);
          const std::int64_t rdx = huffman ? Need(hd.DecodeValue(StandardTable(15))) : Need(ad.DecodeInteger(TIntegerTable::IARDX));
          const std::int64_t rdy = huffman ? Need(hd.DecodeValue(StandardTable(15))) : Need(ad.DecodeInteger(TIntegerTable::IARDY));
          if (id < 0 || id >= static_cast<std::int64_t>(symbols.size())) throw EJBIG2Error("refined symbol not defined");
          std::size_t resume = 0;
          // In Huffman mode the refinement data are an arithmetic-coded block of the given size,
          // starting at a byte boundary; reading resumes right after the block, however much the
          // refinement used.
          if (huffman) {
            const std::int64_t size = Need(hd.DecodeValue(StandardTable(1)));
            hd.AlignToByte();
            CheckRange(size, 0, static_cast<std::int64_t>(data_.Size() - data_.Position()), "refinement data size");
            resume = data_.Position() + static_cast<std::size_t>(size);
            ad.InitDec(data_);
          }
          TRefinementRegionParams rp;
          rp.Template = refinementTemplate;
          rp.Reference = symbols[static_cast<std::size_t>(id)];
          rp.DX = rdx;
          rp.DY = rdy;
          for (int i = 0; i < 2; ++i) {
            rp.ATX[i] = refinementATX[i];
            rp.ATY[i] = refinementATY[i];
          }
          bitmap->DecodeRefinementRegion(rp);
          if (huffman) data_.SetPosition(resume);
        } else {
          // With several instances, the symbol is built as a small text region of earlier symbols,
          // using fixed standard tables and reference corner 1.
          TTextRegionParams tp;
          tp.Huffman = huffman;
          tp.Refine = true;
          tp.RefinementTemplate = refinementTemplate;
          for (int i = 0; i < 2; ++i) {
            tp.RefinementATX[i] = refinementATX[i];
            tp.RefinementATY[i] = refinementATY[i];
          }
          tp.RSIZE = &StandardTable(1);
          tp.RDW = tp.RDH = tp.RDX = tp.RDY = &StandardTable(15);
          tp.DT = &StandardTable(11);
          tp.DS = &StandardTable(8);
          tp.FS = &StandardTable(6);
          tp.RefCorner = 1;
          tp.Symbols = &symbols;
          tp.SymbolCodeLength = codeLength;
          tp.Instances = instances;
          bitmap->DecodeTextRegion(tp);
        }
        symbols.push_back(bitmap);
      } else {
        TJBIG2Bitmap* bitmap = factory.NewBitmap(symbolWidth, classHeight, coders_);
        bitmap->DecodeGenericRegion(generic);
        symbols.push_back(bitmap);
      }
      ++decoded;
    }
    // A class's collective bitmap is uncompressed when its size is 0 and MMR-coded over that many
    // bytes otherwise; its symbols are then cut from it left to right. Widths 3, 5 and 2 give a
    // bitmap 10 wide, cut at x = 0, 3 and 8.
    if (huffman && !refAgg) {
      const std::int64_t size = Need(hd.DecodeValue(*bmSizeTable));
      hd.AlignToByte();
      CheckRange(size, 0, static_cast<std::int64_t>(data_.Size() - data_.Position()), "collective bitmap size");
      TJBIG2Bitmap* collective = factory.NewBitmap(totalWidth, classHeight, coders_);
      if (size == 0) {
        // Uncompressed: rows of whole bytes, most significant bit first, as the bitmap keeps them.
        std::vector<std::uint8_t> row(static_cast<std::size_t>(collective->Stride()));
        for (int y = 0; y < collective->Height(); ++y) {
          data_.NextBytes(row.data(), row.size());
          collective->LoadRow(y, row.data());
        }
      } else {
        TGenericRegionParams mmr;
        mmr.MMR = true;
        mmr.MMRByteCount = size;
        collective->DecodeGenericRegion(mmr);
      }
      std::int64_t x = 0;
      for (std::size_t i = 0; i < widths.size(); ++i) {
        symbols[classFirst + i] = collective->Extract(x, 0, widths[i], classHeight);
        x += widths[i];
      }
    }
  }

  // Export flags: runs alternate between not exported and exported, starting with not.
  const std::int64_t total = static_cast<std::int64_t>(symbols.size());
  // Example: 6 symbols with runs 2, 3 and 1 export symbols 2 to 4, three in all, and that total
  // must match numExported.
  std::int64_t index = 0;
  bool exporting = false;
  std::int64_t runs = 0;
  while (index < total) {
    // Zero-length runs are allowed, so the number of runs is capped to keep the loop bounded.
    if (++runs > 2 * (total + 1)) throw EJBIG2Error("export runs do not cover the symbols");
    const std::int64_t run = Need(huffman ? hd.DecodeValue(StandardTable(1)) : ad.DecodeInteger(TIntegerTable::IAEX));
    CheckRange(run, 0, total - index, "export run");
    if (exporting)
      ExportedSymbols.insert(ExportedSymbols.end(), symbols.begin() + index, symbols.begin() + index + run);
    index += run;
    exporting = !exporting;
  }
  if (static_cast<std::int64_t>(ExportedSymbols.size()) != numExported)
    throw EJBIG2Error("exported symbols differ from their count");

  // The contexts are copied after decoding, so that a later dictionary referring to this one can
  // start from them.
  if (!huffman && Flags.FlagValue("BITMAP_CC_RETAINED")) {
    RetainedGeneric = std::make_unique<TArithmeticDecoderStats>(ad.GenericStats());
    if (refAgg) RetainedRefinement = std::make_unique<TArithmeticDecoderStats>(ad.RefinementStats());
  }
}

// Reads the region header and text flags and gathers the input symbols from every referred-to
// dictionary. It then builds the symbol ID code, either as a Huffman table read from the data or
// as arithmetic integer contexts, and decodes the region into a new bitmap that is placed without
// growing the page.
void TTextRegionSegment::ReadSegmentData() {
  ReadRegionInfo();
  TextFlags.LoadFlags(data_.NextUInt16());
  TTextRegionParams p;
  p.Huffman = TextFlags.FlagValue("SB_HUFF") != 0;
  p.Refine = TextFlags.FlagValue("SB_REFINE") != 0;
  p.LogStrips = TextFlags.FlagValue("LOG_SB_STRIPES");
  p.RefCorner = TextFlags.FlagValue("REF_CORNER");
  p.Transposed = TextFlags.FlagValue("TRANSPOSED") != 0;
  p.CombinationOperator = TextFlags.FlagValue("SB_COMB_OP");
  p.DefaultPixel = TextFlags.FlagValue("SB_DEF_PIXEL");
  p.DSOffset = TextFlags.FlagValue("SB_DS_OFFSET");
  p.RefinementTemplate = TextFlags.FlagValue("SB_R_TEMPLATE");
  // The Huffman table selections are present only in Huffman mode.
  if (p.Huffman) HuffmanFlags.LoadFlags(data_.NextUInt16());
  if (p.Refine && p.RefinementTemplate == 0) {
    for (int i = 0; i < 2; ++i) {
      p.RefinementATX[i] = ReadSignedByte();
      p.RefinementATY[i] = ReadSignedByte();
    }
  }
  p.Instances = data_.NextUInt32();
  CheckRange(p.Instances, 0, jl::kMaxInstances, "symbol instance count");
  std::vector<TJBIG2Bitmap*> symbols = InputSymbols(decoder_, header_, nullptr);
  p.Symbols = &symbols;
  // Example: 5 input symbols need 3-bit symbol IDs.
  p.SymbolCodeLength = CodeLength(static_cast<std::int64_t>(symbols.size()));
  TArithmeticDecoder& ad = *coders_.Arithmetic;
  THuffmanTable symbolCodes;
  if (p.Huffman) {
    p.FS = &Choose(HuffmanFlags.FlagValue("SB_HUFF_FS"), {6, 7});
    p.DS = &Choose(HuffmanFlags.FlagValue("SB_HUFF_DS"), {8, 9, 10});
    p.DT = &Choose(HuffmanFlags.FlagValue("SB_HUFF_DT"), {11, 12, 13});
    p.RDW = &Choose(HuffmanFlags.FlagValue("SB_HUFF_RDW"), {14, 15});
    p.RDH = &Choose(HuffmanFlags.FlagValue("SB_HUFF_RDH"), {14, 15});
    p.RDX = &Choose(HuffmanFlags.FlagValue("SB_HUFF_RDX"), {14, 15});
    p.RDY = &Choose(HuffmanFlags.FlagValue("SB_HUFF_RDY"), {14, 15});
    p.RSIZE = &Choose(HuffmanFlags.FlagValue("SB_HUFF_RSIZE"), {1});
    // The symbol ID code table: run-code lengths, then the code lengths of the symbols.
    data_.AlignToByte();
    THuffmanTable runCodes;
    // Each of the 35 run codes gets a 4-bit code length. Codes 0 to 31 are lengths themselves, 32
    // repeats the previous length 3 to 6 times, 33 repeats 0 for 3 to 10 symbols, and 34 repeats 0
    // for 11 to 138 symbols.
    for (int i = 0; i < 35; ++i) runCodes.push_back({i, static_cast<int>(data_.NextBits(4)), 0, 0});
    runCodes.push_back({0, 0, kHuffmanEnd, 0});
    BuildHuffmanTable(runCodes);
    THuffmanDecoder& hd = *coders_.Huffman;
    std::vector<int> lengths;
    lengths.reserve(symbols.size());
    while (lengths.size() < symbols.size()) {
      const std::int64_t code = Need(hd.DecodeValue(runCodes));
      std::int64_t repeat = 1;
      int length = 0;
      if (code < 32) {
        length = static_cast<int>(code);
      } else if (code == 32) {
        if (lengths.empty()) throw EJBIG2Error("repeated code length with none before");
        length = lengths.back();
        repeat = 3 + hd.ReadBits(2);
      } else if (code == 33) {
        repeat = 3 + hd.ReadBits(3);
      } else {
        repeat = 11 + hd.ReadBits(7);
      }
      // A run that reaches past the last symbol fails the decode rather than lengthening the list.
      if (repeat > static_cast<std::int64_t>(symbols.size() - lengths.size()))
        throw EJBIG2Error("code lengths beyond the symbols");
      lengths.insert(lengths.end(), static_cast<std::size_t>(repeat), length);
    }
    // Symbol ID i gets the i-th decoded code length.
    for (std::size_t i = 0; i < lengths.size(); ++i)
      symbolCodes.push_back({static_cast<std::int64_t>(i), lengths[i], 0, 0});
    symbolCodes.push_back({0, 0, kHuffmanEnd, 0});
    BuildHuffmanTable(symbolCodes);
    data_.AlignToByte();
    p.SymbolCodes = &symbolCodes;
  } else {
    ad.PrepareIntegerContexts(p.SymbolCodeLength);
    ad.InitDec(data_);
  }
  // Refinement contexts are arithmetic in both coding modes.
  if (p.Refine) ad.PrepareRefinementContexts(p.RefinementTemplate, nullptr);
  TJBIG2Bitmap* bitmap = decoder_.Factory().NewBitmap(RegionWidth, RegionHeight, coders_);
  bitmap->DecodeTextRegion(p);
  PlaceResult(bitmap, false);
}

}  // namespace orvane::pdf
