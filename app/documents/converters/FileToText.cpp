#include "app/documents/converters/FileToText.h"

#include <array>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "app/documents/converters/Converters.h"
#include "app/documents/converters/Utf8Text.h"
#include "common/FileRoutines.h"
#include "common/MessageTable.h"
#include "platform/files/Files.h"
#include "platform/pump/Pump.h"
#include "platform/text/Cp1252.h"
#include "platform/text/Strings.h"

namespace orvane {
namespace {

constexpr std::size_t kCopyBlockSize = 1024 * 1024;

enum class Route { None, Document, Presentation, Html, Pdf, Opf, Copy };

Route RouteOf(const std::string& extension) {
  static const std::array<std::pair<std::string_view, Route>, 29> kTable = {{
      {"doc", Route::Document},   {"rtf", Route::Document},   {"dot", Route::Document},
      {"wri", Route::Document},   {"scd", Route::Document},   {"xlw", Route::Document},
      {"wk1", Route::Document},   {"wk3", Route::Document},   {"wk4", Route::Document},
      {"olk", Route::Document},   {"pab", Route::Document},   {"xls", Route::Document},
      {"ppt", Route::Presentation}, {"pps", Route::Presentation}, {"pot", Route::Presentation},
      {"sh3", Route::Presentation}, {"pre", Route::Presentation}, {"ch3", Route::Presentation},
      {"ppa", Route::Presentation}, {"htm", Route::Html},     {"html", Route::Html},
      {"shtml", Route::Html},     {"asp", Route::Html},       {"php", Route::Html},
      {"php3", Route::Html},      {"dhtml", Route::Html},     {"pdf", Route::Pdf},
      {"opf", Route::Opf},        {"txt", Route::Copy},
  }};
  for (const auto& [name, route] : kTable)
    if (name == extension) return route;
  return Route::None;
}

// Hands source to take block by block, pumping events between blocks so the converting
// dialog stays alive on a large file; stops early when the conversion is cancelled.
// False when the source cannot be read or take answers false.
template <class Take>
bool ReadBlocks(const std::string& source, Take take) {
  platform::File in;
  if (!in.Open(source, platform::File::Mode::Read)) return false;
  std::vector<char> block(kCopyBlockSize);
  for (;;) {
    const std::int64_t got = in.Read(block.data(), block.size());
    if (got < 0) return false;
    if (got == 0) return true;
    if (!take(std::string_view(block.data(), static_cast<std::size_t>(got)))) return false;
    platform::Pump();
    if (ConversionCancelled) return true;
  }
}

// Copies a text file over destination: a UTF-8 text is converted to the program's code
// page on the way, anything else is copied byte for byte. A cancelled copy leaves a
// partial destination, or none, for the caller to delete. False when it failed;
// writeError then holds the system's error number when writing failed.
bool CopyTextFile(const std::string& source, const std::string& destination, int& writeError) {
  writeError = 0;
  Utf8Detector detector;
  if (!ReadBlocks(source, [&](std::string_view bytes) {
        detector.Add(bytes);
        return true;
      }))
    return false;
  if (ConversionCancelled) return true;
  const bool convert = detector.IsUtf8Text();

  platform::File out;
  const auto failed = [&] {
    writeError = out.Error();
    return false;
  };
  if (!out.Open(destination, platform::File::Mode::Create)) return failed();
  const auto write = [&out](std::string_view bytes) {
    return bytes.empty() || out.Write(bytes.data(), bytes.size()) == static_cast<std::int64_t>(bytes.size());
  };
  Utf8ToCp1252Converter converter;
  if (!ReadBlocks(source, [&](std::string_view bytes) { return convert ? write(converter.Add(bytes)) : write(bytes); }))
    return out.Error() != 0 ? failed() : false;
  if (convert && !write(converter.Finish())) return failed();
  return out.Close() || failed();
}

// The characters the fallback keeps (code page 1252).
constexpr std::array<bool, 256> MakeReadableTable() {
  std::array<bool, 256> table {};
  for (int c = 'a'; c <= 'z'; ++c) table[c] = true;
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = true;
  for (int c = '0'; c <= '9'; ++c) table[c] = true;
  const unsigned char signs[] = {' ', '\\', '!', '"', 0xA3 /* £ */, '$', '%', '&', '/', '(', ')', '=', '?', '^',
                                 ',', '.', ';', ':', '-', '_', 0xF2 /* ò */, 0xE0 /* à */, 0xF9 /* ù */,
                                 0xE8 /* è */, 0xEC /* ì */, '+', '\'', '*', '[', ']', '{', '}', '\r', '\n', '\t'};
  for (unsigned char c : signs) table[c] = true;
  return table;
}
constexpr std::array<bool, 256> kReadable = MakeReadableTable();

// The code page character of the UTF-16LE unit at bytes[i], when it is a readable one.
std::optional<char> ReadableUtf16Unit(std::string_view bytes, std::size_t i) {
  if (i + 1 >= bytes.size()) return std::nullopt;
  const char16_t unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                              static_cast<unsigned char>(bytes[i + 1]) << 8);
  const char c = UnicodeToCp1252(unit);
  // '?' also stands for a character the code page lacks.
  if (!kReadable[static_cast<unsigned char>(c)] || (c == '?' && unit != u'?')) return std::nullopt;
  return c;
}

// Writes every run of at least three readable characters of bytes to out: runs of code
// page bytes, and runs of UTF-16LE units (in which Word and many other programs keep
// their text), converted to the code page. Runs end at the end of bytes. False when
// writing failed.
bool WriteReadableRuns(std::string_view bytes, platform::File& out) {
  const auto write = [&out](std::string_view run) {
    return out.Write(run.data(), run.size()) == static_cast<std::int64_t>(run.size());
  };
  std::string wide;
  std::size_t i = 0;
  while (i < bytes.size()) {
    // A run of code page bytes has no NUL in it, so it never starts like a UTF-16LE one
    // of three units or more.
    wide.clear();
    for (std::size_t k = i; const std::optional<char> c = ReadableUtf16Unit(bytes, k); k += 2) wide += *c;
    if (wide.size() >= 3) {
      if (!write(wide)) return false;
      i += 2 * wide.size();
      continue;
    }
    std::size_t end = i;
    while (end < bytes.size() && kReadable[static_cast<unsigned char>(bytes[end])]) ++end;
    if (end - i >= 3) {
      if (!write(bytes.substr(i, end - i))) return false;
      i = end;
    } else {
      ++i;  // a UTF-16LE run may start inside a short one
    }
  }
  return true;
}

enum class Content { Unknown, Html, Pdf, Document };

Content Recognise(const std::vector<char>& block) {
  static constexpr char kHtml[] = "<html>";
  const std::size_t n = block.size();
  for (std::size_t i = 0; i + 6 <= n; ++i) {
    if (block[i] != '<') continue;
    std::size_t k = 1;
    while (k < 6 && LowerAscii(block[i + k]) == kHtml[k]) ++k;
    if (k == 6) return Content::Html;
  }
  if (n >= 4 && std::memcmp(block.data() + 1, "PDF", 3) == 0) return Content::Pdf;
  if (n >= 5 && std::memcmp(block.data(), "{\\rtf", 5) == 0) return Content::Document;
  if (n >= 4 && std::memcmp(block.data(), "\xD0\xCF\x11\xE0", 4) == 0) return Content::Document;
  return Content::Unknown;
}

// Runs the converter for a recognised content; false when it failed.
bool ConvertRecognised(Content content, const std::string& source, const std::string& destination,
                       const ConverterSet& converters) {
  std::string error;
  try {
    switch (content) {
      case Content::Html:
        if (!converters.html) return false;
        converters.html(source, destination, false, error, true);
        break;
      case Content::Pdf:
        if (!converters.pdf) return false;
        converters.pdf(source, destination, error);
        break;
      case Content::Document:
        if (!converters.document) return false;
        converters.document(source, destination, error);
        break;
      case Content::Unknown:
        return false;
    }
  } catch (...) {
    return false;
  }
  return error.empty();
}

enum class Extraction { Copied, Recognised, Failed };

// One pass over the source: recognition of the first block (when asked), else the
// readable runs of every block. writeError receives the system's error number when
// writing destination failed.
Extraction ExtractPass(const std::string& source, const std::string& destination, bool recognise,
                       const ConverterSet& converters, bool& converterFailed, int& writeError) {
  converterFailed = false;
  writeError = 0;
  platform::File in;
  if (!in.Open(source, platform::File::Mode::Read)) return Extraction::Failed;
  platform::File out;
  if (!out.Open(destination, platform::File::Mode::Create)) {
    writeError = out.Error();
    return Extraction::Failed;
  }

  std::vector<char> block(kExtractBlockSize);
  bool first = true;
  for (;;) {
    std::fill(block.begin(), block.end(), '\0');
    const std::int64_t got = in.Read(block.data(), block.size());
    if (got < 0) return Extraction::Failed;
    if (got == 0) break;
    if (first && recognise) {
      const Content content = Recognise(block);
      if (content != Content::Unknown) {
        in.Close();
        out.Close();
        platform::DeleteFile(destination);
        if (ConvertRecognised(content, source, destination, converters)) return Extraction::Recognised;
        converterFailed = true;
        return Extraction::Failed;
      }
    }
    first = false;
    if (!WriteReadableRuns(std::string_view(block.data(), static_cast<std::size_t>(got)), out)) {
      writeError = out.Error();
      return Extraction::Failed;
    }
    platform::Pump();
    if (ConversionCancelled) break;
  }
  if (out.Close()) return Extraction::Copied;
  writeError = out.Error();
  return Extraction::Failed;
}

}  // namespace

const ConverterSet& StandardConverters() {
  static const ConverterSet set {DocumentToText, PresentationToText, HtmlToText, PdfToText, OpfToText};
  return set;
}

void FileToText(const std::string& source, const std::string& destination, std::string& error,
                bool useWebBrowser, const ConverterSet& converters) {
  error.clear();
  try {
    if (source.empty() || !platform::FileExists(source)) {
      error = GetMessageText(9);
      return;
    }
    // Said before any converter runs: each would fail in a way of its own, and some would
    // blame the document.
    error = TextFolderFailureText(destination);
    if (!error.empty()) return;
    const auto unsupported = [&] { error = GetMessageText(2); };
    switch (RouteOf(LowerCase(ExtensionOf(source)))) {
      case Route::Document:
        if (converters.document) converters.document(source, destination, error); else unsupported();
        break;
      case Route::Presentation:
        if (converters.presentation) converters.presentation(source, destination, error); else unsupported();
        break;
      case Route::Html:
        if (converters.html) converters.html(source, destination, useWebBrowser, error, true); else unsupported();
        break;
      case Route::Pdf:
        if (converters.pdf) converters.pdf(source, destination, error); else unsupported();
        break;
      case Route::Opf:
        if (converters.opf) converters.opf(source, destination, error); else unsupported();
        break;
      case Route::Copy:
        if (int writeError = 0; !CopyTextFile(source, destination, writeError))
          error = WriteFailureText(writeError, GetMessageText(7));
        break;
      case Route::None:
        unsupported();
        break;
    }
  } catch (const std::exception& raised) {
    error = ConverterFailureText(raised);
  } catch (...) {
    error = ConverterFailureText();
  }
  if (ConversionCancelled && platform::FileExists(destination)) platform::DeleteFile(destination);
}

void ExtractReadableText(const std::string& source, const std::string& destination, std::string& error,
                         const ConverterSet& converters) {
  error = TextFolderFailureText(destination);
  if (!error.empty()) return;
  try {
    bool converterFailed = false;
    int writeError = 0;
    Extraction result = ExtractPass(source, destination, true, converters, converterFailed, writeError);
    // A recognised document its converter could not read: take its readable runs.
    if (converterFailed) result = ExtractPass(source, destination, false, converters, converterFailed, writeError);
    if (result == Extraction::Failed) {
      platform::DeleteFile(destination);
      error = WriteFailureText(writeError, GetMessageText(platform::FileExists(source) ? 7 : 9));
      return;
    }
  } catch (...) {
    platform::DeleteFile(destination);
    error = GetMessageText(7);
    return;
  }
  if (platform::FileSize64(destination) < 3) {
    platform::DeleteFile(destination);
    error = GetMessageText(32);
  }
}

}  // namespace orvane
