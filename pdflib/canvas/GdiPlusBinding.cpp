/*
 * Answers the drawing binding's status from a one-time Cairo probe, a loaded flag and a test
 * override, and maps two MIME types to fixed encoder identifiers. LoadGdiPlus runs the probe at
 * most once per process and sets the flag. UnloadGdiPlus only clears the flag, so a later load
 * reuses the stored probe result.
 */
#include "pdflib/canvas/GdiPlusBinding.h"

#include <cairo.h>

#include <atomic>
#include <mutex>

namespace orvane::pdf {

namespace {

std::once_flag probeOnce;
std::atomic<int> probeResult{kGdiPlusNotLoaded};
std::atomic<bool> loaded{false};
std::atomic<int> forced{0};

// Cairo is linked in; the probe checks that it can make a surface and draw on it.
int ProbeCairo() {
  // A one-pixel surface is enough to test whether Cairo can create a surface and a context; both
  // statuses are checked.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  cairo_t* cr = cairo_create(surface);
  const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS && cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return ok ? kGdiPlusReady : kGdiPlusLoadFailed;
}

}  // namespace

// The identifiers the platform's own BMP and PNG encoders carry.
const TPDFClassId kBmpEncoderClassId{0x00, 0xF4, 0x7C, 0x55, 0x04, 0x1A, 0xD3, 0x11,
                                     0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E};
const TPDFClassId kPngEncoderClassId{0x06, 0xF4, 0x7C, 0x55, 0x04, 0x1A, 0xD3, 0x11,
                                     0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E};

int LoadGdiPlus(std::u16string_view) {
  std::call_once(probeOnce, [] { probeResult = ProbeCairo(); });
  loaded = true;
  return GdiPlusStatus();
}

void UnloadGdiPlus() { loaded = false; }

int GdiPlusStatus() {
  // A nonzero forced value wins even when the binding is not loaded; zero lets the real state
  // through.
  if (const int f = forced.load()) return f;
  return loaded ? probeResult.load() : kGdiPlusNotLoaded;
}

void ForceGdiPlusStatusForTests(int status) { forced = status; }

bool FindImageEncoder(std::u16string_view mimeType, TPDFClassId& classId) {
  if (mimeType == u"image/bmp") {
    classId = kBmpEncoderClassId;
    return true;
  }
  if (mimeType == u"image/png") {
    classId = kPngEncoderClassId;
    return true;
  }
  return false;
}

}  // namespace orvane::pdf
