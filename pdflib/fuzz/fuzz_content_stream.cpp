// libFuzzer target: the input is the content of a small page drawn at 36 dpi and then read in
// text mode. The page's resources hold a standard font, a Type 3 font, a composite font, a form
// that draws itself, a form that draws a rectangle, an image, a stencil mask, a Separation
// space, a Lab space, graphics states (soft masks, blend modes), transparency groups (a mask's,
// an isolated one), an optional-content group, shadings (axial, radial,
// function-based, a mesh), a shading pattern and tiling patterns (coloured, one that fills with
// itself, uncoloured in a Pattern space with a base), so that every operator has something to
// reach. Content that begins with "%dpi" and a number ("%dpi600 BT ...") is drawn at that
// resolution (36 to 600 dpi) instead: its text then takes glyph masks of many sizes, enough
// to pass their memory bound within a page.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "pdflib/content/Renderer.h"
#include "pdflib/fonts/FontCollection.h"
#include "pdflib/objects/PDFObject.h"
#include "pdflib/fuzz/PageRenderRuns.h"
#include "pdflib/objects/PDFStructure.h"

using namespace orvane::pdf;

// fontconfig keeps a few hundred bytes of its start-up for good, unreferenced.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

double Resolution(std::string_view content) {
  if (!content.starts_with("%dpi")) return 36;
  int dpi = 0;
  for (std::size_t i = 4; i < content.size() && i < 7 && content[i] >= '0' && content[i] <= '9'; ++i)
    dpi = dpi * 10 + (content[i] - '0');
  return std::clamp(dpi, 36, 600);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 65536) return 0;
  TPDFStructure pool;
  std::map<int, TPDFObject*> objects;
  auto stream = [&](int number, const char* dictionary, std::string_view content) {
    objects[number] = pool.NewStreamFromDict(std::string(content), PDFCast<TPDFDictionary>(pool.StrToObject(dictionary)));
  };
  stream(4, "<< >>", std::string_view(reinterpret_cast<const char*>(data), size));
  objects[5] = pool.StrToObject("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  stream(6, "<< /Type /XObject /Subtype /Form /BBox [0 0 50 50] /Resources << /XObject << /Self 6 0 R >> >> >>",
         "0 0 10 10 re f /Self Do");
  stream(7, "<< /Type /XObject /Subtype /Form /BBox [0 0 50 50] /Matrix [2 0 0 2 5 5] >>",
         "1 0 0 rg 0 0 20 20 re f BT /F1 8 Tf (form) Tj ET");
  objects[8] = pool.StrToObject("<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 1 1 0] /N 1 >>");
  objects[9] = pool.StrToObject(
      "<< /Font << /F1 5 0 R /T3 10 0 R /C0 13 0 R >> /XObject << /Self 6 0 R /Box 7 0 R /Im 16 0 R /Sm 17 0 R"
      " /Gm 23 0 R /Iso 24 0 R >>"
      " /ColorSpace << /Spot [/Separation /Red /DeviceCMYK 8 0 R] /L [/Lab << /WhitePoint [0.95 1 1.09] >>]"
      " /Pu [/Pattern /DeviceRGB] >>"
      " /ExtGState << /G1 << /LW 3 /CA 0.5 /ca 0.5 /Font [5 0 R 14] >>"
      " /Lm << /SMask << /S /Luminosity /G 23 0 R /BC [0.5] /TR 8 0 R >> >> /Al << /SMask << /S /Alpha /G 23 0 R >> >>"
      " /Mu << /BM /Multiply >> /Ba << /BM [/Foo /Screen] >> /Mm << /BM /Difference /SMask << /S /Luminosity /G 24 0 R >> >>"
      " /No << /SMask /None /BM /Normal >> >>"
      " /Properties << /Off << /Type /OCG /Usage << /View << /ViewState /OFF >> >> >> >> >>"
      " /Shading << /Ax << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Extend [true false]"
      " /Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>"
      " /Ra << /ShadingType 3 /ColorSpace /Spot /Coords [50 50 0 70 50 40] /Extend [true true] /Function 8 0 R"
      " /BBox [0 0 90 90] >>"
      " /Fn << /ShadingType 1 /ColorSpace /DeviceGray /Domain [0 1 0 1] /Matrix [100 0 0 100 0 0] /Function 19 0 R >>"
      " /Me 20 0 R >>"
      " /Pattern << /Sp << /PatternType 2 /Matrix [1 0 0 1 10 10] /Shading << /ShadingType 2 /ColorSpace /DeviceGray"
      " /Coords [0 0 0 50] /Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >> >>"
      " /Tc 21 0 R /Tu 22 0 R >>");
  stream(19, "<< /FunctionType 4 /Domain [0 1 0 1] /Range [0 1] >>", "{ add 2 div }");
  stream(20, "<< /ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8"
             " /Decode [0 100 0 100 0 1 0 1 0 1] >>", std::string(17, '\x40'));
  stream(21, "<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 12 /YStep 12 /Resources 9 0 R >>",
         "0 1 0 rg 0 0 5 5 re f /Pattern cs /Tc scn 0 0 10 10 re f /Ax sh");
  stream(22, "<< /PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 8 8] /XStep 8 /YStep 8 /Matrix [2 0 0 2 0 0] >>",
         "1 0 0 rg 0 0 4 4 re f");
  // A soft mask's group that draws a shading, text and, through its own graphics state, itself;
  // an isolated group in a blend mode of its own.
  stream(23, "<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Group << /S /Transparency /CS /DeviceGray >>"
             " /Resources 9 0 R >>",
         "/Ax sh 0.7 g BT /F1 12 Tf (mask) Tj ET /Lm gs 0 0 50 50 re f");
  stream(24, "<< /Type /XObject /Subtype /Form /BBox [0 0 60 60] /Matrix [1 0 0 1 20 20]"
             " /Group << /S /Transparency /I true /K true >> /Resources 9 0 R >>",
         "1 0 0 rg 0 0 40 40 re f /Mu gs 0 1 0 rg 20 20 40 40 re f /Al gs /Im Do");
  // A Type 3 font whose glyph s shows the font again and whose glyph t only draws a stencil (as
  // TeX's bitmap fonts do), and a composite font with widths and a ToUnicode map; an image and
  // a stencil mask.
  stream(11, "<< >>", "100 0 0 0 100 100 d1 0 0 100 100 re f");
  stream(12, "<< >>", "100 0 d0 0 0 1 rg 0 0 50 50 re f BT /T3 1 Tf (as) Tj ET");
  stream(25, "<< >>",
         "100 0 0 0 100 100 d1 q 90 0 0 80 5 10 cm BI /W 8 /H 4 /IM true /BPC 1 ID \x0F\xF0\x3C\xC3 EI Q");
  objects[10] = pool.StrToObject(
      "<< /Type /Font /Subtype /Type3 /FontMatrix [0.01 0 0 0.01 0 0] /FontBBox [0 0 100 100]"
      " /CharProcs << /a 11 0 R /s 12 0 R /t 25 0 R >> /Encoding << /Differences [97 /a 115 /s /t] >> /FirstChar 97"
      " /LastChar 116 /Widths [100 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 100 100] /Resources 9 0 R >>");
  stream(14, "<< >>",
         "1 begincodespacerange <0000> <FFFF> endcodespacerange 1 beginbfrange <0001> <0010> <0041> endbfrange");
  objects[13] = pool.StrToObject("<< /Type /Font /Subtype /Type0 /BaseFont /Cid /Encoding /Identity-H"
                                 " /ToUnicode 14 0 R /DescendantFonts [15 0 R] >>");
  objects[15] = pool.StrToObject("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Cid /DW 500 /W [1 [600 700] 3 9 400]"
                                 " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> >>");
  stream(16, "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB >>",
         std::string(12, '\x80'));
  stream(17, "<< /Type /XObject /Subtype /Image /Width 8 /Height 1 /ImageMask true >>", "\x0F");
  auto* page = PDFCast<TPDFDictionary>(
      pool.StrToObject("<< /Type /Page /MediaBox [0 0 144 144] /Contents 4 0 R /Resources 9 0 R >>"));

  TPDFFontCollection fonts;
  fonts.CreateRasterizers = true;
  auto resolve = [&](TPDFObject* r) -> TPDFObject* {
    auto* ref = PDFCast<TPDFIndRef>(r);
    auto found = ref ? objects.find(ref->RefObjNumber) : objects.end();
    return found == objects.end() ? nullptr : found->second;
  };
  fonts.OnResolveObject = resolve;
  fuzz::RenderAsPictureAndWords(fonts, page, resolve,
                                Resolution(std::string_view(reinterpret_cast<const char*>(data), size)));
  return 0;
}
