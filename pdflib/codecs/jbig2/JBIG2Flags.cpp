/*
 * Splits raw segment flag words into named bit fields: each segment's flag class lists its fields
 * as name, first bit and width, and Store extracts them into a map that FlagValue reads by name,
 * giving 0 for unknown names.
 */
#include "pdflib/codecs/jbig2/JBIG2Flags.h"

namespace orvane::pdf {

int TFlags::FlagValue(const std::string& name) const {
  const auto it = values_.find(name);
  return it == values_.end() ? 0 : it->second;
}

void TFlags::Store(std::uint32_t raw, std::initializer_list<TField> fields) {
  raw_ = raw;
  // Clearing drops the fields of an earlier load.
  values_.clear();
  for (const TField& f : fields) {
    // With FirstBit 10 and Bits 5 this is (raw >> 10) & 0x1F.
    int v = static_cast<int>((raw >> f.FirstBit) & ((1u << f.Bits) - 1));
    // Signed fields are sign-extended: 5-bit 30 has bit 4 set and becomes 30 - 32 = -2.
    if (f.Signed && (v & (1 << (f.Bits - 1)))) v -= 1 << f.Bits;
    values_[f.Name] = v;
  }
}

void TPageInformationFlags::LoadFlags(std::uint32_t raw) {
  // Fields not listed here, such as bits 0 and 1, stay only in Raw().
  Store(raw, {{"DEFAULT_PIXEL_VALUE", 2, 1}, {"DEFAULT_COMBINATION_OPERATOR", 3, 2}});
}

void TRegionFlags::LoadFlags(std::uint32_t raw) { Store(raw, {{"EXTERNAL_COMBINATION_OPERATOR", 0, 3}}); }

void TGenericRegionFlags::LoadFlags(std::uint32_t raw) {
  Store(raw, {{"MMR", 0, 1}, {"GB_TEMPLATE", 1, 2}, {"TPGDON", 3, 1}});
}

void TRefinementRegionFlags::LoadFlags(std::uint32_t raw) { Store(raw, {{"GR_TEMPLATE", 0, 1}, {"TPGDON", 1, 1}}); }

void TPatternDictionaryFlags::LoadFlags(std::uint32_t raw) { Store(raw, {{"HD_MMR", 0, 1}, {"HD_TEMPLATE", 1, 2}}); }

void THalftoneRegionFlags::LoadFlags(std::uint32_t raw) {
  Store(raw, {{"H_MMR", 0, 1}, {"H_TEMPLATE", 1, 2}, {"H_ENABLE_SKIP", 3, 1}, {"H_COMB_OP", 4, 3}, {"H_DEF_PIXEL", 7, 1}});
}

void TSymbolDictionaryFlags::LoadFlags(std::uint32_t raw) {
  Store(raw, {{"SD_HUFF", 0, 1}, {"SD_REF_AGG", 1, 1}, {"SD_HUFF_DH", 2, 2}, {"SD_HUFF_DW", 4, 2},
              {"SD_HUFF_BM_SIZE", 6, 1}, {"SD_HUFF_AGG_INST", 7, 1}, {"BITMAP_CC_USED", 8, 1},
              {"BITMAP_CC_RETAINED", 9, 1}, {"SD_TEMPLATE", 10, 2}, {"SD_R_TEMPLATE", 12, 1}});
}

void TTextRegionFlags::LoadFlags(std::uint32_t raw) {
  Store(raw, {{"SB_HUFF", 0, 1}, {"SB_REFINE", 1, 1}, {"LOG_SB_STRIPES", 2, 2}, {"REF_CORNER", 4, 2},
              {"TRANSPOSED", 6, 1}, {"SB_COMB_OP", 7, 2}, {"SB_DEF_PIXEL", 9, 1},
              {"SB_DS_OFFSET", 10, 5, true}, {"SB_R_TEMPLATE", 15, 1}});
}

void TTextRegionHuffmanFlags::LoadFlags(std::uint32_t raw) {
  Store(raw, {{"SB_HUFF_FS", 0, 2}, {"SB_HUFF_DS", 2, 2}, {"SB_HUFF_DT", 4, 2}, {"SB_HUFF_RDW", 6, 2},
              {"SB_HUFF_RDH", 8, 2}, {"SB_HUFF_RDX", 10, 2}, {"SB_HUFF_RDY", 12, 2}, {"SB_HUFF_RSIZE", 14, 1}});
}

}  // namespace orvane::pdf
