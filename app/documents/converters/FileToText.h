#pragma once
// Turning any document into the plain-text file a reader window shows: FileToText picks
// the converter by the file's extension; ExtractReadableText is the fallback that pulls
// the readable characters out of any file, after recognising the contents that a
// converter handles better. Neither raises; both pump events and honour
// ConversionCancelled through the converters they call.
#include <functional>
#include <string>

namespace orvane {

// The converters the two functions call (Converters.h by default; tests put their own).
struct ConverterSet {
  std::function<void(const std::string&, const std::string&, std::string&)> document;
  std::function<void(const std::string&, const std::string&, std::string&)> presentation;
  std::function<void(const std::string&, const std::string&, bool, std::string&, bool)> html;
  std::function<void(const std::string&, const std::string&, std::string&)> pdf;
  std::function<void(const std::string&, const std::string&, std::string&)> opf;
};

// DocumentToText, PresentationToText, HtmlToText, PdfToText and OpfToText.
const ConverterSet& StandardConverters();

// Converts source into destination by source's extension (compared in lower case):
// doc, rtf, dot, wri, scd, xlw, wk1, wk3, wk4, olk, pab, xls through the document
// converter; ppt, pps, pot, sh3, pre, ch3, ppa through the presentation converter; htm,
// html, shtml, asp, php, php3, dhtml through the HTML converter, with the hidden browser
// when useWebBrowser is set (the UsaWebBrowser setting); pdf; opf; txt copied, converted
// to code page 1252 when it is UTF-8 text (Utf8Text.h). error is empty on success, else
// text 9 (no such file), 2 (unsupported extension), 7 (the copy failed), kDiskFullText
// (the disk is full), NotWritableText (destination's folder is missing or cannot be written), the
// converter's own text, or texts 62 and 63 when a converter raised. When ConversionCancelled is set
// afterwards, destination is deleted.
void FileToText(const std::string& source, const std::string& destination, std::string& error,
                bool useWebBrowser, const ConverterSet& converters = StandardConverters());

// Blocks of this many bytes are read by ExtractReadableText; a run of readable
// characters never continues from one block into the next.
inline constexpr std::size_t kExtractBlockSize = 64512;

// The fallback: an HTML page (the first block holds "<html>"), a PDF document ("PDF" at
// bytes 2 to 4) or a Word-readable document ("{\rtf" or the compound-document signature
// D0 CF 11 E0) goes to its converter; when that converter fails, or for anything else,
// every run of at least three readable characters (letters, digits, CR, LF, TAB and the
// signs of " \!"£$%&/()=?^,.;:-_òàùèì+'*[]{}") is copied to destination, be it a run of
// code page bytes or of UTF-16LE units (converted to the code page). error is
// empty, text 32 (fewer than three bytes came out; destination is deleted), text 7
// (the source could not be read or destination not written), kDiskFullText (the disk
// is full) or NotWritableText (destination's folder is missing or cannot be written).
void ExtractReadableText(const std::string& source, const std::string& destination, std::string& error,
                         const ConverterSet& converters = StandardConverters());

}  // namespace orvane
