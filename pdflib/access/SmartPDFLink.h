#pragma once
// One PDF file opened for direct access: the file stream, its reader, the password check and
// the document that finds and gives pages. Opened anew for every render or text request and
// closed again after it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "pdflib/base/OndaraWideFileStream.h"

namespace orvane::pdf {

class ByteStream;
class TSmartPDFDocument;
class TSmartPDFFileCache;
class TSmartPDFInfo;
class TSmartPDFReader;

class TSmartPDFLink {
 public:
  // Opening problems, the words OpenProblem answers.
  static constexpr std::string_view kFileNotFound = "FileNotFound";
  static constexpr std::string_view kCouldNotOpen = "CouldNotOpen";
  static constexpr std::string_view kBadStructure = "BadStructure";
  static constexpr std::string_view kBadPassword = "BadPassword";

  // Opens fileName (UTF-8). With readOnly the file is opened for reading only; otherwise for
  // reading and writing and, when that is refused, for reading with IsReadOnly set. password
  // (bytes) must pass as user or owner password of an encrypted file. Never throws: a failure
  // leaves the link not okay, with the word in OpenProblem. A file whose encryption this
  // reader cannot use is not okay with no word. With cache (not owned; it must outlive the
  // link) the link starts from what the cache keeps of this very file and password, and
  // leaves there what it read and loaded, when it closes.
  TSmartPDFLink(const std::string& fileName, bool readOnly, std::string_view password,
                TSmartPDFFileCache* cache = nullptr);
  // The same over stream (not owned; it must outlive the link).
  static std::unique_ptr<TSmartPDFLink> CreateFromStream(ByteStream& stream, std::string_view password);
  // Frees the document, the info, the reader and the file stream, in that order.
  ~TSmartPDFLink();
  TSmartPDFLink(const TSmartPDFLink&) = delete;
  TSmartPDFLink& operator=(const TSmartPDFLink&) = delete;

  bool IsOkay() const { return okay_; }
  bool IsReadOnly() const { return readOnly_; }
  // Empty, or one of the words above.
  const std::string& OpenProblem() const { return openProblem_; }
  // nullptr unless the link is okay.
  TSmartPDFDocument* Document() const { return document_.get(); }
  TSmartPDFReader* Reader() const { return reader_.get(); }
  TSmartPDFInfo* Info() const { return info_.get(); }

 private:
  TSmartPDFLink() = default;
  void OpenOver(ByteStream& stream, std::string_view password);
  // Whether this link reads and fills cache_.
  bool Caching() const { return cache_ && file_; }
  // Frees document, info and reader; the link is not okay afterwards.
  void Close();

  // Declared in the reverse of the order they are freed in.
  std::unique_ptr<ByteStream> ownedStream_;
  std::unique_ptr<TSmartPDFReader> reader_;
  std::unique_ptr<TSmartPDFInfo> info_;
  std::unique_ptr<TSmartPDFDocument> document_;
  bool okay_ = false;
  bool readOnly_ = false;
  std::string openProblem_;
  TSmartPDFFileCache* cache_ = nullptr;
  std::optional<TFileIdentity> file_;  // of the file the link opened
  std::string password_;
};

}  // namespace orvane::pdf
