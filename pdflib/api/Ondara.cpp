/*
 * Implements the library's entry object. Documents it makes or loads live in documents_, and
 * current_ points at one of them. currentFont_ is kept to a font of current_ and is handed again
 * to the painter each time a page becomes current, so changing pages keeps the font and size in
 * use. Whole files pass from LoadDocumentFile to LoadDocumentStream, which adds and selects a
 * document only when loading succeeds. Direct-access links live in links_ until CloseDirectFile,
 * and every call that takes a handle first matches its address against links_ before reading
 * anything through it.
 */
#include "pdflib/api/Ondara.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "pdflib/access/SmartPDFDocument.h"
#include "pdflib/access/SmartPDFLink.h"
#include "pdflib/base/ByteStream.h"
#include "pdflib/base/DateTimeRoutines.h"
#include "pdflib/base/OndaraWideFileStream.h"
#include "pdflib/document/PDFDocument.h"
#include "pdflib/document/PDFPageTree.h"
#include "pdflib/encoding/UnicodeConversion.h"
#include "pdflib/objects/PDFObject.h"
#include "pdflib/text/TextFunnel.h"

namespace orvane::pdf {

namespace {

// Written into the default document's /Producer and /Creator entries.
constexpr std::u16string_view kLibraryName = u"Orvane PDF library 4.0";
// The longest temporary folder name taken from the system.
constexpr std::size_t kTempFolderLimit = 1024;
// The standard font (by index, 0 Courier) a document gets when text needs a font and none
// was chosen: Helvetica.
constexpr int kDefaultStandardFont = 4;
// The text size a font starts at when it is selected.
constexpr double kSelectedFontSize = 12;

// Returns the system temporary folder, or "/tmp" when it cannot be found, always ending in '/'.
// For example, "/var/tmp" becomes "/var/tmp/". Because the slash is added after the cut to
// kTempFolderLimit, the result can be one character longer than the limit.
std::string SystemTempFolder() {
  std::error_code error;
  // The error_code overload reports failure through error and does not throw.
  std::string folder = std::filesystem::temp_directory_path(error).string();
  if (error || folder.empty()) folder = "/tmp";
  if (folder.size() > kTempFolderLimit) folder.resize(kTempFolderLimit);
  if (folder.back() != '/') folder += '/';
  return folder;
}

// Turns a link's failure reason into a public error code. An unknown reason gives 0, which
// OpenDirectFile reads as "leave ErrorCode as it was".
std::int32_t ErrorCodeOf(std::string_view reason) {
  if (reason == TSmartPDFLink::kCouldNotOpen) return TOndara::kCouldNotOpen;
  if (reason == TSmartPDFLink::kBadPassword) return TOndara::kBadPassword;
  if (reason == TSmartPDFLink::kBadStructure) return TOndara::kBadStructure;
  if (reason == TSmartPDFLink::kFileNotFound) return TOndara::kFileNotFound;
  return 0;
}

}  // namespace

TOndara::TOndara() : TempFolder(SystemTempFolder()), loadPassword_(TPDFDocument::kNoPassword) {
  GDIPlusSettings.LibraryPath = u"gdiplus.dll";
  GDIPlusSettings.HighQuality = 1;
  GDIPlusSettings.Enabled = 1;
  GDIPlusSettings.Reserved = 1;
  GDIPlusSettings.KeepQualityForImages = 0;

  // The default document gets one set of timestamps. PDFDateNow yields only ASCII characters
  // (digits, "D:", 'Z', '+', '-', quote), so widening each byte to one UTF-16 unit keeps the text
  // unchanged.
  auto document = std::make_unique<TPDFDocument>();
  document->NewDocument();
  const std::string nowBytes = PDFDateNow();
  const std::u16string now(nowBytes.begin(), nowBytes.end());
  document->SetInfoText("Producer", kLibraryName);
  document->SetInfoText("Creator", kLibraryName);
  document->SetInfoText("CreationDate", now);
  document->SetInfoText("ModDate", now);
  TPDFDocument* added = document.get();
  documents_.push_back(std::move(document));
  // The document must be selected before the page, because SetCurrentPage does nothing without
  // current_.
  SetCurrentDocument(added);
  SetCurrentPage(1);
}

TOndara::~TOndara() = default;

// Accepts only documents owned here, compared by address. A null or foreign pointer matches none
// of them and answers 0 with the selection unchanged.
int TOndara::SetCurrentDocument(TPDFDocument* document) {
  const bool ours = std::any_of(documents_.begin(), documents_.end(),
                                [document](const auto& owned) { return owned.get() == document; });
  if (!ours) return 0;
  current_ = document;
  // The font is reset so that currentFont_ never points into a document other than current_.
  currentFont_ = document->GetFontCount() > 0 ? document->GetFont(0) : nullptr;
  return 1;
}

// Acts only when the document's encryption status is 1. A page number the tree cannot resolve
// loads nothing.
void TOndara::LoadPageObjectTree(int n) {
  if (current_->GetEncryptionStatus() != 1) return;
  if (const TPDFIndRef* ref = current_->GetPageTree().PageRefOfNumber(n)) current_->LoadObjectTree(ref->RefObjNumber);
}

int TOndara::SetCurrentPage(int n) {
  if (!current_) return 0;
  TPDFPageTree& tree = current_->GetPageTree();
  // Making a page current resets its painter, so the size is taken from the page being left.
  const double size = tree.GetPainter().FontSize;
  LoadPageObjectTree(n);
  tree.SetCurrentPage(n);
  if (currentFont_) {
    // SetCurrentFont puts the font into the new page's resources at size 12, and the saved size
    // then replaces that. For example, size 18 on page 1 gives size 18 on page 2. If the old
    // page's painter had no size (0), the new page stays at 12.
    SetCurrentFont(currentFont_);
    if (size > 0) SetFontSize(size);
  }
  // An out-of-range n leaves another page current and so answers 0.
  return tree.GetCurrentPageNumber() == n ? 1 : 0;
}

int TOndara::SetCurrentFont(TPDFFont* font) {
  if (!current_ || !font || !current_->HasFont(font)) return 0;
  TPDFPageTree& tree = current_->GetPageTree();
  // The resource is added before the painter takes the font, so text drawn with it can name the
  // font in the page's /Font dictionary.
  tree.AddFontResource(*font);
  tree.GetPainter().SetFont(font, kSelectedFontSize);
  currentFont_ = font;
  return 1;
}

TPDFFont* TOndara::SelectStandardFont(int index) {
  if (!current_) return nullptr;
  // AddStandardFont gives nullptr for a bad index. In that case the selection is not touched.
  TPDFFont* font = current_->AddStandardFont(index);
  if (font) SetCurrentFont(font);
  return font;
}

void TOndara::EnsureFont() {
  if (current_ && (!currentFont_ || current_->GetFontCount() == 0)) SelectStandardFont(kDefaultStandardFont);
}

int TOndara::SetFontSize(double size) {
  // Calling this on a document with no fonts first adds and selects Helvetica. That is why
  // currentFont_ is tested only afterwards.
  EnsureFont();
  if (!currentFont_) return 0;
  current_->GetPageTree().GetPainter().SetFont(currentFont_, size);
  return 1;
}

double TOndara::GetFontSize() const { return current_ ? current_->GetPageTree().GetPainter().FontSize : 0; }

// The factor converts points to the chosen unit. For example, a 612-point width is 612 × 25.4 / 72
// = 215.9 mm, or 612 / 72 = 8.5 in. Any other value keeps 1.0. The answer is 1 even when there is
// no document to store the factor in.
int TOndara::SetUnitSystem(std::int32_t units) {
  double factor = 1.0;
  if (units == 1) factor = 25.4 / 72.0;
  if (units == 2) factor = 1.0 / 72.0;
  if (current_) current_->UnitsFactor = factor;
  return 1;
}

int TOndara::SetOriginCorner(std::int32_t corner) {
  if (current_) current_->OriginCorner = corner >= 0 && corner <= 3 ? corner : 0;
  return 1;
}

// The name to open a file by. A UTF-16BE name (it begins with FE FF) is written in UTF-8, as
// the system's names are; any other name is the system's own bytes and stays as it is, be
// they UTF-8 or not (an old archive's Latin-1 name): decoding them would name another file.
static std::string NativeFileName(std::string_view fileName) {
  if (fileName.size() >= 2 && static_cast<unsigned char>(fileName[0]) == 0xFE &&
      static_cast<unsigned char>(fileName[1]) == 0xFF)
    return WideToUtf8(DecodeUtf8OrUtf16BE(fileName));
  return std::string(fileName);
}

int TOndara::SetJpegQualityLevel(std::int32_t quality) {
  // For example, 0 becomes 1 and 150 becomes 100.
  jpegQuality_ = std::clamp<std::int32_t>(quality, 1, 100);
  return 1;
}

int TOndara::SetLoadPassword(std::string_view password) {
  loadPassword_ = password;
  return 1;
}

int TOndara::LoadDocumentFile(std::string_view fileName) {
  // ErrorCode is reset so that a failure here never reports a code left over from an earlier call.
  ErrorCode = 0;
  try {
    const std::string name = NativeFileName(fileName);
    std::error_code error;
    // A missing file or a folder answers 0 here, without throwing.
    if (!std::filesystem::is_regular_file(name, error)) return 0;
    // The stream throws when the file cannot be opened, and the catch below turns that into 0.
    TOndaraWideFileStream file(name, 0);
    const int answer = LoadDocumentStream(file);
    // The stored name is the caller's argument decoded to wide text, not the native bytes used for
    // opening.
    if (answer == 1) current_->FileName = DecodeUtf8OrUtf16BE(fileName);
    return answer;
  } catch (...) {
    return 0;
  }
}

int TOndara::LoadDocumentStream(ByteStream& stream) {
  ErrorCode = 0;
  // The new document joins documents_ only on success. On failure the unique_ptr frees it when the
  // function returns.
  auto document = std::make_unique<TPDFDocument>();
  document->LoadPassword = loadPassword_;
  if (!document->LoadFromFileStream(stream)) {
    if (document->IsEncryptionUnsupported()) ErrorCode = kUnsupportedEncryption;
    // 2 tells the caller to set a password with SetLoadPassword and load again.
    return document->IsPasswordNeeded() ? 2 : 0;
  }
  TPDFDocument* added = document.get();
  documents_.push_back(std::move(document));
  SetCurrentDocument(added);
  return 1;
}

int TOndara::CountPages() { return current_ ? current_->GetPageTree().GetPageCount() : 0; }

int TOndara::SelectedPageNumber() { return current_ ? current_->GetPageTree().GetCurrentPageNumber() : 0; }

double TOndara::PageWidthInUnits() {
  // The page size is multiplied by the unit factor, so a 612-point page reads 8.5 when inches are
  // chosen.
  return current_ ? current_->GetPageTree().MediaBoxWidth() * current_->UnitsFactor : 0;
}

double TOndara::PageHeightInUnits() {
  return current_ ? current_->GetPageTree().MediaBoxHeight() * current_->UnitsFactor : 0;
}

int TOndara::PageRotationValue() { return current_ ? current_->GetPageRotation() : 0; }

double TOndara::PageBoxValue(int box, int dimension) {
  static constexpr std::string_view kBoxNames[] = {"MediaBox", "CropBox", "BleedBox", "TrimBox", "ArtBox"};
  // The range check comes before the array index. Box 2, for example, reads kBoxNames[1],
  // "CropBox".
  if (!current_ || box < 1 || box > 5 || dimension < 0 || dimension > 5) return 0;
  return current_->GetPageTree().BoxDimension(kBoxNames[box - 1], dimension, current_->UnitsFactor,
                                               current_->OriginCorner);
}

void TOndara::ExtractPageText(int option, std::string& text) {
  ErrorCode = 0;
  text.clear();
  if (!current_ || option < 0 || option > 6) return;
  WideString wide;
  // Options 3 to 6 need positions, so a funnel is given the document's units, corner and page
  // size. Option 4 turns on word mode, 5 turns on glyph offsets, and 6 turns on both. Option 3
  // uses neither.
  if (option >= 3) {
    TPDFTextFunnel funnel;
    funnel.OriginCorner = current_->OriginCorner;
    funnel.UnitsFactor = current_->UnitsFactor;
    funnel.PageWidth = PageWidthInUnits();
    funnel.PageHeight = PageHeightInUnits();
    funnel.WordGapFactor = WordGapFactor;
    funnel.WordMode = option == 4 || option == 6;
    funnel.GlyphOffsetsOn = option == 5 || option == 6;
    current_->GetPageTree().ExtractText(option, &funnel, wide);
  } else {
    current_->GetPageTree().ExtractText(option, nullptr, wide);
  }
  text = WideToUtf8(wide);
}

int TOndara::RenderPageTo(std::int32_t dpi, int pageNumber, std::int32_t option, ByteStream& stream) {
  LastRenderError.clear();
  if (!current_) return 0;
  TPDFPageTree& tree = current_->GetPageTree();
  // Drawing another page must leave the selection as it was, also when it throws.
  struct Reselect {
    TOndara& api;
    int page;
    // Restoring through SetCurrentPage also hands the selected font and size back to the painter.
    ~Reselect() { api.SetCurrentPage(page); }
  } reselect{*this, tree.GetCurrentPageNumber()};
  // For example, 0 becomes 1, and 99 on a 10-page document becomes 10. A document with no pages
  // still yields 1.
  pageNumber = std::clamp(pageNumber, 1, std::max(1, tree.GetPageCount()));
  // A page drawn without being selected gets its objects loaded, and so decrypted, first, the
  // same as selecting it does: a document read with the empty password must never draw
  // ciphertext.
  LoadPageObjectTree(pageNumber);
  tree.RenderToStream(pageNumber, option, LastRenderError, stream, GDIPlusSettings, jpegQuality_,
                      dpi * ResolutionFactor);
  return 1;
}

TSmartPDFLink* TOndara::OpenDirectFile(std::string_view fileName, std::string_view password) {
  const std::string name = NativeFileName(fileName);
  // The link shares directFiles_, so it can reuse what an earlier link of the same file left
  // there.
  auto link = std::make_unique<TSmartPDFLink>(name, true, password, &directFiles_);
  if (!link->IsOkay() || !link->Document()) {
    // A failed link is freed when this returns. ErrorCode changes only when the reason maps to a
    // nonzero code.
    if (const std::int32_t code = ErrorCodeOf(link->OpenProblem())) ErrorCode = code;
    return nullptr;
  }
  links_.push_back(std::move(link));
  // The returned address is the handle that callers later pass back.
  return links_.back().get();
}

// This is a linear search by address, so a stale or random handle is never dereferenced.
TSmartPDFLink* TOndara::CheckDirectHandle(const void* handle) const {
  if (!handle) return nullptr;
  for (const auto& link : links_)
    if (link.get() == handle) return link.get();
  return nullptr;
}

TPDFIndRef* TOndara::CheckDirectPage(TSmartPDFLink* link, TPDFObject* page) const {
  if (!link || !page || !link->Document()) return nullptr;
  // The object must be one of this document's page references before the cast is trusted.
  if (!link->Document()->IsPageRef(page)) return nullptr;
  return PDFCast<TPDFIndRef>(page);
}

TPDFIndRef* TOndara::FindDirectPage(const void* handle, std::int32_t pageNumber) {
  TSmartPDFLink* link = CheckDirectHandle(handle);
  if (!link || pageNumber < 1) return nullptr;
  // Document() is not checked here, because OpenDirectFile keeps only links whose Document() is
  // set.
  return link->Document()->FindPage(pageNumber);
}

int TOndara::RenderDirectPage(const void* handle, TPDFObject* page, std::int32_t option, std::int32_t dpi,
                              ByteStream& stream) {
  LastRenderError.clear();
  TSmartPDFLink* link = CheckDirectHandle(handle);
  TPDFIndRef* pageRef = CheckDirectPage(link, page);
  if (!pageRef) return 0;
  link->Document()->RenderPage(pageRef, option, dpi * ResolutionFactor, jpegQuality_, GDIPlusSettings, stream,
                               LastRenderError);
  return 1;
}

void TOndara::GetDirectPageText(const void* handle, TPDFObject* page, std::int32_t option, std::string& text) {
  text.clear();
  TSmartPDFLink* link = CheckDirectHandle(handle);
  TPDFIndRef* pageRef = CheckDirectPage(link, page);
  if (!pageRef) return;
  // Without a selected document, the text uses corner 0 and a factor of 1, which is points.
  const std::int32_t corner = current_ ? current_->OriginCorner : 0;
  const double units = current_ ? current_->UnitsFactor : 1.0;
  WideString wide;
  link->Document()->GetPageText(pageRef, option, WordGapFactor, corner, units, wide);
  text = WideToUtf8(wide);
}

int TOndara::CloseDirectFile(const void* handle) {
  const auto found = std::find_if(links_.begin(), links_.end(),
                                  [handle](const auto& link) { return link.get() == handle; });
  if (found == links_.end()) return 0;
  // Erasing frees the link. Its destructor leaves fonts in directFiles_, which is declared before
  // links_ and so is still alive at that point.
  links_.erase(found);
  return 1;
}

}  // namespace orvane::pdf
