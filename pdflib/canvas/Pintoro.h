#pragma once
// The drawing canvas over Cairo. Mode 2 (full quality) draws anti-aliased (per HighQuality)
// with opacity, dashes, caps, joins, miter limit, fill rules, clips and images; mode 1 (plain)
// draws aliased at whole pixels with none of those and no encoded images; mode 0 draws
// nothing. All coordinates are device pixels.
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdflib/canvas/GdiPlusBinding.h"
#include "pdflib/canvas/GenericCanvas.h"
#include "pdflib/canvas/GlyphMasks.h"
#include "pdflib/canvas/PageSurface.h"
#include "pdflib/image/Bitmap.h"

namespace orvane::pdf {

// A colour (red in the low byte) and an opacity 0..1 as ARGB: alpha = nearest integer of
// opacity × 255 (halves to even) in the top byte, then red, green, blue.
std::uint32_t ColorToARGB(std::uint32_t color, double opacity);

// A picture that is read anew, row by row, each time it is drawn, top row first. One bit a
// pixel: rows of (Width + 7) / 8 bytes, most significant bit leftmost, in two colours. 32 bits:
// rows of Width opaque pixels of four bytes, blue, green, red and 255.
// The pictures a TPDFBitRows made for its last few draws, kept by its owner for the next draw
// at the same size and in the same colours (a glyph of a bitmap font, drawn hundreds of times
// a page, at one or two pixels more or less as its edges fall on whole pixels).
class TPDFDrawnRows {
 public:
  TPDFDrawnRows() = default;
  ~TPDFDrawnRows();
  TPDFDrawnRows(const TPDFDrawnRows&) = delete;
  TPDFDrawnRows& operator=(const TPDFDrawnRows&) = delete;

  // Pictures are kept up to this many bytes each, kMaxPictures of them, and up to
  // kMaxTotalBytes in all the process keeps (a picture beyond that is made again at each draw).
  static constexpr std::size_t kMaxBytes = std::size_t{64} << 10;
  static constexpr std::size_t kMaxPictures = 6;
  static constexpr std::size_t kMaxTotalBytes = std::size_t{64} << 20;

 private:
  friend class TPDFPintoro;
  struct Picture {
    void* surface = nullptr;  // a cairo image surface, one reference held
    std::size_t bytes = 0;    // counted against kMaxTotalBytes
    int width = 0, height = 0;
    std::uint8_t colors[2][4] = {};
  };
  // The kept picture of that size and colours; nullptr when there is none.
  void* Find(int width, int height, const std::uint8_t colors[2][4]) const;
  // Keeps surface (a reference of its own), in place of the oldest picture when all are taken.
  void Keep(void* surface, int width, int height, const std::uint8_t colors[2][4]);
  static void Release(Picture& picture);
  std::vector<Picture> pictures_;
  std::size_t next_ = 0;  // the picture Keep replaces next when all are taken
};

struct TPDFBitRows {
  int Width = 0;
  int Height = 0;
  int BitsPerPixel = 1;
  // The colours of zero and one bits (red in the low byte); a colour not opaque is left out.
  // At 32 bits Colors[0] is that of zero samples, which ReadRows's false asks for.
  std::uint32_t Colors[2] = {0xFFFFFF, 0};
  bool Opaque[2] = {true, true};
  // Hands every row, top first, to the sink; false when the picture turned out all zero bits
  // (all zero samples), whatever rows were handed before.
  std::function<bool(const std::function<void(const std::uint8_t*)>&)> ReadRows;
  // Where the picture made for a draw is kept for the next; nullptr: made at each draw.
  TPDFDrawnRows* Kept = nullptr;
};

class TPDFPintoro : public TPDFGenericCanvas {
 public:
  TPDFPintoro();
  ~TPDFPintoro() override;
  TPDFPintoro(const TPDFPintoro&) = delete;
  TPDFPintoro& operator=(const TPDFPintoro&) = delete;

  // Plain mode on surface (not owned; it must outlive the canvas).
  void AttachCanvas(TPDFPageSurface& surface);
  // Full-quality mode on surface with the settings' switches; plain mode when the drawing
  // binding is not ready.
  void AttachCanvasGDIPlus(TPDFPageSurface& surface, const TGDIPlusSettings& settings);
  // Recording into a metafile stream or a device context has no counterpart here: these
  // record nothing, and a canvas left unattached draws nothing.
  void SetMetafileStream(int width, int height, std::string* stream);
  void SetDeviceContext(int width, int height, void* deviceContext);
  // 0 nothing attached, 1 plain, 2 full quality.
  std::uint8_t Mode() const { return mode_; }
  // The page's right and bottom edges in device pixels, once attached. Where an edge falls
  // inside the picture's last column or row, a clip or an upright picture that reaches it, or
  // comes within reach pixels of it, reaches on to the picture's edge: those pixels show the
  // page's painting, not the paper past its edge. Paths painted keep their edges.
  void SetPageEdges(double right, double bottom, double reach);

  void NewPath() override;
  void MoveTo(double x, double y) override;
  void LineTo(double x, double y) override;
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override;
  void QuadCurveTo(double x1, double y1, double x2, double y2) override;
  void ClosePath() override;
  void Stroke() override;
  void Fill() override;
  void FillAndStroke() override;
  void DrawGraphic(const TPDFGraphic& graphic, const double points[6]) override;

  // 1 non-zero winding, anything else even-odd.
  void SetFillMode(int rule);
  // The next painting (or EndPathNoPaint) also intersects the clip with its path, by rule.
  void SetPendingClip(int rule);
  // Ends the path without painting it, applying a pending clip.
  void EndPathNoPaint();
  // An identifier of the current clip: the same one while the clip has not changed; 0 outside
  // full-quality mode. The clip's paths are kept until the canvas is freed.
  std::uint32_t SaveClip();
  // Makes the clip saved under id current again (0: no clip).
  void RestoreClip(std::uint32_t id);
  // The device box that painting can still reach (the clip's extents within the surface) as
  // x0, y0, x1, y1; false outside full-quality mode or when nothing can be painted.
  bool PaintableArea(double box[4]) const;
  // Off: fills have hard edges on whole pixels, so that shapes laid edge to edge (the bands
  // of a shading) leave no faint seams between them. On again restores the settings' quality.
  void SetSmoothEdges(bool smooth);
  // Glyph masks: in full-quality mode with smooth edges, text filled in one colour may go
  // through a coverage mask per font, glyph, size and quarter-pixel position, made once, rather
  // than through the path.
  bool GlyphMasksUsable() const;
  // Queues the glyph whose origin lies at device point (x, y) for the next Fill, which paints it
  // in the fill colour; linear maps glyph space to device pixels (no translation) and tells
  // sizes apart. outline(canvas, dx, dy) adds the glyph's outline moved by (dx, dy) pixels; it is
  // called only while the mask is not yet made. False when the glyph cannot go through a mask
  // (empty, very large, far off): the caller then adds its outline to the path.
  bool AddGlyphMask(const void* font, std::string_view glyph, const double linear[4], double x, double y,
                    const std::function<void(TPDFGenericCanvas&, double, double)>& outline);
  // A transparency group: what is painted between BeginGroup and EndGroup is gathered apart
  // and then composited onto the page at opacity (0..1), in the blend mode and through the soft
  // mask in use at EndGroup. Groups nest (eight deep; deeper ones paint straight through); the
  // clip saved or restored inside a group is put back as it was at BeginGroup. Outside
  // full-quality mode painting goes straight onto the page.
  void BeginGroup();
  void EndGroup(double opacity);

  // Blend modes: how painting mixes with what lies below it (full-quality mode only).
  enum TBlendMode : std::uint8_t {
    kNormal, kMultiply, kScreen, kOverlay, kDarken, kLighten, kColorDodge, kColorBurn, kHardLight,
    kSoftLight, kDifference, kExclusion, kHue, kSaturation, kColor, kLuminosity
  };
  void SetBlendMode(TBlendMode mode);
  // Soft masks. The canvas holds one mask at a time, a coverage picture over part of the page
  // (or the whole page when its value outside the mask's box is not zero), known by the key it
  // was made under: a page with many masks never holds more than one. Made by drawing between
  // BeginSoftMask and EndSoftMask, apart from the page and from the clip; while UseSoftMask is
  // on, every painting is made apart and then laid onto the page through the held mask.
  struct TSoftMaskKey {
    const void* Source = nullptr;  // the mask's description, as its maker tells masks apart
    double Matrix[6] = {};         // the matrix it is drawn through
    bool operator==(const TSoftMaskKey&) const = default;
  };
  // Whether the held mask is key's and reaches over area (a device box x0, y0, x1, y1 that the
  // coming painting stays in; nullptr: all that the clip lets through).
  bool HoldsSoftMask(const TSoftMaskKey& key, const double area[4] = nullptr) const;
  // The device box of the open path and of the glyphs queued for its fill, widened by margin
  // pixels on every side; false when there is neither.
  bool PathExtents(double margin, double box[4]) const;
  // On: painting goes through the held mask (none held: painting as without a mask).
  void UseSoftMask(bool on);
  // Starts drawing a mask: the open path, pen, brush and clip are put aside, the clip becomes
  // the quadrilateral corners (device points x, y four times; nullptr: the whole page) and the
  // drawing starts from the backdrop colour (luminosity masks, red in the low byte) or from
  // nothing (alpha masks). Only the part over area (as for HoldsSoftMask) is drawn, so that a
  // mask used by one small painting never costs a page. False (nothing started) outside
  // full-quality mode or when masks are already being drawn four deep.
  bool BeginSoftMask(const double corners[8], bool luminosity, std::uint32_t backdrop, const double area[4] = nullptr);
  // Ends the mask drawing begun last: the held mask becomes its luminosity (0.30 red, 0.59
  // green, 0.11 blue) or its opacity, through transfer (256 steps), known by key; what was put
  // aside comes back.
  void EndSoftMask(const TSoftMaskKey& key, const std::uint8_t transfer[256]);
  // Ends the mask drawing begun last without changing the held mask (drawing failed).
  void AbandonSoftMask();
  // Dash lengths in pen widths, and the offset into the pattern in pen widths. An empty, an
  // all-zero or a negative or non-finite pattern draws solid lines.
  void SetDash(const std::vector<float>& dashes, double offset);

  // Images. Points are device pixels; the six numbers are the upper-left, upper-right and
  // lower-left corners. Streams hold PNG, BMP or JPEG file bytes; a stream that does not load
  // and a parallelogram without area draw nothing. In full-quality mode a stream drawn smaller
  // than its picture by more than a quarter is box-filtered down to its size on the page
  // first, whatever the image quality switch says, so that thin lines of a large scan stay.
  void DrawBitmap(const TBitmap& bitmap, double x, double y, double width, double height);
  // bitmap onto the parallelogram of three device points (upper-left, upper-right, lower-left).
  void DrawBitmapMatrix(const TBitmap& bitmap, const double points[6]);
  void DrawImageStream(std::string_view stream, bool colorManaged, double x, double y, double width, double height);
  void DrawImageStreamMatrix(std::string_view stream, const double points[6]);
  // A picture read row by row as it is drawn, reduced as its rows come when it is drawn much
  // smaller, so that a large scan is never held whole.
  void DrawBitRows(const TPDFBitRows& picture, const double points[6]);
  // A JPEG file drawn as DrawImageStreamMatrix draws pictures, with its colours converted to
  // sRGB from profile (an ICC profile; when empty, the one the file carries), but decoded row by
  // row at the smallest of libjpeg's scales not smaller than its size on the page, so that a
  // shrunk scan is never held whole. decoded receives the pixel size it was decoded at (0 x 0
  // when nothing was drawn).
  void DrawJpegStream(std::string_view stream, std::string_view profile, const double points[6], int decoded[2]);
  // Pixels whose red, green and blue each lie between those of low and high (colour values,
  // red in the low byte) are left out; the source rectangle is 0, 0, width, height pixels.
  void DrawImageStreamColorKey(std::string_view stream, std::uint32_t low, std::uint32_t high, int sourceWidth,
                               int sourceHeight, const double points[6]);
  // The source image re-encoded with the encoder of classId (BMP or PNG), appended to target;
  // false outside full-quality mode and when the source does not load.
  bool ConvertImageStream(std::string_view source, std::string& target, const TPDFClassId& classId);

  // Pen and brush, read at each painting.
  std::uint32_t FillColor = 0;    // red in the low byte
  std::uint32_t StrokeColor = 0;
  double PenWidth = 1;            // pixels
  std::int32_t LineCap = 0;       // PDF values 0 butt, 1 round, 2 square
  std::int32_t LineJoin = 0;      // 0 miter, 1 round, 2 bevel
  double MiterLimit = 10;
  double FillOpacity = 1;
  double StrokeOpacity = 1;
  TPDFClassId BmpEncoder{};
  TPDFClassId PngEncoder{};
  double CurrentX = 0, CurrentY = 0;  // last end point given to a path operation
  // A picture laid pixel on pixel onto whole pixels of the page (a glyph of a bitmap font, most
  // often) is mixed into the page's pixels here rather than through Cairo, giving the same
  // pixels; off: every picture goes through Cairo. DirectDraws counts the pictures laid so.
  bool DrawDirect = true;
  std::uint64_t DirectDraws = 0;

 private:
  struct State;
  void Paint(bool fill, bool stroke);
  void FinishPath();
  bool PointUsable(double& x, double& y) const;
  // Moves a point that lies on, past or within reach of a page edge inside the last pixel to
  // the picture's edge.
  void ReachPageEdges(double& x, double& y) const;
  // Paints the queued glyphs in the fill colour and empties the queue.
  void PaintGlyphMasks();
  // The device box of the queued glyphs; false when none are queued.
  bool QueuedGlyphsBox(double box[4]) const;
  // The colour painting uses: opacity counts in full-quality mode only.
  void SetSource(std::uint32_t color, double opacity);
  // filtered: the picture was already reduced to about its size on the page, and is drawn
  // smooth whenever the page is.
  void DrawSurface(void* image, double sourceWidth, double sourceHeight, const double points[6], bool filtered = false);
  // Mixes the picture straight into the target's pixels when it lies pixel on pixel on whole
  // pixels, box being where it covers them, under a clip of whole pixels with the normal blend
  // and no soft mask; false (nothing drawn) otherwise.
  bool DrawOntoPixels(void* image, double sourceWidth, double sourceHeight, const double points[6], const double box[4]);
  // Draws a loaded picture, first reduced to its size on the page when it shrinks.
  void DrawLoaded(void* image, const double points[6]);
  // Runs draw, which paints with the normal operator, through the blend mode and the soft mask
  // in use; (x0, y0, x1, y1) bounds, in device pixels, what draw can paint.
  void Composited(double x0, double y0, double x1, double y1, const std::function<void()>& draw);
  // The whole pixels of area (nullptr: everything) that the clip lets through on the page.
  void ReachableBox(const double area[4], int box[4]) const;
  // Puts back what the mask drawing begun last put aside.
  void PutBackAfterMask();
  std::unique_ptr<State> s_;
  TGDIPlusSettings settings_;
  std::uint8_t mode_ = 0;
  std::uint8_t fillRule_ = 2;
  bool smoothEdges_ = true;
  // Points from reachFrom_ up to reachTo_ (x, then y) move to reachTo_; none while no page
  // edge falls inside a pixel.
  double reachFrom_[2] = {INFINITY, INFINITY};
  double reachTo_[2] = {0, 0};
  TGlyphMaskCache glyphMasks_;
  std::vector<TPlacedGlyphMask> pendingGlyphs_;
  bool clipPending_ = false;
  bool clipChanged_ = true;
  std::uint32_t currentClip_ = 0;
  std::vector<float> dashes_;
  double dashOffset_ = 0;
};

}  // namespace orvane::pdf
