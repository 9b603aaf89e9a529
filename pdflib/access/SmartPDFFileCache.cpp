/*
 * Keeps one file's cross-reference table and fonts, keyed by file identity and password. KeepTable
 * sets that key, and every other call acts only while the key it is given matches. Fonts move out
 * to a link's collection on LendFonts and come back on KeepFonts.
 */
#include "pdflib/access/SmartPDFFileCache.h"

#include <utility>

#include "pdflib/file/SmartPDFReader.h"

namespace orvane::pdf {

// holds_ keeps a cache that was cleared or never filled from matching any file.
bool TSmartPDFFileCache::Holds(const TFileIdentity& file, std::string_view password) const {
  return holds_ && file_ == file && password_ == password;
}

std::shared_ptr<const TSmartPDFXRefTable> TSmartPDFFileCache::Table(const TFileIdentity& file,
                                                                    std::string_view password) const {
  return Holds(file, password) ? table_ : nullptr;
}

void TSmartPDFFileCache::KeepTable(const TFileIdentity& file, std::string_view password,
                                   std::shared_ptr<const TSmartPDFXRefTable> table) {
  // For another file or password, the old table and fonts are dropped before the new key is taken.
  if (!Holds(file, password)) {
    Clear();
    holds_ = true;
    file_ = file;
    password_ = password;
  }
  table_ = std::move(table);
}

void TSmartPDFFileCache::LendFonts(const TFileIdentity& file, std::string_view password, TPDFFontCollection& fonts) {
  if (!Holds(file, password) || fonts_.Fonts.empty()) return;
  fonts.AddLoadedFonts(fonts_.TakeReusableFonts());
}

void TSmartPDFFileCache::KeepFonts(const TFileIdentity& file, std::string_view password, TPDFFontCollection& fonts) {
  if (!Holds(file, password)) return;
  fonts_.AddLoadedFonts(fonts.TakeReusableFonts());
  // After the fonts come back, only the fonts used last are kept.
  fonts_.KeepRecentFonts();
}

void TSmartPDFFileCache::Clear() {
  holds_ = false;
  file_ = TFileIdentity{};
  password_.clear();
  table_.reset();
  fonts_.KeepRecentFonts(0);  // none
}

}  // namespace orvane::pdf
