#pragma once
// The drawing binding: whether full-quality drawing (anti-aliasing, opacity, dashes, clips and
// images, all through Cairo) is usable, and the image encoders it offers. The canvas asks for
// it when it is attached in full-quality mode and falls back to plain drawing otherwise.
#include <array>
#include <cstdint>
#include <string_view>

#include "pdflib/base/TextRoutines.h"

namespace orvane::pdf {

// How a renderer's canvas draws; the library API object keeps one and copies it into every
// renderer.
struct TGDIPlusSettings {
  // The drawing library's name; "LazyInit" means the host has started it already. Drawing
  // through Cairo needs no name, so the value is only carried along.
  WideString LibraryPath = u"gdiplus.dll";
  std::uint8_t HighQuality = 1;  // anti-aliased paths, bicubic image scaling
  std::uint8_t Enabled = 0;      // full-quality drawing; otherwise the plain mode
  std::uint8_t Reserved = 0;     // carried, never read by drawing
  std::uint8_t KeepQualityForImages = 0;  // 0: images drawn nearest-neighbour
};

// Binding states.
inline constexpr int kGdiPlusNotLoaded = 0;
inline constexpr int kGdiPlusLoadFailed = 1;
inline constexpr int kGdiPlusEntriesMissing = 2;
inline constexpr int kGdiPlusReady = 3;

// Loads the binding (the first call probes Cairo once for the whole process) and answers the
// status. libraryName is accepted for the callers' sake; an empty one means "gdiplus.dll".
int LoadGdiPlus(std::u16string_view libraryName);
// Marks the binding as not loaded; the next LoadGdiPlus answers the probe's result again.
void UnloadGdiPlus();
// The current status, without loading.
int GdiPlusStatus();
// Test hook: makes LoadGdiPlus and GdiPlusStatus answer status (1 or 2) until called with 0.
void ForceGdiPlusStatusForTests(int status);

using TPDFClassId = std::array<std::uint8_t, 16>;
// Finds the encoder of an exact, case-sensitive MIME type: "image/bmp" or "image/png".
bool FindImageEncoder(std::u16string_view mimeType, TPDFClassId& classId);
// The class identifiers FindImageEncoder answers.
extern const TPDFClassId kBmpEncoderClassId;
extern const TPDFClassId kPngEncoderClassId;

}  // namespace orvane::pdf
