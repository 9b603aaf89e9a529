#include "platform/office/SlidePages.h"

#include <cstdio>

#include "platform/bestfit/Cp1252BestFit.h"
#include "platform/text/Cp1252.h"
#include "platform/text/Strings.h"

namespace orvane::platform {
namespace {

// Whether the tag starting at pos (an "<h1" in the lower-cased page) asks for a page
// break before it.
bool IsSlideBreak(const std::string& lowered, std::size_t pos) {
  const std::size_t end = lowered.find_first_of("<>", pos + 1);
  if (end == std::string::npos || lowered[end] != '>') return false;
  const char after = lowered[pos + 3];  // exists: the '>' is at pos + 3 or later
  if (after != ' ' && after != '\t' && after != '\r' && after != '\n' && after != '>' && after != '/') {
    return false;  // "<h10" or a tag of another name
  }
  return std::string_view(lowered).substr(pos, end - pos).find("page-break-before") !=
         std::string_view::npos;
}

bool IsBlank(std::string_view text) {
  for (const char c : text) {
    if (!IsTrimmable(c)) return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> SplitPresentationPage(std::string_view html) {
  const std::string lowered = LowerCase(html);
  std::size_t begin = 0;
  std::size_t end = html.size();
  const std::size_t bodyTag = lowered.find("<body");
  if (bodyTag != std::string::npos) {
    const std::size_t bodyOpen = lowered.find('>', bodyTag);
    begin = bodyOpen == std::string::npos ? html.size() : bodyOpen + 1;
    const std::size_t bodyClose = lowered.rfind("</body");
    if (bodyClose != std::string::npos && bodyClose >= begin) end = bodyClose;
  }

  std::vector<std::string> slides;
  std::size_t slideStart = begin;
  for (std::size_t at = lowered.find("<h1", begin); at != std::string::npos && at < end;
       at = lowered.find("<h1", at + 3)) {
    // Nothing but blanks before the first break is no slide of its own.
    if (IsSlideBreak(lowered, at) && !IsBlank(html.substr(slideStart, at - slideStart))) {
      slides.emplace_back(html.substr(slideStart, at - slideStart));
      slideStart = at;
    }
  }
  slides.emplace_back(html.substr(slideStart, end - slideStart));
  return slides;
}

std::string SlidePageHtml(std::string_view slideUtf8) {
  std::string page =
      "<html>\r\n<head>\r\n<meta http-equiv=\"content-type\" content=\"text/html; "
      "charset=windows-1252\">\r\n</head>\r\n<body>\r\n";
  page += Utf8ToCp1252BestFit(slideUtf8);
  page += "\r\n</body>\r\n</html>\r\n";
  return page;
}

std::string SlidePageName(int k) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%04d", k);
  return std::string("slide") + digits + ".htm";
}

}  // namespace orvane::platform
