/*
 * Reads an AcroForm dictionary into a flat list of fields and works out each field's kind.
 * ReadField walks /Fields depth first. For each referenced dictionary it makes a TPDFField, gives
 * it the form's OnLookup, loads it and links its form and parent, then reads its /Kids. Each
 * lookup resolves at most one reference, through OnLookup when it is set.
 */
#include "pdflib/forms/Form.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "pdflib/objects/PDFObject.h"
#include "pdflib/objects/PDFStructure.h"

namespace orvane::pdf {

namespace {

// Flags of /Ff that tell buttons apart.
constexpr std::int64_t kRadioFlag = 0x8000;
// GetKind tests push button before radio, so a /Ff holding both bits (0x18000) counts as a push
// button.
constexpr std::int64_t kPushButtonFlag = 0x10000;

// Only one level is followed: a reference whose target is again a reference comes back as that
// reference.
TPDFObject* ResolveOnce(TPDFObject* object, const TPDFObjectResolver& lookup) {
  auto* reference = PDFCast<TPDFIndRef>(object);
  if (!reference) return object;
  return lookup ? lookup(reference) : reference->Resolve();
}

double NumberAt(const TPDFArray* array, int index, const TPDFObjectResolver& lookup) {
  const auto* number = PDFCast<TPDFNumeric>(ResolveOnce(array->GetItem(index), lookup));
  return number && std::isfinite(number->GetValue()) ? number->GetValue() : 0;
}

}  // namespace

TPDFForm::~TPDFForm() = default;

TPDFObject* TPDFForm::Resolve(TPDFObject* object) const { return ResolveOnce(object, OnLookup); }

TPDFObject* TPDFField::Resolve(TPDFObject* object) const { return ResolveOnce(object, OnLookup); }

void TPDFForm::LoadFromDictionary(TPDFDictionary* dictionary) {
  // Clearing first lets a second load replace the first; a null dictionary leaves the form empty
  // with every pointer null.
  Fields.clear();
  FieldsArray = nullptr;
  CalcOrder = nullptr;
  Resources = nullptr;
  FormDict = dictionary;
  Pool = dictionary ? dictionary->OwnerPool : nullptr;
  if (!dictionary) return;

  // The whole walk shares this set, so a field listed both in /Fields and as a kid is read once,
  // under the first path that reaches it.
  std::set<std::pair<int, int>> seen;
  FieldsArray = PDFCast<TPDFArray>(Resolve(dictionary->GetValue("Fields", false)));
  if (FieldsArray) {
    for (int i = 0; i < FieldsArray->GetCount(); ++i)
      if (auto* reference = PDFCast<TPDFIndRef>(FieldsArray->GetItem(i))) ReadField(reference, nullptr, 0, seen);
  }

  TPDFObject* calcOrder = Resolve(dictionary->GetValue("CO", false));
  if (!calcOrder) {
    CalcOrder = Pool->NewArray();
    dictionary->SetValue("CO", CalcOrder);
  } else {
    // A /CO that is present but not an array leaves CalcOrder null and is not replaced; /DR below
    // works the same way.
    CalcOrder = PDFCast<TPDFArray>(calcOrder);
  }
  TPDFObject* resources = Resolve(dictionary->GetValue("DR", false));
  if (!resources) {
    Resources = Pool->NewDictionary();
    dictionary->SetValue("DR", Resources);
  } else {
    Resources = PDFCast<TPDFDictionary>(resources);
  }
}

void TPDFForm::ReadField(TPDFIndRef* reference, TPDFField* parent, int depth, std::set<std::pair<int, int>>& seen) {
  // Depth counts from 0 at /Fields, so kids at depth 63 are read and their kids are not: at most
  // 64 levels.
  if (depth >= kMaxFieldDepth || !seen.insert({reference->RefObjNumber, reference->RefGenNumber}).second) return;
  auto* dictionary = PDFCast<TPDFDictionary>(Resolve(reference));
  if (!dictionary) return;
  Fields.push_back(std::make_unique<TPDFField>());
  TPDFField* field = Fields.back().get();
  // Set before LoadFromDictionary, which already resolves /Rect, /T and the kind through it.
  field->OnLookup = OnLookup;
  field->LoadFromDictionary(dictionary);
  field->Reference = reference;
  field->Form = this;
  field->Parent = parent;
  // GetKind already ran during the load with HasKids false. kind_ stays cached, but the
  // kNonTerminal test reads HasKids on each call, so setting it below changes later answers.
  const std::uint8_t kind = field->GetKind();
  // The kids of check boxes and radio buttons are their widgets, not fields.
  if (kind == TPDFField::kCheckBox || kind == TPDFField::kRadioButton) return;
  auto* kids = PDFCast<TPDFArray>(field->Resolve(dictionary->GetValue("Kids", false)));
  if (!kids) return;
  field->HasKids = true;
  for (int i = 0; i < kids->GetCount(); ++i)
    if (auto* kid = PDFCast<TPDFIndRef>(kids->GetItem(i))) ReadField(kid, field, depth + 1, seen);
}

void TPDFField::LoadFromDictionary(TPDFDictionary* dictionary) {
  FieldDict = dictionary;
  Pool = dictionary ? dictionary->OwnerPool : nullptr;
  kind_ = kNotWorkedOut;
  Left = Top = Width = Height = 0;
  Title.clear();
  if (!dictionary) return;
  if (const auto* rect = PDFCast<TPDFArray>(Resolve(dictionary->GetValue("Rect", false)))) {
    const double x1 = NumberAt(rect, 0, OnLookup), y1 = NumberAt(rect, 1, OnLookup);
    const double x2 = NumberAt(rect, 2, OnLookup), y2 = NumberAt(rect, 3, OnLookup);
    // Normalises corner order: [100 200 50 150] gives Left 50, Width 50, Top 200, Height 50.
    Left = std::min(x1, x2);
    Width = std::fabs(x2 - x1);
    Top = std::max(y1, y2);
    Height = std::fabs(y2 - y1);
  }
  if (const auto* title = PDFCast<TPDFString>(Resolve(dictionary->GetValue("T", false)))) Title = title->GetText();
  GetKind();
}

TPDFObject* TPDFField::InheritedValue(TPDFDictionary* dictionary, std::string_view key) const {
  std::unordered_set<const TPDFDictionary*> seen;
  // Checks up to 65 dictionaries (steps 0 to 64); seen stops a /Parent loop such as A to B to A
  // after B.
  for (int step = 0; dictionary && step <= TPDFForm::kMaxFieldDepth && seen.insert(dictionary).second; ++step) {
    // A key that is present ends the search even when its reference resolves to nothing, giving
    // nullptr.
    if (TPDFObject* value = dictionary->GetValue(key, false)) return Resolve(value);
    dictionary = PDFCast<TPDFDictionary>(Resolve(dictionary->GetValue("Parent", false)));
  }
  return nullptr;
}

std::uint8_t TPDFField::GetKind() {
  if (kind_ == kNotWorkedOut) {
    kind_ = kNone;
    const auto* type = PDFCast<TPDFName>(InheritedValue(FieldDict, "FT"));
    const auto* flagValue = PDFCast<TPDFNumeric>(InheritedValue(FieldDict, "Ff"));
    const std::int64_t flags = flagValue ? flagValue->GetIntValue() : 0;
    const std::string name = type ? type->NameValue : std::string();
    if (name == "Tx") {
      kind_ = kText;
    } else if (name == "Btn") {
      if (flags & kPushButtonFlag) {
        kind_ = kPushButton;
      } else if (flags & kRadioFlag) {
        kind_ = kRadioButton;
      } else {
        // A button with neither flag is a radio group when it has a /Kids array, else a check box.
        const bool kids = FieldDict && PDFCast<TPDFArray>(Resolve(FieldDict->GetValue("Kids", false)));
        kind_ = kids ? kRadioButton : kCheckBox;
      }
    } else if (name == "Ch") {
      kind_ = kChoice;
    } else if (name == "Sig") {
      kind_ = kSignature;
    }
  }
  return kind_ == kNone && HasKids ? kNonTerminal : kind_;
}

}  // namespace orvane::pdf
