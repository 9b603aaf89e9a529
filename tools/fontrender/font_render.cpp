// orvane-font-render: draws glyphs of a font file (TrueType, OpenType, bare CFF, or Type 1 as
// PFA or PFB, cut into the three parts a PDF embeds), or of an installed font chosen for a PDF
// font name, into a PNG, one square cell per glyph, black on white.
//   orvane-font-render [--installed] <font file | PDF font name> <em px> <out.png> <glyph>...
// Cells are round(1.5 em) pixels square; glyph i has its origin at (i c + round(em/4),
// round(1.1 em)), y downward. Glyphs are names, "CID:" codes or "GID:" indexes. With
// --installed the tool prints the family and file of the font used, separated by a tab.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "pdflib/canvas/PageSurface.h"
#include "pdflib/canvas/Pintoro.h"
#include "pdflib/fonts/FontCollection.h"
#include "pdflib/fonts/TrueTypeRasterizer.h"
#include "pdflib/fonts/Type1Decoder.h"

using namespace orvane::pdf;

namespace {

int Usage() {
  std::cerr << "usage: orvane-font-render [--installed] <font file | PDF font name> <em px> <out.png> <glyph>...\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool installed = false;
  if (!args.empty() && args[0] == "--installed") {
    installed = true;
    args.erase(args.begin());
  }
  if (args.size() < 4) return Usage();
  double em = 0;
  const std::string& emText = args[1];
  if (std::from_chars(emText.data(), emText.data() + emText.size(), em).ec != std::errc() || em <= 0 || em > 2000)
    return Usage();

  TPDFTrueTypeRasterizer2 trueType;
  TPDFType1Decoder postScript;
  TPDFFontRasterizer* rasterizer = &trueType;
  if (installed) {
    trueType.Font() = ChooseInstalledFont(args[0], 0);
    trueType.LoadInstalledFont();
    std::cout << trueType.InstalledFamily << '\t' << trueType.InstalledPath << '\n';
  } else {
    std::ifstream in(args[0], std::ios::binary);
    if (!in) {
      std::cerr << "cannot read " << args[0] << '\n';
      return 1;
    }
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string file = bytes.str();
    std::string data;
    std::int64_t lengths[3];
    const bool bareCFF = file.size() >= 4 && file[0] == 1 && file[2] >= 4;
    if (SplitType1File(file, data, lengths)) {
      postScript.LoadType1(data, lengths[0], lengths[1], lengths[2]);
      postScript.ParseClearText();
      postScript.ParseEncryptedPart();
      rasterizer = &postScript;
    } else if (file.substr(0, 4) == "OTTO" || bareCFF) {
      if (!postScript.LoadCFF(file)) {
        std::cerr << "no compact font format program in " << args[0] << '\n';
        return 1;
      }
      rasterizer = &postScript;
    } else {
      trueType.Parser.LoadFromString(file);
    }
  }

  const std::size_t count = args.size() - 3;
  const int cell = static_cast<int>(std::nearbyint(1.5 * em));
  TPDFPageSurface surface;
  if (!surface.SetSize(static_cast<int>(cell * count), cell)) {
    std::cerr << "picture too large\n";
    return 1;
  }
  surface.FillWhite();
  TPDFPintoro canvas;
  TGDIPlusSettings settings;
  settings.Enabled = 1;
  canvas.AttachCanvasGDIPlus(surface, settings);
  canvas.FillColor = 0;
  const double scale = em / 1000;
  for (std::size_t i = 0; i < count; ++i) {
    const double x = static_cast<double>(i) * cell + std::nearbyint(em / 4);
    const double y = std::nearbyint(1.1 * em);
    canvas.NewPath();
    canvas.SetFillMode(1);
    rasterizer->DrawGlyph(canvas, {scale, 0, 0, -scale, x, y}, args[3 + i], 0, 0);
    canvas.Fill();
  }
  std::string png;
  if (!surface.SaveToPNG(png)) {
    std::cerr << "cannot encode the picture\n";
    return 1;
  }
  std::ofstream out(args[2], std::ios::binary);
  out.write(png.data(), static_cast<std::streamsize>(png.size()));
  return out ? 0 : 1;
}
