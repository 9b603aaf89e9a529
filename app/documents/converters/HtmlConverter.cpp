#include "app/documents/converters/HtmlConverter.h"

#include <cerrno>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>

#include "app/documents/converters/Converters.h"
#include "common/FileRoutines.h"
#include "app/documents/converters/Utf8Text.h"
#include "common/MessageTable.h"
#include "common/TextRoutines.h"
#include "platform/browser/HiddenPage.h"
#include "platform/pump/Pump.h"
#include "platform/bestfit/Cp1252BestFit.h"
#include "platform/text/Cp1252.h"
#include "platform/text/LineEnds.h"
#include "platform/text/Strings.h"

namespace orvane {

std::string HiddenBrowserTitle;

namespace {

platform::HiddenPage* replacementBrowser = nullptr;

// While waiting on the browser, events are handled in slices of this length.
constexpr int kWaitSliceMs = 5;
// The tag stripper handles events after this many replacements: often enough for the
// converting dialog, rarely enough not to slow a large page down.
constexpr int kReplacementsPerPump = 256;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::system_error(errno, std::generic_category(), "cannot open " + path);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::system_error(errno, std::generic_category(), "cannot read " + path);
  return bytes;
}

// The file's lines (ended by CR LF, LF or CR), each preceded by one blank, joined.
std::string JoinedLines(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() + bytes.size() / 32 + 1);
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t end = bytes.find_first_of("\r\n", i);
    if (end == std::string_view::npos) end = bytes.size();
    text += ' ';
    text.append(bytes, i, end - i);
    i = end;
    if (i < bytes.size()) i += (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ? 2 : 1;
  }
  return text;
}

// Counts replacements, handles events every so often and tells whether the conversion
// has been cancelled (the flag changes only while events are handled).
class Progress {
 public:
  bool Cancelled() {
    if (++replacements_ % kReplacementsPerPump == 0) platform::Pump();
    return ConversionCancelled;
  }
  bool PumpAndCheck() {
    platform::Pump();
    return ConversionCancelled;
  }

 private:
  long replacements_ = 0;
};

// Repeats, until the text lacks one of the markers: when the first close marker lies
// after the first open marker, the span from the open marker to the end of that close
// marker becomes one blank; otherwise the close marker's first character becomes a
// blank. Done in one pass: neither replacement can make or break a marker before the
// point it reached. Answers false when cancelled.
bool BlankSpans(std::string& text, std::string_view open, std::string_view close, bool anyCase, Progress& progress) {
  const std::string lowered = anyCase ? LowerCase(text) : std::string();
  const std::string_view hay = anyCase ? std::string_view(lowered) : std::string_view(text);
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  std::size_t a = hay.find(open);
  std::size_t b = hay.find(close);
  while (a != std::string_view::npos && b != std::string_view::npos) {
    if (b < a) {
      out.append(text, pos, b - pos);
      out += ' ';
      pos = b + 1;
      b = hay.find(close, pos);
    } else {
      out.append(text, pos, a - pos);
      out += ' ';
      pos = b + close.size();
      a = hay.find(open, pos);
      b = hay.find(close, pos);
    }
    if (progress.Cancelled()) return false;
  }
  out.append(text, pos, std::string::npos);
  text = std::move(out);
  return true;
}

// "<br>" becomes a blank; the end of a paragraph, a table row, a division, a list entry
// or a heading a line break, in any case. A heading or an entry of a list (the text of a
// slide is one) is so read as a paragraph of its own, not run into what follows it.
bool ReplaceBreaks(std::string& text, Progress& progress) {
  struct Break {
    std::string_view marker, replacement;
  };
  static constexpr Break kBreaks[] = {{"<br>", " "},    {"</p>", "\r\n"},  {"</tr>", "\r\n"}, {"</div>", "\r\n"},
                                      {"</li>", "\r\n"}, {"</h1>", "\r\n"}, {"</h2>", "\r\n"}, {"</h3>", "\r\n"},
                                      {"</h4>", "\r\n"}, {"</h5>", "\r\n"}, {"</h6>", "\r\n"}};
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  for (std::size_t lt = text.find('<'); lt != std::string::npos; lt = text.find('<', lt + 1)) {
    for (const Break& brk : kBreaks) {
      if (lt + brk.marker.size() > text.size() || !SameText(std::string_view(text).substr(lt, brk.marker.size()), brk.marker))
        continue;
      out.append(text, pos, lt - pos);
      out += brk.replacement;
      pos = lt + brk.marker.size();
      lt = pos - 1;
      if (progress.Cancelled()) return false;
      break;
    }
  }
  out.append(text, pos, std::string::npos);
  text = std::move(out);
  return true;
}

// Runs of unit repeated three times or more are cut to two.
std::string AtMostTwice(std::string_view text, std::string_view unit) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text.compare(i, unit.size(), unit) != 0) {
      out += text[i++];
      continue;
    }
    int run = 0;
    while (text.compare(i, unit.size(), unit) == 0) {
      if (run++ < 2) out += unit;
      i += unit.size();
    }
  }
  return out;
}

// Blanks only: tabs out, runs of blanks to one, runs of empty lines cut, trimmed.
std::string TidyBlanks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\t') continue;
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out += c;
  }
  out = AtMostTwice(out, "\r\n");
  out = AtMostTwice(out, "\r\n ");
  return Trim(out);
}

// The tag stripper. Sets HiddenBrowserTitle; answers false when cancelled.
bool StripTags(const std::string& source, bool titleLine, std::string& text) {
  Progress progress;
  HiddenBrowserTitle.clear();
  text = JoinedLines(TextFileToCp1252(ReadFile(source)));
  if (progress.PumpAndCheck()) return false;

  const std::string lowered = LowerCase(text);
  const std::size_t open = lowered.find("<title>");
  const std::size_t close = open == std::string::npos ? std::string::npos : lowered.find("</title>", open);
  if (close != std::string::npos) {
    HiddenBrowserTitle = Trim(std::string_view(text).substr(open + 7, close - open - 7));
    // The browser shows a title's entities decoded; so does the title line.
    DecodeHtmlEntities(HiddenBrowserTitle);
    if (titleLine) text.erase(open, close + 8 - open);
  }

  if (!BlankSpans(text, "<!--", "-->", false, progress)) return false;
  if (!BlankSpans(text, "<script", "</script>", true, progress)) return false;
  if (!ReplaceBreaks(text, progress)) return false;
  if (!BlankSpans(text, "<", ">", false, progress)) return false;
  DecodeHtmlEntities(text);
  text = TidyBlanks(text);
  return !progress.PumpAndCheck();
}

// Rendered text (UTF-8, "\n" line ends) as the program's text: code page 1252, CR LF.
std::string ProgramText(std::string_view utf8) { return WithCrLf(Utf8ToCp1252BestFit(utf8)); }

void WriteDestination(const std::string& destination, bool titleLine, const std::string& text) {
  std::string heading;
  if (titleLine && !HiddenBrowserTitle.empty()) {
    std::string title = HiddenBrowserTitle;
    if (!EndsWith(title, ".")) title += '.';
    heading = GetMessageText(47) + title + "\r\n\r\n";
  }
  WriteFileBytes(destination, heading + text, false);
}

void ConvertByStripping(const std::string& source, const std::string& destination, bool titleLine) {
  std::string text;
  if (StripTags(source, titleLine, text)) WriteDestination(destination, titleLine, text);
}

// A page that did not answer in time may keep its renderer busy (a script looping after
// the load): the shared page is dropped so that the next conversion starts on a fresh one.
void DropStuckPage(platform::HiddenPage& page) {
  if (&page != replacementBrowser) platform::DiscardSharedHiddenPage();
}

void ConvertThroughBrowser(platform::HiddenPage& page, const std::string& source, const std::string& destination,
                           std::string& error, bool titleLine) {
  HiddenBrowserTitle.clear();
  if (!page.Navigate(source)) {
    platform::Pump();
    error = GetMessageText(46);
  }
  const std::int64_t start = platform::ClockMs();
  while (!page.Loaded() && !ConversionCancelled) {
    platform::PumpFor(kWaitSliceMs);
    if (platform::ClockMs() - start > kBrowserLoadLimitMs) {
      page.Stop();
      DropStuckPage(page);
      // The stripped text stands in for the page, whatever went wrong with the browser.
      error.clear();
      ConvertByStripping(source, destination, titleLine);
      return;
    }
  }
  if (ConversionCancelled) {
    page.Stop();
    platform::Pump();
    return;
  }
  if (!error.empty()) return;

  const platform::PageContent content = page.Content([] { return ConversionCancelled; });
  if (ConversionCancelled) {
    // A page that keeps its renderer busy is what a call-off leaves here: dropped, so
    // that the next conversion starts on a fresh one.
    page.Stop();
    if (!content.read) DropStuckPage(page);
    return;
  }
  if (!content.read) {
    DropStuckPage(page);
    ConvertByStripping(source, destination, titleLine);
    return;
  }
  HiddenBrowserTitle = Utf8ToCp1252BestFit(content.title);
  std::string text;
  if (content.frames.size() < 2) {
    text = ProgramText(content.body);
  } else {
    for (const std::string& frame : content.frames) text += ProgramText(frame) + "\r\n";
  }
  WriteDestination(destination, titleLine, text);
}

}  // namespace

platform::HiddenPage* HiddenBrowser() {
  return replacementBrowser ? replacementBrowser : platform::SharedHiddenPage();
}

void UseHiddenBrowser(platform::HiddenPage* page) { replacementBrowser = page; }

void HtmlToText(const std::string& source, const std::string& destination, bool useWebBrowser, std::string& error,
                bool titleLine) {
  error.clear();
  try {
    std::error_code ignored;
    std::filesystem::remove(destination, ignored);
    platform::HiddenPage* page = useWebBrowser ? HiddenBrowser() : nullptr;
    if (page)
      ConvertThroughBrowser(*page, source, destination, error, titleLine);
    else
      ConvertByStripping(source, destination, titleLine);
  } catch (const std::exception& raised) {
    error = ConverterFailureText(raised);
  }
}

}  // namespace orvane
