#pragma once
// The Open eBook converter (OpfToText, declared in Converters.h): a header from the
// package's Dublin Core metadata, then the text of the spine's documents in spine order,
// each converted by HtmlToText. The package is read with simple marker searches, not
// parsed as XML.
#include <string>
#include <string_view>

namespace orvane {

// The UsaWebBrowser setting, which chooses how the spine's documents are converted. It
// lives with the program's settings, which the converters do not link: the program
// points this at it when it starts. Unset (nullptr), the setting's default applies: the
// browser.
extern const bool* OpfUsaWebBrowser;

// The text between the first occurrence of startMarker and the next occurrence of
// endMarker after it, both found without regard to ASCII case; empty when either is
// missing.
std::string TextBetweenTags(std::string_view text, std::string_view startMarker, std::string_view endMarker);

}  // namespace orvane
