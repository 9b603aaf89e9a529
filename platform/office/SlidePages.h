#pragma once
// The slide pages of a presentation. LibreOffice's HTML export of a presentation is one
// page: the first slide's part begins at the body, every later slide's part at an "<h1>"
// heading styled with "page-break-before". Slide text reaches the page escaped ("<"
// written "&lt;"), so no text of a slide can look like such a heading. Pure functions,
// tested without LibreOffice.
#include <string>
#include <string_view>
#include <vector>

namespace orvane::platform {

// The slides' parts of a presentation page, in order, as they stand in the page (UTF-8).
// A page without a body gives its whole text as the one slide.
std::vector<std::string> SplitPresentationPage(std::string_view html);

// One slide's part made into an HTML page in code page 1252 that says so in its head;
// characters the code page lacks become '?'.
std::string SlidePageHtml(std::string_view slideUtf8);

// "slide" + k with at least four digits (leading zeros) + ".htm".
std::string SlidePageName(int k);

}  // namespace orvane::platform
