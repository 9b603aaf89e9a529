// libOrvane1.so: converts a PDF file into a text file with poppler's text extractor,
// in content order, without page breaks, in the configured encoding (Latin-1 unless an
// xpdfrc says otherwise) and with CR LF line ends unless an xpdfrc says otherwise.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>

#include <GlobalParams.h>
#include <PDFDoc.h>
#include <TextOutputDev.h>
#include <goo/GooString.h>

#include "pdftotext/PdfToTextExport.h"
#include "pdftotext/Xpdfrc.h"

namespace orvane::pdftotext {
namespace {

// poppler keeps its parameters in one process-wide object. Each call installs a fresh
// one for its own duration and puts back whatever was there before, so that settings
// never leak from one call into the next; the mutex keeps two calls from swapping it
// under each other.
std::mutex callMutex;

class GlobalParamsScope {
 public:
  GlobalParamsScope() : previous_(std::move(globalParams)) {
    globalParams = std::make_unique<GlobalParams>();
  }
  ~GlobalParamsScope() { globalParams = std::move(previous_); }
  GlobalParamsScope(const GlobalParamsScope&) = delete;
  GlobalParamsScope& operator=(const GlobalParamsScope&) = delete;

 private:
  std::unique_ptr<GlobalParams> previous_;
};

// The text file being written. Unless Commit succeeds, the destructor removes what was
// written, so that a failed call never leaves a partial text behind (only a regular
// file is removed: a caller may name a device). The text usually goes to a temporary
// folder, so a symbolic link in its place is refused rather than written through.
class TextFile {
 public:
  explicit TextFile(const char* path) : path_(path), file_(OpenForWriting(path)) {
    struct stat st {};
    regular_ = file_ && fstat(fileno(file_), &st) == 0 && S_ISREG(st.st_mode);
  }
  ~TextFile() {
    if (!file_) return;
    std::fclose(file_);
    if (regular_) std::remove(path_);
  }
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  bool IsOpen() const { return file_ != nullptr; }

  static void Write(void* stream, const char* text, int length) {
    auto* self = static_cast<TextFile*>(stream);
    if (length <= 0 || self->failed_) return;
    if (std::fwrite(text, 1, static_cast<std::size_t>(length), self->file_) !=
        static_cast<std::size_t>(length)) {
      self->failed_ = true;
    }
  }

  // Closes the file; false (and the file removed) when anything failed to reach it.
  bool Commit() {
    const bool flushed = std::fflush(file_) == 0 && !std::ferror(file_) && !failed_;
    const bool closed = std::fclose(std::exchange(file_, nullptr)) == 0;
    if (flushed && closed) return true;
    if (regular_) std::remove(path_);
    return false;
  }

 private:
  static std::FILE* OpenForWriting(const char* path) {
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    std::FILE* file = fdopen(fd, "wb");
    if (!file) close(fd);
    return file;
  }

  const char* path_;
  std::FILE* file_;
  bool regular_ = false;
  bool failed_ = false;
};

EndOfLineKind PopplerEndOfLine(EndOfLine eol) {
  switch (eol) {
    case EndOfLine::Lf: return eolUnix;
    case EndOfLine::Cr: return eolMac;
    case EndOfLine::CrLf: break;
  }
  return eolDOS;
}

// What a call answers when something throws, by how far it got.
enum class Stage { Setup, Opening, Writing };

std::int32_t Convert(const char* pdfPath, const char* textPath, Stage& stage) {
  const TextSettings settings = LoadTextSettings();

  std::lock_guard lock(callMutex);
  GlobalParamsScope params;
  globalParams->setErrQuiet(true);
  globalParams->setTextEncoding(settings.encoding.c_str());
  if (!globalParams->getTextEncoding()) return kRefused;

  stage = Stage::Opening;
  PDFDoc doc(std::make_unique<GooString>(pdfPath));
  if (!doc.isOk()) return kNotOpened;

  stage = Stage::Writing;
  TextFile text(textPath);
  if (!text.IsOpen()) return kNotCreated;
  {
    TextOutputDev output(&TextFile::Write, &text, /*physLayout=*/false, /*fixedPitch=*/0,
                         /*rawOrder=*/true);
    if (!output.isOk()) return kNotCreated;
    output.setTextEOL(PopplerEndOfLine(settings.endOfLine));
    output.setTextPageBreaks(false);
    // Every call converts the whole document: the page range is this call's own.
    const int lastPage = doc.getNumPages();
    if (lastPage >= 1) {
      doc.displayPages(&output, 1, lastPage, 72, 72, 0, /*useMediaBox=*/false, /*crop=*/true,
                       /*printing=*/false);
    }
  }
  return text.Commit() ? kConverted : kNotCreated;
}

}  // namespace
}  // namespace orvane::pdftotext

extern "C" __attribute__((visibility("default"))) std::int32_t f0(std::int32_t check1,
                                                                   const char* pdfPath,
                                                                   std::int32_t check2,
                                                                   const char* textPath) {
  using namespace orvane::pdftotext;
  // The paths are taken as they are, never read as options, so a name that begins
  // with '-' is still a file name.
  if (!pdfPath || !textPath) return kRefused;
  if (!(check1 < check2) || check1 != kCallerCheck1 || check2 != kCallerCheck2) return kRefused;
  Stage stage = Stage::Setup;
  try {
    return Convert(pdfPath, textPath, stage);
  } catch (...) {
    switch (stage) {
      case Stage::Opening: return kNotOpened;
      case Stage::Writing: return kNotCreated;
      case Stage::Setup: break;
    }
    return kRefused;
  }
}
