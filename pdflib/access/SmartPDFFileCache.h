#pragma once
// What the direct-access reader keeps of a file from one open to the next: its cross-reference
// table and the fonts loaded from it so far. Both follow from the file's bytes and the password
// alone, so a link of the same unchanged file starts from them instead of reading and parsing
// them again, while the file is still opened, read and closed by every link. The file counts as
// unchanged while its identity (device, inode, size, modification and status-change times) and
// the password given are the same; one file's worth is kept, and another file or password
// replaces it. Not thread-safe: its owner runs one link at a time.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdflib/base/OndaraWideFileStream.h"
#include "pdflib/fonts/FontCollection.h"

namespace orvane::pdf {

struct TSmartPDFXRefTable;

class TSmartPDFFileCache {
 public:
  // The table kept for this file and password, or nullptr.
  std::shared_ptr<const TSmartPDFXRefTable> Table(const TFileIdentity& file, std::string_view password) const;
  // Keeps table for this file and password; whatever was kept for another is dropped.
  void KeepTable(const TFileIdentity& file, std::string_view password, std::shared_ptr<const TSmartPDFXRefTable> table);
  // Moves the fonts kept for this file and password into fonts; nothing for another file.
  void LendFonts(const TFileIdentity& file, std::string_view password, TPDFFontCollection& fonts);
  // Takes the fonts that can serve later links (TPDFFontCollection::TakeReusableFonts) out of
  // fonts, when what is kept belongs to this file and password; otherwise they stay there.
  // Of more than TPDFFontCollection::kMaxKeptFonts the fonts used last are kept.
  void KeepFonts(const TFileIdentity& file, std::string_view password, TPDFFontCollection& fonts);
  // Drops everything.
  void Clear();
  // True when something is kept for this file and password.
  bool Holds(const TFileIdentity& file, std::string_view password) const;

 private:
  bool holds_ = false;
  TFileIdentity file_;
  std::string password_;
  std::shared_ptr<const TSmartPDFXRefTable> table_;
  TPDFFontCollection fonts_;  // no events: its fonts are only held here
};

}  // namespace orvane::pdf
