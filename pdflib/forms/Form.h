#pragma once
// A document's interactive form (the catalog's /AcroForm): its fields, read once as a tree
// flattened in reading order, the calculation order and the default resources.
#include <cstdint>
#include <memory>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "pdflib/base/OndaraStringList.h"
#include "pdflib/base/TextRoutines.h"
#include "pdflib/fonts/FontRasterizer.h"

namespace orvane::pdf {

class TPDFArray;
class TPDFDictionary;
class TPDFField;
class TPDFIndRef;
class TPDFObject;
class TPDFStructure;

class TPDFForm {
 public:
  TPDFForm() = default;
  TPDFForm(const TPDFForm&) = delete;
  TPDFForm& operator=(const TPDFForm&) = delete;
  ~TPDFForm();

  // Reads the fields of the AcroForm dictionary and adds an empty /CO array and an empty /DR
  // dictionary to it when they are missing. Damaged entries are skipped; the field tree is
  // read once per object however its /Kids loop, and no deeper than kMaxFieldDepth.
  void LoadFromDictionary(TPDFDictionary* dictionary);
  // object with one reference resolved: through OnLookup when set, else through its pool.
  TPDFObject* Resolve(TPDFObject* object) const;

  static constexpr int kMaxFieldDepth = 64;

  TPDFStructure* Pool = nullptr;  // the pool of FormDict
  TPDFDictionary* FormDict = nullptr;
  std::vector<std::unique_ptr<TPDFField>> Fields;  // every field, parents before their kids
  TPDFObjectResolver OnLookup;
  TPDFArray* FieldsArray = nullptr;
  TPDFArray* CalcOrder = nullptr;
  TPDFDictionary* Resources = nullptr;

 private:
  void ReadField(TPDFIndRef* reference, TPDFField* parent, int depth, std::set<std::pair<int, int>>& seen);
};

class TPDFField {
 public:
  // Kinds answered by GetKind.
  static constexpr std::uint8_t kNone = 0;
  static constexpr std::uint8_t kText = 1;
  static constexpr std::uint8_t kPushButton = 2;
  static constexpr std::uint8_t kCheckBox = 3;
  static constexpr std::uint8_t kRadioButton = 4;
  static constexpr std::uint8_t kChoice = 5;
  static constexpr std::uint8_t kSignature = 6;
  static constexpr std::uint8_t kNonTerminal = 7;

  // Reads /Rect (missing or non-numeric values count as 0), /T and the kind.
  void LoadFromDictionary(TPDFDictionary* dictionary);
  // The value of key in dictionary or, up its /Parent chain, in the nearest ancestor that has
  // it, with one reference resolved; nullptr when none has it. The chain is followed once per
  // object and at most TPDFForm::kMaxFieldDepth steps.
  TPDFObject* InheritedValue(TPDFDictionary* dictionary, std::string_view key) const;
  // The field's kind from /FT, /Ff (both inherited) and /Kids, worked out once; a field of no
  // kind that has kids is non-terminal.
  std::uint8_t GetKind();
  // object with one reference resolved: through OnLookup when set, else through its pool.
  TPDFObject* Resolve(TPDFObject* object) const;

  TPDFStructure* Pool = nullptr;
  TPDFDictionary* FieldDict = nullptr;
  TOndaraStringList Items;
  double Left = 0, Top = 0, Width = 0, Height = 0;
  WideString Title;
  std::int32_t Index = -1;
  TPDFObjectResolver OnLookup;
  TPDFForm* Form = nullptr;
  TPDFField* Parent = nullptr;
  bool HasKids = false;
  TPDFIndRef* Reference = nullptr;

 private:
  static constexpr std::uint8_t kNotWorkedOut = 0xFF;
  std::uint8_t kind_ = kNotWorkedOut;
};

}  // namespace orvane::pdf
