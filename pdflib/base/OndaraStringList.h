#pragma once
// A list of (string, object) pairs, sorted or not, comparing strings with or without case.
// The objects are not owned: the list never frees them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::pdf {

class ByteStream;

struct TOndaraStringItem {
  std::string String;
  void* Object = nullptr;
};

class TOndaraStringList {
 public:
  TOndaraStringList() = default;
  virtual ~TOndaraStringList() = default;

  // Adds s with no object; answers its index (see AddObject).
  int Add(std::string_view s) { return AddObject(s, nullptr); }
  // Unsorted: appends and answers the new index. Sorted: inserts at the place Find gives;
  // when an equal string exists and Duplicates is 0, nothing is added and its index is answered.
  int AddObject(std::string_view s, void* object);
  // AddObject for every item of other, in its order.
  void AddStrings(const TOndaraStringList& other);
  // Removes every item and releases the item block.
  void Clear();
  // Removes the item at index; ignored outside 0..Count-1.
  void Delete(int index);
  // Inserts s at index whatever Sorted says; ignored unless 0 <= index <= Count.
  void Insert(int index, std::string_view s) { InsertObject(index, s, nullptr); }
  void InsertObject(int index, std::string_view s, void* object);
  // The string at index; index must lie in 0..Count-1.
  const std::string& Get(int index) const { return items_[static_cast<std::size_t>(index)].String; }
  // Replaces the string at index; ignored outside 0..Count-1.
  void Put(int index, std::string_view s);
  // The object at index; nullptr outside 0..Count-1.
  void* GetObject(int index) const;
  // Replaces the object at index; ignored outside 0..Count-1.
  void PutObject(int index, void* object);
  int GetCount() const { return static_cast<int>(items_.size()); }
  // Number of item places allocated.
  int GetCapacity() const { return capacity_; }
  // Reallocates the item block to n places (never below Count).
  void SetCapacity(int n);

  // Index of s (first equal from 0 when unsorted, through Find when sorted); -1 when absent.
  int IndexOf(std::string_view s) const;
  // First index holding object; -1 when absent.
  int IndexOfObject(const void* object) const;
  // First index whose string holds '=' and whose part before it equals name; -1 when none.
  int IndexOfName(std::string_view name) const;
  // The part after "name=" of the item IndexOfName finds; empty when there is none.
  std::string GetValue(std::string_view name) const;
  // Binary search of a sorted list: true when found. index receives the place of the string or
  // where it would be inserted; with Duplicates 1 the lowest equal item.
  bool Find(std::string_view s, int& index) const;

  bool GetSorted() const { return sorted_; }
  // Switching on sorts at once; switching off only clears the flag.
  void SetSorted(bool sorted);
  // Sorts the items by their strings (strings and objects move together).
  void Sort();

  // Every string followed by CR LF, joined.
  std::string GetText() const;
  // Clears, then adds one item per line. Lines end at LF, CR or CR LF; a NUL byte ends the text;
  // the empty text gives one empty item.
  void SetText(std::string_view text);
  // Writes every string followed by CR LF.
  void SaveToStream(ByteStream& stream) const;

  bool CaseSensitive = false;
  // 0: a sorted list keeps one item per string; 1: it accepts equal strings.
  std::uint8_t Duplicates = 0;

 protected:
  int Compare(std::string_view a, std::string_view b) const;

 private:
  void Grow();
  void QuickSort(int lo, int hi);

  std::vector<TOndaraStringItem> items_;
  int capacity_ = 0;
  bool sorted_ = false;
};

// The same list comparing strings with case.
class TOndaraCaseSensitiveStringList : public TOndaraStringList {
 public:
  TOndaraCaseSensitiveStringList() { CaseSensitive = true; }
};

}  // namespace orvane::pdf
