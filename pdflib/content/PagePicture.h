#pragma once
// One page drawn into a stream by picture option, shared by the direct-access reader and the
// in-memory document:
//   0  BMP file of the 24-bit picture;
//   1  JPEG file with jpegQuality;
//   4  EPS file holding the picture at the page's size, written only when the page's content
//      was interpreted to its end without an error; otherwise nothing;
//   5  PNG file with the resolution as its DPI;
//   2, 3, 7, 8  (WMF, EMF, TIFF, GDI+ metafile: no counterpart here) nothing;
//   6  (GIF) and any other value render the picture and write nothing.
#include <cstdint>
#include <string>
#include <string_view>

namespace orvane::pdf {

// The error text of a page whose content cannot be read at all.
inline constexpr std::string_view kUnreadablePageError = "Page content cannot be read";

class ByteStream;
class TPDFRenderer;

// Renders renderer's page (its page dictionary, fonts, settings, resolution and events set by
// the caller) and writes it into stream by option. errorText receives the renderer's error
// text; a page too large to draw, or one whose content cannot be read at all
// (TPDFRenderer::PageContentReadable), leaves its reason there and writes nothing. Exceptions of
// the writers reach the caller, and so does the one of a page whose work was called off
// (TWorkCancellation), which writes nothing.
void RenderPagePicture(TPDFRenderer& renderer, std::int32_t option, std::int32_t jpegQuality, ByteStream& stream,
                       std::string& errorText);

}  // namespace orvane::pdf
