#include "app/documents/converters/OpfConverter.h"

#include <cerrno>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "app/documents/converters/Converters.h"
#include "app/documents/converters/Utf8Text.h"
#include "common/FileRoutines.h"
#include "common/MessageTable.h"
#include "common/TextRoutines.h"
#include "platform/files/Files.h"
#include "platform/pump/Pump.h"
#include "platform/text/Strings.h"

namespace orvane {

const bool* OpfUsaWebBrowser = nullptr;

namespace {

constexpr std::size_t npos = std::string_view::npos;

// Position of needle in hay at or after from, ASCII case ignored; npos when absent.
std::size_t FindNoCase(std::string_view hay, std::string_view needle, std::size_t from = 0) {
  if (needle.empty() || needle.size() > hay.size()) return npos;
  const char first = LowerAscii(needle[0]);
  for (std::size_t i = from; i + needle.size() <= hay.size(); ++i) {
    if (LowerAscii(hay[i]) == first && SameText(hay.substr(i, needle.size()), needle)) return i;
  }
  return npos;
}

// The package's lines joined with nothing between them.
std::string ReadPackage(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::system_error(errno, std::generic_category(), "cannot open " + path);
  std::string text;
  for (std::istreambuf_iterator<char> it(in), end; it != end; ++it)
    if (*it != '\r' && *it != '\n') text += *it;
  if (in.bad()) throw std::system_error(errno, std::generic_category(), "cannot read " + path);
  return text;
}

// Every comment whose "<!--" comes before the first "-->" becomes one blank; a "-->"
// before the first "<!--" ends the removal.
std::string WithoutComments(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  std::size_t open = text.find("<!--");
  std::size_t close = text.find("-->");
  while (open != npos && close != npos && open < close) {
    out.append(text, pos, open - pos);
    out += ' ';
    pos = close + 3;
    open = text.find("<!--", pos);
    close = text.find("-->", pos);
  }
  out.append(text, pos, npos);
  return out;
}

// The text of the first creator element: what lies between the end of its start tag and
// "</dc:Creator>", whatever attributes the start tag carries.
std::string CreatorOf(std::string_view text) {
  constexpr std::string_view kStart = "<dc:Creator";
  for (std::size_t at = FindNoCase(text, kStart); at != npos; at = FindNoCase(text, kStart, at + 1)) {
    std::size_t i = at + kStart.size();
    if (i < text.size() && text[i] != '>' && text[i] != '/' && !IsTrimmable(text[i])) continue;  // another name
    // The start tag ends at the first ">" outside a quoted attribute value.
    char quote = 0;
    for (; i < text.size(); ++i) {
      if (quote) {
        if (text[i] == quote) quote = 0;
      } else if (text[i] == '"' || text[i] == '\'') {
        quote = text[i];
      } else if (text[i] == '>') {
        break;
      }
    }
    if (i >= text.size() || text[i - 1] == '/') return {};
    const std::size_t end = FindNoCase(text, "</dc:Creator>", i + 1);
    if (end == npos) return {};
    return std::string(text.substr(i + 1, end - i - 1));
  }
  return {};
}

bool Listed(const std::string& mediaType) {
  return mediaType == "text/x-oeb1-document" || mediaType == "text/x-oeb2-document" || mediaType == "text/html" ||
         mediaType == "text/plain";
}

// Where href leads from the package's folder.
struct SpineFile {
  enum Kind {
    Inside,      // a file inside the folder that can be read: path, every link resolved
    Elsewhere,   // no file inside the folder: none by that name, or a way out of it
    Unreadable,  // the folder or the file is there but cannot be read
  } kind;
  std::string path;
};

// The file that href names inside the package's folder. It leads out of the folder with
// an absolute path, a ".." that climbs above it, or a symbolic link on the way that points
// outside; such a file is never read. The answer has every link resolved, so the file read
// is the file checked.
SpineFile DocumentInsidePackage(const std::string& folder, const std::string& href) {
  namespace fs = std::filesystem;
  const fs::path relative(href);
  if (relative.has_root_path()) return {SpineFile::Elsewhere, {}};
  const fs::path normal = relative.lexically_normal();
  if (normal.empty() || *normal.begin() == "..") return {SpineFile::Elsewhere, {}};
  std::error_code error;
  const fs::path base = fs::canonical(folder.empty() ? fs::path(".") : fs::path(folder), error);
  if (error) return {SpineFile::Unreadable, {}};
  const fs::path target = fs::canonical(base / relative, error);
  if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory ||
      error == std::errc::filename_too_long)
    return {SpineFile::Elsewhere, {}};
  if (error) return {SpineFile::Unreadable, {}};
  if (!fs::is_regular_file(target, error)) return {SpineFile::Elsewhere, {}};
  const fs::path inside = target.lexically_relative(base);
  if (inside.empty() || *inside.begin() == "..") return {SpineFile::Elsewhere, {}};
  if (!std::ifstream(target, std::ios::binary)) return {SpineFile::Unreadable, {}};
  return {SpineFile::Inside, target.string()};
}

void Remove(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

// The full paths of the spine's documents that qualify, in spine order; a document
// listed twice is there twice, one missing or outside the package's folder not at all.
// Answers false when cancelled, and with the error text (text 7) when a document is
// there but cannot be read: the package is not read without it.
bool SpineDocuments(std::string_view spine, std::string_view manifest, const std::string& folder,
                    std::vector<std::string>& documents, std::string& error) {
  std::size_t pos = 0;  // the spine before pos has been consumed
  for (std::size_t item = FindNoCase(spine, "<itemref", pos); item != npos; item = FindNoCase(spine, "<itemref", pos)) {
    platform::Pump();
    if (ConversionCancelled) return false;
    const std::string_view rest = spine.substr(pos);
    std::string idref = Trim(TextBetweenTags(rest, "idref=\"", "/>"));
    pos = item + 8;
    const std::size_t attribute = FindNoCase(spine, "idref=\"", pos);
    if (attribute != npos) pos = attribute + 7;
    if (!idref.empty() && idref.back() == '"') idref.pop_back();

    const std::string entry = Trim(TextBetweenTags(manifest, "id=\"" + idref + "\"", "/>"));
    const std::string href = Trim(TextBetweenTags(entry, "href=\"", "\""));
    const std::string mediaType = LowerCase(Trim(TextBetweenTags(entry, "media-type=\"", "\"")));
    if (href.empty() || !Listed(mediaType)) continue;
    const SpineFile file = DocumentInsidePackage(folder, href);
    if (file.kind == SpineFile::Unreadable) {
      error = GetMessageText(7);
      return false;
    }
    if (file.kind == SpineFile::Inside) documents.push_back(file.path);
  }
  return true;
}

// Whether the file is empty or ends with a line break.
bool EndsWithLineBreak(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in || in.tellg() <= 0) return true;
  in.seekg(-1, std::ios::end);
  return in.get() == '\n';
}

// The documents' text files: each made, used and deleted by OpfToText, and deleted on
// every way out, also when the conversion fails or is cancelled.
class TextFiles {
 public:
  ~TextFiles() {
    for (const std::string& file : files_) Remove(file);
  }
  void Add(std::string file) { files_.push_back(std::move(file)); }
  const std::vector<std::string>& Files() const { return files_; }

 private:
  std::vector<std::string> files_;
};

void Convert(const std::string& package, const std::string& destination, std::string& error) {
  Remove(destination);
  const std::string text = WithoutComments(ReadPackage(package));
  platform::Pump();
  if (ConversionCancelled) return;

  if (text.empty()) {
    error = GetMessageText(64);
    return;
  }
  const std::string lowered = LowerCase(text);
  if (lowered.find("manifest") == npos) {
    error = GetMessageText(65);
    return;
  }
  if (lowered.find("spine") == npos) {
    error = GetMessageText(66);
    return;
  }

  std::string header;
  // Only the metadata is converted: the references stay the UTF-8 file names they are.
  const bool utf8 = IsUtf8Text(text);
  auto addPart = [&header, utf8](int label, const std::string& value) {
    if (!value.empty()) header += GetMessageText(label) + (utf8 ? Utf8TextToCp1252(value) : value) + "\r\n\r\n";
  };
  addPart(47, TextBetweenTags(text, "<dc:Title>", "</dc:Title>"));
  addPart(67, CreatorOf(text));
  addPart(68, TextBetweenTags(text, "<dc:Publisher>", "</dc:Publisher>"));
  addPart(69, TextBetweenTags(text, "<dc:Description>", "</dc:Description>"));
  DecodeHtmlEntities(header);
  WriteFileBytes(destination, header, false);
  platform::Pump();
  if (ConversionCancelled) return;

  const std::string spine = TextBetweenTags(text, "<spine>", "</spine>");
  const std::string manifest = TextBetweenTags(text, "<manifest>", "</manifest>");
  std::vector<std::string> documents;
  if (!SpineDocuments(spine, manifest, FolderOf(package), documents, error)) {
    // Nothing but the header: no text that says less than the package holds.
    if (!error.empty()) Remove(destination);
    return;
  }

  const bool useBrowser = OpfUsaWebBrowser ? *OpfUsaWebBrowser : true;
  TextFiles textFiles;
  for (std::size_t k = 0; k < documents.size(); ++k) {
    const std::string textFile = destination + std::to_string(k + 1);
    // A new name beside the destination: a file left there (by a killed session, or
    // planted) is replaced only by one this call makes itself.
    Remove(textFile);
    if (!platform::CreateExclusive(textFile)) continue;
    textFiles.Add(textFile);
    std::string ignored;  // a document that cannot be converted adds nothing
    HtmlToText(documents[k], textFile, useBrowser, ignored, false);
    platform::Pump();
    if (ConversionCancelled) return;
  }
  for (const std::string& textFile : textFiles.Files()) {
    if (GetFileSize64(textFile) > 0) {
      // A document's text ends without a line break; the next one must not run on from
      // its last word.
      if (!EndsWithLineBreak(destination)) WriteFileBytes(destination, "\r\n", true);
      AppendTextFile(destination, textFile, false);
    }
    Remove(textFile);
    platform::Pump();
    if (ConversionCancelled) return;
  }
}

}  // namespace

std::string TextBetweenTags(std::string_view text, std::string_view startMarker, std::string_view endMarker) {
  const std::size_t start = FindNoCase(text, startMarker);
  if (start == npos) return {};
  const std::size_t from = start + startMarker.size();
  const std::size_t end = FindNoCase(text, endMarker, from);
  if (end == npos) return {};
  return std::string(text.substr(from, end - from));
}

void OpfToText(const std::string& source, const std::string& destination, std::string& error) {
  error.clear();
  try {
    Convert(source, destination, error);
  } catch (const std::exception& raised) {
    error = ConverterFailureText(raised);
  }
}

}  // namespace orvane
