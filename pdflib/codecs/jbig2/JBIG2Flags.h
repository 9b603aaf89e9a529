// Named flag sets of JBIG2 segments: each subclass splits its raw flags into the fields it
// names, and FlagValue looks a field up by name.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace orvane::pdf {

class TFlags {
 public:
  virtual ~TFlags() = default;
  virtual void LoadFlags(std::uint32_t raw) = 0;
  // The field's value, or 0 when the set has no field of that name.
  int FlagValue(const std::string& name) const;
  std::uint32_t Raw() const { return raw_; }

 protected:
  struct TField {
    const char* Name;
    int FirstBit;
    int Bits;
    bool Signed = false;
  };
  void Store(std::uint32_t raw, std::initializer_list<TField> fields);

 private:
  std::uint32_t raw_ = 0;
  std::map<std::string, int> values_;  // the flag name to value store
};

#define ORVANE_JBIG2_FLAGS(Name) \
  class Name : public TFlags {   \
   public:                       \
    void LoadFlags(std::uint32_t raw) override; \
  };
ORVANE_JBIG2_FLAGS(TPageInformationFlags)
ORVANE_JBIG2_FLAGS(TRegionFlags)
ORVANE_JBIG2_FLAGS(TGenericRegionFlags)
ORVANE_JBIG2_FLAGS(TRefinementRegionFlags)
ORVANE_JBIG2_FLAGS(TPatternDictionaryFlags)
ORVANE_JBIG2_FLAGS(THalftoneRegionFlags)
ORVANE_JBIG2_FLAGS(TSymbolDictionaryFlags)
ORVANE_JBIG2_FLAGS(TTextRegionFlags)
ORVANE_JBIG2_FLAGS(TTextRegionHuffmanFlags)
#undef ORVANE_JBIG2_FLAGS

}  // namespace orvane::pdf
