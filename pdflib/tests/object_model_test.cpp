/*
 * Tests TPDFStructure, the pool that creates, registers and deletes PDF objects, together with the
 * arrays, dictionaries, streams, names, numbers and references it makes. Each object belongs to
 * one pool, and containers only hold pointers to it. The tests check that deletion and release
 * refuse anything still held by an array, a dictionary value or a stream, and that containers
 * refuse objects of another pool or themselves. Further tests cover slot reservation, shared
 * names, dictionary lookup and copying, number rounding, reference shifting, writing cycles with a
 * bound, and keeping a stream's Length and Filter up to date.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pdflib/filters/Flate.h"
#include "pdflib/objects/PDFStructure.h"

using namespace orvane::pdf;

namespace {

bool InPool(const TPDFStructure& pool, const TPDFObject* object) {
  // A linear scan over the pool's slots that compares pointers, not contents.
  for (int i = 0; i < pool.GetObjectCount(); ++i)
    if (pool.GetObject(i) == object) return true;
  return false;
}

TEST(ObjectPool, FreshPoolWriterSettings) {
  TPDFStructure pool;
  EXPECT_EQ(pool.NumberDecimals, 4);
  EXPECT_EQ(pool.NumberMask, "0.0000");
  EXPECT_TRUE(pool.OneEntryPerLine);
  // With four decimals, 1/3 is written as 0.3333.
  EXPECT_EQ(pool.NewNumeric(1.0 / 3)->SaveToString(), "0.3333");
  pool.NumberDecimals = 8;
  pool.OneEntryPerLine = false;
  // Clear resets the writer settings to their defaults as well as emptying the pool and its
  // reserve.
  pool.Clear();
  EXPECT_EQ(pool.NumberDecimals, 4);
  EXPECT_TRUE(pool.OneEntryPerLine);
  EXPECT_EQ(pool.GetObjectCount(), 0);
  EXPECT_EQ(pool.GetSpareSlots(), 0);
}

TEST(ObjectPool, RegistrationKeepsSpareSlotsInSteps) {
  TPDFStructure pool;
  pool.NewNull();
  // The first registration reserves 1000 slots and uses one of them.
  EXPECT_EQ(pool.GetSpareSlots(), 999);
  // With 901 objects in total, 1000 - 901 = 99 slots are spare.
  for (int i = 1; i < 901; ++i) pool.NewNull();
  EXPECT_EQ(pool.GetSpareSlots(), 99);
  pool.NewNull();  // fewer than 100 spare: topped up to 1000, then one used
  EXPECT_EQ(pool.GetSpareSlots(), 999);
  // After the top-up the pool has room for 902 + 999 = 1901 objects.
  EXPECT_EQ(pool.GetObjectCount(), 902);
}

TEST(ObjectPool, RegisterObjectTakesOnlyObjectsMadeForThePool) {
  TPDFStructure pool, other;
  TPDFObject* mine = pool.RegisterObject(std::make_unique<TPDFNumeric>(&pool, 5));
  ASSERT_NE(mine, nullptr);
  EXPECT_TRUE(InPool(pool, mine));
  // An object built for another pool is turned away with nullptr and is not counted here.
  EXPECT_EQ(pool.RegisterObject(std::make_unique<TPDFNumeric>(&other, 5)), nullptr);
  EXPECT_EQ(pool.GetObjectCount(), 1);
}

TEST(ObjectPool, SharedNames) {
  TPDFStructure pool;
  TPDFName* type = pool.SharedName("Type");
  // "Type" is one of the pool's listed names, so every call returns the same object.
  EXPECT_EQ(pool.SharedName("Type"), type);
  EXPECT_TRUE(type->IsShared);
  TPDFName* a = pool.SharedName("Custom");
  TPDFName* b = pool.SharedName("Custom");
  // "Custom" is not listed, so each call makes a new object, though it is still marked shared.
  EXPECT_NE(a, b);
  EXPECT_TRUE(a->IsShared && b->IsShared);
  // A listed name made earlier by other code is found and reused.
  TPDFName* length = pool.NewName("Length");
  EXPECT_EQ(pool.SharedName("Length"), length);
  EXPECT_TRUE(length->IsShared);
  // FindName compares case-sensitively and returns the earlier of the two equal names here.
  EXPECT_EQ(pool.FindName("Custom"), a);
  EXPECT_EQ(pool.FindName("custom"), nullptr);
}

TEST(ObjectPool, DeleteObjectFreesOnlyWhatNothingHolds) {
  TPDFStructure pool;
  TPDFNumeric* loose = pool.NewNumeric(1);
  TPDFNumeric* held = pool.NewNumeric(2);
  TPDFName* shared = pool.SharedName("Type");
  TPDFArray* array = pool.NewArrayOf({held});
  TPDFDictionary* dict = pool.NewDictionary();
  TPDFNumeric* value = pool.NewNumeric(3);
  dict->SetValue("K", value);
  const int before = pool.GetObjectCount();

  // Deletion is refused while the object is a shared name, an array element or a dictionary value,
  // and the count does not change.
  EXPECT_FALSE(pool.DeleteObject(shared));
  EXPECT_FALSE(pool.DeleteObject(held));
  EXPECT_FALSE(pool.DeleteObject(value));
  EXPECT_EQ(pool.GetObjectCount(), before);

  EXPECT_TRUE(pool.DeleteObject(loose));
  EXPECT_EQ(pool.GetObjectCount(), before - 1);
  // loose was the first registered object, so removing it moves held to slot 0.
  EXPECT_EQ(pool.GetObject(0), held);  // compacted: later objects moved down

  // Taking the child out first is what lets it go.
  array->Delete(0);
  EXPECT_TRUE(pool.DeleteObject(held));
  dict->RemoveKey("K");
  EXPECT_TRUE(pool.DeleteObject(value));
  TPDFStructure other;
  // Another pool has no record of array, so it refuses. A null pointer is refused too.
  EXPECT_FALSE(other.DeleteObject(array));  // not that pool's object
  EXPECT_FALSE(pool.DeleteObject(nullptr));
}

TEST(ObjectPool, DeletingAStreamDictionaryDirectlyLeavesNoDanglingPointer) {
  TPDFStructure pool;
  TPDFStream* stream = pool.NewStream("data", false);
  TPDFDictionary* dict = stream->GetDictionary();
  // The stream does not count its dictionary as contained, but it still points at it.
  EXPECT_FALSE(stream->Contains(dict));
  EXPECT_FALSE(pool.DeleteObject(dict));
  TPDFNumeric* linked = pool.NewNumeric(9);
  // A stream's LinkedObject also counts as a hold.
  stream->LinkedObject = linked;
  EXPECT_FALSE(pool.DeleteObject(linked));
  // The stream still writes with its own dictionary and a Length of 4.
  EXPECT_EQ(stream->SaveToString(), "<<\n/Length 4\n>>\nstream\ndata\nendstream");
}

TEST(ObjectPool, ReleasingADictionaryLeavesItsStreamValueUsable) {
  TPDFStructure pool;
  TPDFDictionary* dict = pool.NewDictionary();
  TPDFStream* stream = pool.NewStream("abc", false);
  dict->SetValue("S", stream);
  // Releasing a dictionary drops only the dictionary. The stream it held stays registered together
  // with its own dictionary and data.
  dict->Release();
  EXPECT_FALSE(InPool(pool, dict));
  ASSERT_TRUE(InPool(pool, stream));
  ASSERT_TRUE(InPool(pool, stream->GetDictionary()));
  EXPECT_EQ(stream->Decode(), "abc");
}

TEST(ObjectPool, ReleasingAStreamFreesItsDictionaryUnlessHeld) {
  TPDFStructure pool;
  TPDFStream* stream = pool.NewStream("abc", false);
  TPDFDictionary* dict = stream->GetDictionary();
  TPDFNumeric* length = PDFCast<TPDFNumeric>(dict->GetValue("Length", false));
  // Nothing holds the stream, so it goes together with its dictionary.
  stream->Release();
  EXPECT_FALSE(InPool(pool, stream));
  EXPECT_FALSE(InPool(pool, dict));
  EXPECT_TRUE(InPool(pool, length));  // the pairs stay until the pool is cleared

  TPDFStream* second = pool.NewStream("x", false);
  TPDFDictionary* shared = second->GetDictionary();
  TPDFArray* holder = pool.NewArrayOf({shared});
  // holder keeps the dictionary, so only the stream goes, and the array still writes the
  // dictionary in full.
  second->Release();
  EXPECT_FALSE(InPool(pool, second));
  EXPECT_TRUE(InPool(pool, shared));
  EXPECT_EQ(holder->SaveToString(), "[ <<\n/Length 1\n>>\n]");

  TPDFStream* third = pool.NewStream("y", false);
  TPDFArray* container = pool.NewArrayOf({third});
  third->Release();  // still held by the array: stays with its dictionary
  EXPECT_TRUE(InPool(pool, third));
  EXPECT_TRUE(InPool(pool, third->GetDictionary()));
  (void)container;
}

TEST(ObjectPool, ContainersRefuseObjectsOfAnotherPoolAndThemselves) {
  TPDFStructure pool, other;
  TPDFArray* array = pool.NewArray();
  // Objects of another pool and the array itself are dropped silently, so the count stays 0. A
  // null item, however, is added.
  array->Add(other.NewNumeric(1));
  array->Add(array);
  EXPECT_EQ(array->GetCount(), 0);
  array->Add(nullptr);
  EXPECT_EQ(array->GetCount(), 1);
  TPDFDictionary* dict = pool.NewDictionary();
  dict->SetValue("X", other.NewNumeric(2));
  // The dictionary refuses a foreign value, a foreign key, and itself as a value under either
  // call.
  dict->PutPair(other.NewName("Y"), pool.NewNull());
  dict->SetValue("Self", dict);
  dict->PutPair(pool.NewName("Self"), dict);
  EXPECT_EQ(dict->GetCount(), 0);
}

TEST(Dictionary, SetValueReplacesKeyAndValueInPlace) {
  TPDFStructure pool;
  TPDFDictionary* dict = pool.NewDictionary();
  dict->SetValue("A", pool.NewNumeric(1));
  dict->SetValue("B", pool.NewNumeric(2));
  TPDFName* newKey = pool.NewName("A");
  TPDFNumeric* newValue = pool.NewNumeric(3);
  // PutPair with a name equal to an existing key replaces both the key object and the value at
  // that index, so the count stays 2.
  dict->PutPair(newKey, newValue);
  ASSERT_EQ(dict->GetCount(), 2);
  EXPECT_EQ(dict->GetPair(0).first, newKey);
  EXPECT_EQ(dict->GetPair(0).second, newValue);
  // An index out of range gives a pair of nulls rather than failing.
  EXPECT_EQ(dict->GetPair(-1), (std::pair<TPDFName*, TPDFObject*>(nullptr, nullptr)));
  EXPECT_EQ(dict->GetPair(2), (std::pair<TPDFName*, TPDFObject*>(nullptr, nullptr)));
  EXPECT_EQ(dict->IndexOfKey("B"), 1);
  // IndexOfKey is case-sensitive.
  EXPECT_EQ(dict->IndexOfKey("b"), -1);
  dict->RemoveKey("A");
  // Removal closes the gap, so B moves from index 1 to 0.
  EXPECT_EQ(dict->IndexOfKey("B"), 0);
}

TEST(Dictionary, LargeDictionariesLookUpByIndex) {
  TPDFStructure pool;
  TPDFDictionary* dict = pool.NewDictionary();
  // This adds two hundred keys, K0 to K199, each valued at its own number.
  for (int i = 0; i < 200; ++i) dict->SetValue("K" + std::to_string(i), pool.NewNumeric(i));
  EXPECT_EQ(dict->GetInteger("K150", -1), 150);
  dict->RemoveKey("K10");
  // After K10 is removed, later keys shift down one place, so K11 is at index 10.
  EXPECT_EQ(dict->IndexOfKey("K11"), 10);
  EXPECT_EQ(dict->GetInteger("K10", -1), -1);
  dict->SetValue("K5", pool.NewNumeric(55));
  // Replacing an existing key keeps its position.
  EXPECT_EQ(dict->IndexOfKey("K5"), 5);
  EXPECT_EQ(dict->GetInteger("K5", -1), 55);
  EXPECT_EQ(dict->GetCount(), 199);
}

TEST(Dictionary, GetIntegerResolvesOneReference) {
  TPDFStructure pool;
  TPDFDictionary* dict = pool.NewDictionary();
  dict->SetValue("Length", pool.NewIndRef(7, 0));
  dict->SetValue("Name", pool.NewName("x"));
  // With no OnResolveRef handler the reference cannot be followed, so the default is returned.
  EXPECT_EQ(dict->GetInteger("Length", -1), -1);  // no resolver yet
  TPDFNumeric* target = pool.NewNumeric(1234);
  int calls = 0;
  // The handler receives the object and generation numbers and sets result: target for 7 0,
  // nullptr otherwise.
  pool.OnResolveRef = [&](TPDFIndRef*, std::int32_t obj, std::int32_t gen, TPDFObject*& result) {
    ++calls;
    result = (obj == 7 && gen == 0) ? target : nullptr;
  };
  EXPECT_EQ(dict->GetInteger("Length", -1), 1234);
  EXPECT_EQ(dict->GetInteger("Name", -1), -1);
  EXPECT_EQ(dict->GetInteger("Missing", 8), 8);
  // Resolution does not rewrite the stored value, so Length still holds the reference.
  EXPECT_EQ(dict->GetValue("Length", false)->KindChar, 'I');
  // The handler ran once, for Length. Name and Missing never reached it.
  EXPECT_EQ(calls, 1);
}

TEST(Dictionary, GetTypeNameReadsOnlyADirectName) {
  TPDFStructure pool;
  auto* page = PDFCast<TPDFDictionary>(pool.StrToObject("<</Type/Page>>"));
  auto* indirect = PDFCast<TPDFDictionary>(pool.StrToObject("<</Type 4 0 R>>"));
  EXPECT_EQ(page->GetTypeName(), "Page");
  // A Type given through a reference yields an empty name, and no resolution is tried.
  EXPECT_EQ(indirect->GetTypeName(), "");
}

TEST(Dictionary, CopyFromTheSamePoolAndFromAnother) {
  TPDFStructure pool, other;
  auto* source = PDFCast<TPDFDictionary>(pool.StrToObject("<</A 1 /B [2 3]>>"));
  TPDFDictionary* copy = pool.NewDictionary();
  copy->SetValue("Old", pool.NewNull());
  // CopyFrom replaces what copy held, so Old is gone and only A and B remain.
  copy->CopyFrom(source);
  ASSERT_EQ(copy->GetCount(), 2);
  // Within one pool the copy shares the source's value objects.
  EXPECT_EQ(copy->GetPair(1).second, source->GetPair(1).second);  // the same objects

  TPDFDictionary* foreign = other.NewDictionary();
  foreign->CopyFrom(source);
  ASSERT_EQ(foreign->GetCount(), 2);
  // Across pools the values are copied into the receiving pool, yet they write out the same text.
  EXPECT_EQ(foreign->GetPair(1).second->OwnerPool, &other);
  EXPECT_EQ(foreign->SaveToString(), source->SaveToString());

  // A pair whose value is the receiving dictionary itself is left out.
  source->SetValue("Me", copy);
  // Copying again replaces the contents once more, so the count stays 2.
  copy->CopyFrom(source);
  EXPECT_EQ(copy->IndexOfKey("Me"), -1);
  EXPECT_EQ(copy->GetCount(), 2);
}

TEST(Array, AddReserveDeleteAndSet) {
  TPDFStructure pool;
  TPDFArray* array = pool.NewArray();
  array->Reserve(3);
  array->Add(pool.NewNumeric(1));
  // Reserve(3) gives room for three items, and after one Add two remain.
  EXPECT_EQ(array->GetSpareSlots(), 2);
  array->Add(pool.NewNumeric(2));
  array->Add(pool.NewNumeric(3));
  array->Add(pool.NewNumeric(4));
  EXPECT_EQ(array->GetSpareSlots(), 0);
  array->Delete(1);
  // Delete frees one slot without shrinking the reserve.
  EXPECT_EQ(array->GetSpareSlots(), 1);
  EXPECT_EQ(array->SaveToString(), "[ 1 3 4 ]");
  array->SetItem(0, pool.NewName("x"));
  // Setting index 5 on a three-item array does nothing.
  array->SetItem(5, pool.NewNull());
  EXPECT_EQ(array->SaveToString(), "[ /x 3 4 ]");
  EXPECT_EQ(array->GetItem(3), nullptr);
  EXPECT_EQ(array->GetItem(-1), nullptr);
  // IndexOfEqual compares values, so a fresh numeric 4 matches the item at index 2.
  EXPECT_EQ(array->IndexOfEqual(pool.NewNumeric(4)), 2);
  EXPECT_EQ(array->IndexOfEqual(pool.NewNumeric(5)), -1);
  EXPECT_FALSE(array->AllNumeric());
  EXPECT_TRUE(pool.NewIntegerArray({1, 2})->AllNumeric());
  // An empty array counts as all-numeric.
  EXPECT_TRUE(pool.NewArray()->AllNumeric());
}

TEST(Numbers, GetIntValueRoundsHalvesToEvenAndSaturates) {
  TPDFStructure pool;
  const struct {
    double value;
    std::int64_t expected;
  } cases[] = {{2.5, 2},
               {3.5, 4},
               {-2.5, -2},
               {2.4, 2},
               {-7.6, -8},
               {1e300, std::numeric_limits<std::int64_t>::max()},
               {-1e300, std::numeric_limits<std::int64_t>::min()},
               {9223372036854775807.0, std::numeric_limits<std::int64_t>::max()},
               {INFINITY, std::numeric_limits<std::int64_t>::max()},
               {NAN, 0}};
  // Halves round to even, so 2.5 gives 2 and 3.5 gives 4. Values beyond the 64-bit range saturate,
  // including 9223372036854775807.0, which as a double is 2^63. NaN gives 0.
  for (const auto& c : cases) EXPECT_EQ(pool.NewNumeric(c.value)->GetIntValue(), c.expected) << c.value;
}

TEST(Objects, ShiftObjNumbersReachesNestedReferences) {
  TPDFStructure pool;
  TPDFObject* array = pool.StrToObject("[1 0 R /X 5 << /P 3 0 R /Q [4 1 R] >>]");
  // Only the object numbers of references move by 10. The plain 5 and all generation numbers stay
  // as they were.
  array->ShiftObjNumbers(10);
  EXPECT_EQ(array->SaveToString(), "[ 11 0 R /X 5 <<\n/P 13 0 R\n/Q [ 14 1 R ]\n>>\n]");
  TPDFIndRef* ref = pool.NewIndRef(0x7FFFFFFF, 0);
  ref->ShiftObjNumbers(1);  // wraps like the 32-bit field, without undefined behaviour
  EXPECT_EQ(ref->RefObjNumber, std::numeric_limits<std::int32_t>::min());
}

TEST(Objects, HandBuiltCyclesAreWrittenWithABound) {
  TPDFStructure pool;
  TPDFArray* a = pool.NewArray();
  TPDFArray* b = pool.NewArrayOf({a});
  a->Add(b);
  const std::string text = a->SaveToString();
  // The writer puts null where the cycle would continue instead of recursing without end.
  EXPECT_NE(text.find("null"), std::string::npos);
  a->ShiftObjNumbers(1);  // terminates
}

TEST(Streams, SetRawDataKeepsLengthRight) {
  TPDFStructure pool;
  auto* dict = PDFCast<TPDFDictionary>(pool.StrToObject("<</Length 99 /Filter /FlateDecode>>"));
  TPDFObject* oldLength = dict->GetValue("Length", false);
  TPDFStream* stream = pool.NewStreamFromDict("12345", dict);
  EXPECT_EQ(dict->GetInteger("Length", 0), 99);  // untouched by NewStreamFromDict
  stream->SetRawData("abc");
  EXPECT_EQ(dict->GetValue("Length", false), oldLength);  // updated in place
  EXPECT_EQ(dict->GetInteger("Length", 0), 3);

  auto* indirect = PDFCast<TPDFDictionary>(pool.StrToObject("<</Length 8 0 R>>"));
  TPDFStream* second = pool.NewStreamFromDict("", indirect);
  second->SetRawData("four");
  // An indirect Length is replaced by a direct numeric ('n') holding the new size.
  EXPECT_EQ(indirect->GetValue("Length", false)->KindChar, 'n');
  EXPECT_EQ(indirect->GetInteger("Length", 0), 4);
}

TEST(Streams, SetDataCompressesAndDropsOldParameters) {
  TPDFStructure pool;
  auto* dict = PDFCast<TPDFDictionary>(
      pool.StrToObject("<</Filter /LZWDecode /DecodeParms <</Predictor 12 /Columns 4>> /Length 0>>"));
  TPDFStream* stream = pool.NewStreamFromDict("", dict);
  const std::string text(1000, 'x');
  // Compressing replaces LZWDecode with FlateDecode and removes the DecodeParms that went with the
  // old filter.
  stream->SetData(text, true);
  EXPECT_EQ(PDFCast<TPDFName>(dict->GetValue("Filter", false))->NameValue, "FlateDecode");
  EXPECT_EQ(dict->IndexOfKey("DecodeParms"), -1);
  EXPECT_LT(stream->RawData.size(), text.size());
  EXPECT_EQ(stream->Decode(), text);
  stream->SetData("plain", false);
  // Uncompressed data removes the Filter entry, and the bytes are stored as given.
  EXPECT_EQ(dict->IndexOfKey("Filter"), -1);
  EXPECT_EQ(stream->RawData, "plain");
  EXPECT_EQ(dict->GetInteger("Length", 0), 5);
}

TEST(Streams, SetDictionaryDeletesTheOldOneUnlessHeld) {
  TPDFStructure pool;
  TPDFStream* stream = pool.NewStream("a", false);
  TPDFDictionary* first = stream->GetDictionary();
  TPDFDictionary* second = pool.NewDictionary();
  stream->SetDictionary(second);
  EXPECT_EQ(stream->GetDictionary(), second);
  // The first dictionary is held by nothing else, so it is deleted from the pool.
  EXPECT_FALSE(InPool(pool, first));

  TPDFDictionary* third = pool.NewDictionary();
  TPDFArray* holder = pool.NewArrayOf({second});
  stream->SetDictionary(third);
  // holder keeps second, so it survives the swap.
  EXPECT_TRUE(InPool(pool, second));
  stream->SetDictionary(nullptr);
  // Passing nullptr is ignored, and the current dictionary stays.
  EXPECT_EQ(stream->GetDictionary(), third);
  (void)holder;
}

TEST(Strings, GetTextDecodesPdfTextStrings) {
  TPDFStructure pool;
  // Without the FE FF marker, each byte maps through a single-byte table, with 0x80 giving U+2022.
  // With the marker, the rest is read as UTF-16 big-endian.
  EXPECT_EQ(pool.NewString("\x80" "A", 0)->GetText(), u"\u2022A");
  EXPECT_EQ(pool.NewString(std::string("\xFE\xFF\x00\x41", 4), 1)->GetText(), u"A");
}

}  // namespace
