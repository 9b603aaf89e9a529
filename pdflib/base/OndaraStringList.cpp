/*
 * Keeps strings paired with untyped object pointers in one vector, with an optional sorted mode
 * and a capacity_ counter kept apart from the vector's own. While sorted_ is set, AddObject and
 * IndexOf use the binary search Find, which relies on the items staying in Compare order.
 * SetSorted sorts before turning that mode on. Compare takes its case rule from CaseSensitive.
 */
#include "pdflib/base/OndaraStringList.h"

#include "pdflib/base/ByteStream.h"
#include "pdflib/base/TextRoutines.h"

namespace orvane::pdf {

int TOndaraStringList::Compare(std::string_view a, std::string_view b) const {
  return CaseSensitive ? ODRCompareStr(a, b) : ODRCompareText(a, b);
}

void TOndaraStringList::Grow() {
  // Capacity 100 grows to 125, capacity 10 to 26, and capacity 0 to 4.
  int delta = capacity_ > 64 ? capacity_ / 4 : (capacity_ > 8 ? 16 : 4);
  SetCapacity(capacity_ + delta);
}

void TOndaraStringList::SetCapacity(int n) {
  // Never below the item count; a smaller n only asks the vector to release spare storage.
  if (n < GetCount()) n = GetCount();
  capacity_ = n;
  if (static_cast<std::size_t>(n) < items_.capacity())
    items_.shrink_to_fit();
  else
    items_.reserve(static_cast<std::size_t>(n));
}

int TOndaraStringList::AddObject(std::string_view s, void* object) {
  int index = GetCount();
  if (sorted_) {
    // With Duplicates 0 an existing match is answered instead of inserted; otherwise Find's index
    // is the first position not below s, so order is kept.
    if (Find(s, index) && Duplicates == 0) return index;
  }
  InsertObject(index, s, object);
  return index;
}

void TOndaraStringList::AddStrings(const TOndaraStringList& other) {
  // Each item goes through AddObject, so a sorted target places every string in order and may skip
  // matches.
  for (const auto& item : other.items_) AddObject(item.String, item.Object);
}

void TOndaraStringList::Clear() {
  if (items_.empty()) return;
  // Swapping with an empty vector frees the storage; capacity_ restarts so Grow begins at 4 again.
  std::vector<TOndaraStringItem>().swap(items_);
  capacity_ = 0;
}

void TOndaraStringList::Delete(int index) {
  if (index < 0 || index >= GetCount()) return;
  items_.erase(items_.begin() + index);
}

void TOndaraStringList::InsertObject(int index, std::string_view s, void* object) {
  if (index < 0 || index > GetCount()) return;
  // capacity_ counts only what Grow and SetCapacity set, so it is checked here rather than the
  // vector's capacity.
  if (GetCount() == capacity_) Grow();
  items_.insert(items_.begin() + index, TOndaraStringItem{std::string(s), object});
}

void TOndaraStringList::Put(int index, std::string_view s) {
  if (index < 0 || index >= GetCount()) return;
  items_[static_cast<std::size_t>(index)].String = std::string(s);
}

void* TOndaraStringList::GetObject(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return items_[static_cast<std::size_t>(index)].Object;
}

void TOndaraStringList::PutObject(int index, void* object) {
  if (index < 0 || index >= GetCount()) return;
  items_[static_cast<std::size_t>(index)].Object = object;
}

int TOndaraStringList::IndexOf(std::string_view s) const {
  if (sorted_) {
    int index;
    return Find(s, index) ? index : -1;
  }
  for (int i = 0; i < GetCount(); ++i)
    if (Compare(items_[static_cast<std::size_t>(i)].String, s) == 0) return i;
  return -1;
}

int TOndaraStringList::IndexOfObject(const void* object) const {
  for (int i = 0; i < GetCount(); ++i)
    if (items_[static_cast<std::size_t>(i)].Object == object) return i;
  return -1;
}

int TOndaraStringList::IndexOfName(std::string_view name) const {
  for (int i = 0; i < GetCount(); ++i) {
    const std::string& s = items_[static_cast<std::size_t>(i)].String;
    std::size_t eq = s.find('=');
    // Lines without '=' never match; the name is the text before the first '='.
    if (eq != std::string::npos && Compare(std::string_view(s).substr(0, eq), name) == 0) return i;
  }
  return -1;
}

std::string TOndaraStringList::GetValue(std::string_view name) const {
  int i = IndexOfName(name);
  if (i < 0) return {};
  const std::string& s = items_[static_cast<std::size_t>(i)].String;
  // Empty both for a missing name and for an empty value.
  return s.substr(s.find('=') + 1);
}

bool TOndaraStringList::Find(std::string_view s, int& index) const {
  int lo = 0, hi = GetCount() - 1;
  bool found = false;
  while (lo <= hi) {
    int mid = lo + (hi - lo) / 2;
    int c = Compare(items_[static_cast<std::size_t>(mid)].String, s);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        // With Duplicates 0 the first match ends the search at mid; otherwise the search keeps
        // going left to the first equal item.
        if (Duplicates == 0) lo = mid;
      }
    }
  }
  index = lo;
  return found;
}

void TOndaraStringList::SetSorted(bool sorted) {
  if (sorted && !sorted_) Sort();
  sorted_ = sorted;
}

void TOndaraStringList::Sort() {
  if (GetCount() > 1) QuickSort(0, GetCount() - 1);
}

void TOndaraStringList::QuickSort(int lo, int hi) {
  // Recurse into the smaller part only, so the depth stays logarithmic.
  while (lo < hi) {
    // The pivot is copied because the swaps below move the item it was taken from.
    std::string pivot = items_[static_cast<std::size_t>(lo + (hi - lo) / 2)].String;
    int i = lo, j = hi;
    while (i <= j) {
      while (Compare(items_[static_cast<std::size_t>(i)].String, pivot) < 0) ++i;
      while (Compare(items_[static_cast<std::size_t>(j)].String, pivot) > 0) --j;
      if (i <= j) {
        std::swap(items_[static_cast<std::size_t>(i)], items_[static_cast<std::size_t>(j)]);
        ++i;
        --j;
      }
    }
    // After partitioning, items lo..j are not above the pivot and i..hi not below it.
    if (j - lo < hi - i) {
      QuickSort(lo, j);
      lo = i;
    } else {
      QuickSort(i, hi);
      hi = j;
    }
  }
}

std::string TOndaraStringList::GetText() const {
  std::string text;
  for (const auto& item : items_) {
    text += item.String;
    // The last line also ends with CR LF, so SetText of this text gives back the same lines:
    // "a\r\nb\r\n" yields "a" and "b".
    text += "\r\n";
  }
  return text;
}

void TOndaraStringList::SetText(std::string_view text) {
  Clear();
  std::size_t nul = text.find('\0');
  // Anything after the first NUL is ignored.
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      // The last line counts unless a line break ended the text just before.
      if (start < text.size() || start == 0) Add(text.substr(start));
      break;
    }
    Add(text.substr(start, end - start));
    start = end + 1;
    // CR LF is one break, while a lone CR or LF each end a line, so "a\n\rb" gives "a", "", "b".
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
}

void TOndaraStringList::SaveToStream(ByteStream& stream) const {
  std::string text = GetText();
  // Only the joined text is written, with no count or terminator.
  stream.Write(text.data(), text.size());
}

}  // namespace orvane::pdf
