#include "pdflib/access/SmartPDFFileCache.h"

#include <utility>

#include "pdflib/file/SmartPDFReader.h"

namespace orvane::pdf {

bool TSmartPDFFileCache::Holds(const TFileIdentity& file, std::string_view password) const {
  return holds_ && file_ == file && password_ == password;
}

std::shared_ptr<const TSmartPDFXRefTable> TSmartPDFFileCache::Table(const TFileIdentity& file,
                                                                    std::string_view password) const {
  return Holds(file, password) ? table_ : nullptr;
}

void TSmartPDFFileCache::KeepTable(const TFileIdentity& file, std::string_view password,
                                   std::shared_ptr<const TSmartPDFXRefTable> table) {
  if (!Holds(file, password)) {
    Clear();
    holds_ = true;
    file_ = file;
    password_ = password;
  }
  table_ = std::move(table);
}

void TSmartPDFFileCache::LendFonts(const TFileIdentity& file, std::string_view password, TPDFFontCollection& fonts) {
  if (!Holds(file, password) || fonts_.empty()) return;
  fonts.AddLoadedFonts(std::move(fonts_));
  fonts_.clear();
}

void TSmartPDFFileCache::KeepFonts(const TFileIdentity& file, std::string_view password, TPDFFontCollection& fonts) {
  if (!Holds(file, password)) return;
  for (auto& font : fonts.TakeReusableFonts()) fonts_.push_back(std::move(font));
  if (fonts_.size() > kMaxFonts) fonts_.erase(fonts_.begin(), fonts_.end() - kMaxFonts);
}

void TSmartPDFFileCache::Clear() {
  holds_ = false;
  file_ = TFileIdentity{};
  password_.clear();
  table_.reset();
  fonts_.clear();
}

}  // namespace orvane::pdf
