#include "pdflib/canvas/Pintoro.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "pdflib/base/WorkCancellation.h"
#include "pdflib/canvas/ImageStreams.h"

namespace orvane::pdf {

namespace {

// Cairo keeps coordinates in 24.8 fixed point; points beyond this bound are pulled in so that
// a far-away point cannot wrap around or put the context into an error state.
constexpr double kCoordinateBound = 4.0e6;

double Clamped(double v) { return std::clamp(v, -kCoordinateBound, kCoordinateBound); }

struct ClipPath {
  ClipPath(cairo_path_t* p, cairo_fill_rule_t r) : path(p), rule(r) {}
  ~ClipPath() { cairo_path_destroy(path); }
  ClipPath(const ClipPath&) = delete;
  ClipPath& operator=(const ClipPath&) = delete;
  cairo_path_t* path;
  cairo_fill_rule_t rule;
};
using ClipList = std::vector<std::shared_ptr<ClipPath>>;

// Widens box (x0, y0, x1, y1) to take in other.
void Unite(double box[4], const double other[4]) {
  box[0] = std::min(box[0], other[0]), box[1] = std::min(box[1], other[1]);
  box[2] = std::max(box[2], other[2]), box[3] = std::max(box[3], other[3]);
}

// Bytes of the pictures every TPDFDrawnRows of the process keeps.
std::atomic<std::size_t> keptRowsBytes{0};

struct SurfaceHandle {
  cairo_surface_t* surface;
  explicit SurfaceHandle(cairo_surface_t* s) : surface(s) {}
  ~SurfaceHandle() {
    if (surface) cairo_surface_destroy(surface);
  }
  SurfaceHandle(const SurfaceHandle&) = delete;
  SurfaceHandle& operator=(const SurfaceHandle&) = delete;
};

}  // namespace

std::uint32_t ColorToARGB(std::uint32_t color, double opacity) {
  const double o = opacity > 1 ? 1 : (opacity >= 0 ? opacity : 0);
  const auto alpha = static_cast<std::uint32_t>(std::nearbyint(o * 255));
  return alpha << 24 | (color & 0xFF) << 16 | (color & 0xFF00) | (color >> 16 & 0xFF);
}

struct TPDFPintoro::State {
  cairo_t* cr = nullptr;
  bool pathOpen = false;
  // Points the path holds, counted the way a figure-based path counts them: a segment adds
  // its start only when it opens a figure.
  int pointCount = 0;
  bool figureOpen = false;
  ClipList clip;                  // the paths intersected into the current clip, in order
  std::vector<ClipList> saved;    // saved clips; identifier = index + 1
  // The clip and its identifier at each open group's start.
  struct Group {
    ClipList clip;
    std::uint32_t currentClip;
    bool clipChanged;
    bool apart;  // painted on a surface of its own; false beyond kMaxGroupsApart
  };
  std::vector<Group> groups;
  // Blend mode and soft mask of painting; compositing while a painting is being made apart.
  cairo_operator_t blend = CAIRO_OPERATOR_OVER;
  bool useMask = false;
  bool compositing = false;
  // The held soft mask (A8) and where its top left pixel lies on the page.
  cairo_surface_t* mask = nullptr;
  int maskX = 0, maskY = 0;
  int maskKnown[4] = {0, 0, 0, 0};  // the box over which the held mask was drawn
  TSoftMaskKey maskKey;
  // What a mask drawing put aside, one per mask being drawn.
  struct MaskDrawing {
    cairo_path_t* path = nullptr;
    bool pathOpen = false;
    int pointCount = 0;
    bool figureOpen = false;
    double currentX = 0, currentY = 0;
    std::uint32_t fillColor = 0, strokeColor = 0;
    double penWidth = 1, miterLimit = 10, fillOpacity = 1, strokeOpacity = 1;
    std::int32_t lineCap = 0, lineJoin = 0;
    std::uint8_t fillRule = 2;
    bool clipPending = false;
    ClipList clip;
    std::uint32_t currentClip = 0;
    bool clipChanged = true;
    std::vector<float> dashes;
    double dashOffset = 0;
    bool smoothEdges = true;
    cairo_operator_t blend = CAIRO_OPERATOR_OVER;
    bool useMask = false;
    bool luminosity = false;
    std::uint32_t backdrop = 0;
    int known[4] = {0, 0, 0, 0};
  };
  std::vector<MaskDrawing> maskDrawings;
  // Counts the changes of Cairo's clip and target; the clip's pixel rectangles found at
  // clipEpoch == clipRectsEpoch (usable: the clip lets whole pixels through) stand until then.
  std::uint64_t clipEpoch = 1;
  std::uint64_t clipRectsEpoch = 0;
  bool clipRectsUsable = false;
  std::vector<std::array<std::int64_t, 4>> clipRects;  // x0, y0, x1, y1
  ~State() {
    for (MaskDrawing& d : maskDrawings) cairo_path_destroy(d.path);
    if (mask) cairo_surface_destroy(mask);
    if (cr) cairo_destroy(cr);
  }
};

TPDFPintoro::TPDFPintoro() : s_(std::make_unique<State>()) {}

TPDFPintoro::~TPDFPintoro() = default;

void TPDFPintoro::SetMetafileStream(int, int, std::string*) {}

void TPDFPintoro::SetDeviceContext(int, int, void*) {}

void TPDFPintoro::AttachCanvas(TPDFPageSurface& surface) {
  if (s_->cr) cairo_destroy(s_->cr);
  s_->cr = nullptr;
  mode_ = 0;
  if (!surface.CairoSurface()) return;
  s_->cr = cairo_create(surface.CairoSurface());
  ++s_->clipEpoch;
  cairo_set_antialias(s_->cr, CAIRO_ANTIALIAS_NONE);
  // Plain drawing: alternate filling, round pens, no clip, no opacity.
  cairo_set_fill_rule(s_->cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_set_line_cap(s_->cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(s_->cr, CAIRO_LINE_JOIN_ROUND);
  mode_ = 1;
}

void TPDFPintoro::AttachCanvasGDIPlus(TPDFPageSurface& surface, const TGDIPlusSettings& settings) {
  settings_ = settings;
  const std::u16string_view library = settings.LibraryPath.empty() ? u"gdiplus.dll" : settings.LibraryPath;
  if (LoadGdiPlus(library) != kGdiPlusReady) {
    AttachCanvas(surface);
    return;
  }
  AttachCanvas(surface);
  if (mode_ == 0) return;
  FindImageEncoder(u"image/bmp", BmpEncoder);
  FindImageEncoder(u"image/png", PngEncoder);
  cairo_set_antialias(s_->cr, settings.HighQuality ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
  cairo_set_fill_rule(s_->cr, CAIRO_FILL_RULE_EVEN_ODD);
  mode_ = 2;
}

void TPDFPintoro::SetPageEdges(double right, double bottom, double reach) {
  if (!s_->cr) return;
  cairo_surface_t* target = cairo_get_target(s_->cr);
  const double edges[2] = {right, bottom};
  const int sides[2] = {cairo_image_surface_get_width(target), cairo_image_surface_get_height(target)};
  for (int i = 0; i < 2; ++i) {
    // Only an edge inside the last pixel counts.
    const bool inside = std::isfinite(edges[i]) && edges[i] > sides[i] - 1 && edges[i] < sides[i];
    reachFrom_[i] = inside ? edges[i] - (std::isfinite(reach) ? std::clamp(reach, 0.0, 1.0) : 0.0) : INFINITY;
    reachTo_[i] = sides[i];
  }
}

void TPDFPintoro::ReachPageEdges(double& x, double& y) const {
  if (x >= reachFrom_[0] && x < reachTo_[0]) x = reachTo_[0];
  if (y >= reachFrom_[1] && y < reachTo_[1]) y = reachTo_[1];
}

bool TPDFPintoro::PointUsable(double& x, double& y) const {
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  x = Clamped(x);
  y = Clamped(y);
  if (mode_ == 1) {
    x = std::nearbyint(x);
    y = std::nearbyint(y);
  }
  return true;
}

void TPDFPintoro::NewPath() {
  pendingGlyphs_.clear();
  s_->pathOpen = mode_ != 0;
  s_->pointCount = 0;
  s_->figureOpen = false;
  if (s_->cr) cairo_new_path(s_->cr);
}

void TPDFPintoro::MoveTo(double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  CurrentX = x, CurrentY = y;
  if (!s_->pathOpen || !PointUsable(x, y)) return;
  cairo_move_to(s_->cr, x, y);
  s_->figureOpen = false;
}

void TPDFPintoro::LineTo(double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  const double fromX = CurrentX, fromY = CurrentY;
  CurrentX = x, CurrentY = y;
  if (!s_->pathOpen || !PointUsable(x, y)) return;
  if (!cairo_has_current_point(s_->cr)) {
    double fx = fromX, fy = fromY;
    PointUsable(fx, fy);
    cairo_move_to(s_->cr, fx, fy);
  }
  cairo_line_to(s_->cr, x, y);
  s_->pointCount += s_->figureOpen ? 1 : 2;
  s_->figureOpen = true;
}

void TPDFPintoro::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2) || !std::isfinite(x3) ||
      !std::isfinite(y3))
    return;
  const double fromX = CurrentX, fromY = CurrentY;
  CurrentX = x3, CurrentY = y3;
  if (!s_->pathOpen) return;
  PointUsable(x1, y1);
  PointUsable(x2, y2);
  PointUsable(x3, y3);
  if (!cairo_has_current_point(s_->cr)) {
    double fx = fromX, fy = fromY;
    PointUsable(fx, fy);
    cairo_move_to(s_->cr, fx, fy);
  }
  cairo_curve_to(s_->cr, x1, y1, x2, y2, x3, y3);
  s_->pointCount += s_->figureOpen ? 3 : 4;
  s_->figureOpen = true;
}

void TPDFPintoro::QuadCurveTo(double x1, double y1, double x2, double y2) {
  // The quadratic's control point becomes the two cubic ones at two thirds of the way.
  const double cx = CurrentX, cy = CurrentY;
  CurveTo(cx + (x1 - cx) * 2 / 3, cy + (y1 - cy) * 2 / 3, x1 + (x2 - x1) / 3, y1 + (y2 - y1) / 3, x2, y2);
}

void TPDFPintoro::ClosePath() {
  if (s_->pathOpen && cairo_has_current_point(s_->cr)) {
    cairo_close_path(s_->cr);
    s_->figureOpen = false;
  }
}

void TPDFPintoro::SetFillMode(int rule) {
  fillRule_ = rule == 1 ? 1 : 2;
  if (s_->cr && mode_ == 2)
    cairo_set_fill_rule(s_->cr, fillRule_ == 1 ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
}

void TPDFPintoro::SetPendingClip(int rule) {
  SetFillMode(rule);
  clipPending_ = true;
  clipChanged_ = true;
}

bool TPDFPintoro::PaintableArea(double box[4]) const {
  if (mode_ != 2 || !s_->cr) return false;
  cairo_clip_extents(s_->cr, &box[0], &box[1], &box[2], &box[3]);
  return box[2] > box[0] && box[3] > box[1];
}

void TPDFPintoro::SetSmoothEdges(bool smooth) {
  if (mode_ != 2 || !s_->cr) return;
  smoothEdges_ = smooth;
  cairo_set_antialias(s_->cr, smooth && settings_.HighQuality ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

bool TPDFPintoro::GlyphMasksUsable() const { return mode_ == 2 && s_->cr && settings_.HighQuality && smoothEdges_; }

bool TPDFPintoro::AddGlyphMask(const void* font, std::string_view glyph, const double linear[4], double x, double y,
                               const std::function<void(TPDFGenericCanvas&, double, double)>& outline) {
  // Far-off glyphs take the path, whose points are bounded.
  if (!GlyphMasksUsable() || !s_->pathOpen || !(std::fabs(x) < 1e6) || !(std::fabs(y) < 1e6)) return false;
  // The origin snaps to the nearest quarter pixel, and on a level baseline to the nearest
  // whole pixel row (a line's glyphs then share their masks); the mask is made with it there.
  const bool level = linear[1] == 0;
  double pixelX = std::floor(x), pixelY = level ? std::nearbyint(y) : std::floor(y);
  int quarterX = static_cast<int>(std::nearbyint((x - pixelX) * 4));
  int quarterY = level ? 0 : static_cast<int>(std::nearbyint((y - pixelY) * 4));
  if (quarterX == 4) quarterX = 0, pixelX += 1;
  if (quarterY == 4) quarterY = 0, pixelY += 1;
  TGlyphMaskCache::Key key;
  key.Font = font;
  std::copy(linear, linear + 4, key.Linear);
  key.Phase = static_cast<std::uint8_t>(quarterY * 4 + quarterX);
  key.Glyph = glyph;
  const TGlyphMask* mask = glyphMasks_.Find(key);
  if (!mask) {
    TGlyphOutlineRecorder recorder;
    outline(recorder, quarterX / 4.0 - x, quarterY / 4.0 - y);
    TGlyphMask made;
    // Larger glyphs are few on a page and are filled as paths.
    if (!recorder.Rasterize(made, 256)) made = TGlyphMask();
    // The queued glyphs point into the cache: when storing empties it, they are painted
    // first, in the fill colour and under the clip that their fill would paint them with.
    if (!pendingGlyphs_.empty() && glyphMasks_.Evicts(key, made)) PaintGlyphMasks();
    mask = glyphMasks_.Store(key, std::move(made));
  }
  if (mask->Width == 0) return false;
  pendingGlyphs_.push_back({mask, static_cast<int>(pixelX), static_cast<int>(pixelY)});
  return true;
}

void TPDFPintoro::SetSource(std::uint32_t color, double opacity) {
  const std::uint32_t argb = mode_ == 2 ? ColorToARGB(color, opacity) : ColorToARGB(color, 1);
  cairo_set_source_rgba(s_->cr, (argb >> 16 & 0xFF) / 255.0, (argb >> 8 & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                        (argb >> 24) / 255.0);
}

void TPDFPintoro::PaintGlyphMasks() {
  cairo_t* cr = s_->cr;
  SetSource(FillColor, FillOpacity);
  // Runs are painted in bands of at most this many pixels' mask, so that glyphs scattered far
  // apart never ask for a huge one.
  constexpr std::int64_t kMaxRunPixels = 1 << 22;
  std::size_t first = 0;
  while (first < pendingGlyphs_.size()) {
    std::vector<TPlacedGlyphMask> run;
    std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (; first < pendingGlyphs_.size(); ++first) {
      const TPlacedGlyphMask& p = pendingGlyphs_[first];
      const std::int64_t gx0 = p.X + p.Mask->Left, gy0 = p.Y + p.Mask->Top;
      const std::int64_t gx1 = gx0 + p.Mask->Width, gy1 = gy0 + p.Mask->Height;
      if (!run.empty()) {
        const std::int64_t nx0 = std::min(x0, gx0), ny0 = std::min(y0, gy0);
        const std::int64_t nx1 = std::max(x1, gx1), ny1 = std::max(y1, gy1);
        if ((nx1 - nx0) * (ny1 - ny0) > kMaxRunPixels) break;
        x0 = nx0, y0 = ny0, x1 = nx1, y1 = ny1;
      } else {
        x0 = gx0, y0 = gy0, x1 = gx1, y1 = gy1;
      }
      run.push_back(p);
    }
    const int left = static_cast<int>(x0), top = static_cast<int>(y0);
    const int width = static_cast<int>(x1 - x0), height = static_cast<int>(y1 - y0);
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    if (cairo_surface_status(mask) == CAIRO_STATUS_SUCCESS) {
      cairo_surface_flush(mask);
      AddGlyphMasks(run, left, top, cairo_image_surface_get_data(mask),
                    static_cast<std::size_t>(cairo_image_surface_get_stride(mask)));
      cairo_surface_mark_dirty(mask);
      Composited(left, top, left + width, top + height, [&] { cairo_mask_surface(cr, mask, left, top); });
    }
    cairo_surface_destroy(mask);
  }
  pendingGlyphs_.clear();
}

void TPDFPintoro::SetDash(const std::vector<float>& dashes, double offset) {
  dashes_ = dashes;
  dashOffset_ = offset;
}

void TPDFPintoro::Stroke() { Paint(false, true); }
void TPDFPintoro::Fill() { Paint(true, false); }
void TPDFPintoro::FillAndStroke() { Paint(true, true); }

void TPDFPintoro::Paint(bool fill, bool stroke) {
  if (!s_->pathOpen) {
    FinishPath();
    return;
  }
  cairo_t* cr = s_->cr;
  // A path of exactly two points gets a zero-length line at its end, so that a lone segment
  // is drawn like any other path.
  if (mode_ == 2 && s_->pointCount == 2 && cairo_has_current_point(cr)) {
    double x, y;
    cairo_get_current_point(cr, &x, &y);
    cairo_line_to(cr, x, y);
  }
  if (stroke) {
    double width = std::isfinite(PenWidth) ? std::clamp(PenWidth, 0.0, kCoordinateBound) : 1.0;
    if (mode_ == 1) {
      width = std::max(1.0, std::nearbyint(width));
      cairo_set_dash(cr, nullptr, 0, 0);
    } else {
      // A zero width draws the thinnest line the device shows.
      if (width <= 0) width = 1;
      static const cairo_line_join_t joins[] = {CAIRO_LINE_JOIN_MITER, CAIRO_LINE_JOIN_ROUND, CAIRO_LINE_JOIN_BEVEL};
      static const cairo_line_cap_t caps[] = {CAIRO_LINE_CAP_BUTT, CAIRO_LINE_CAP_ROUND, CAIRO_LINE_CAP_SQUARE};
      cairo_set_line_join(cr, joins[LineJoin >= 0 && LineJoin <= 2 ? LineJoin : 0]);
      cairo_set_line_cap(cr, caps[LineCap >= 0 && LineCap <= 2 ? LineCap : 0]);
      cairo_set_miter_limit(cr, std::isfinite(MiterLimit) ? std::clamp(MiterLimit, 1.0, 1e4) : 10.0);
      // Cairo refuses (for good) a pattern with a negative or non-finite length or with no
      // length at all; such a pattern draws solid.
      std::vector<double> pattern;
      bool usable = !dashes_.empty() && std::isfinite(dashOffset_);
      double total = 0;
      for (float d : dashes_) {
        if (!std::isfinite(d) || d < 0) usable = false;
        pattern.push_back(Clamped(static_cast<double>(d) * width));
        total += pattern.back();
      }
      if (usable && total > 0) {
        cairo_set_dash(cr, pattern.data(), static_cast<int>(pattern.size()), Clamped(dashOffset_ * width));
      } else {
        cairo_set_dash(cr, nullptr, 0, 0);
      }
    }
    cairo_set_line_width(cr, width);
  }
  double box[4] = {0, 0, 0, 0};
  if (s_->useMask && s_->mask && !s_->compositing) {
    // Only a painting made apart needs to know how far it reaches: its path and, for a fill,
    // the glyphs queued for it, which the path does not hold.
    bool reaches = false;
    if (cairo_has_current_point(cr)) {
      if (stroke) {
        cairo_stroke_extents(cr, &box[0], &box[1], &box[2], &box[3]);
      } else {
        cairo_fill_extents(cr, &box[0], &box[1], &box[2], &box[3]);
      }
      reaches = box[0] < box[2] && box[1] < box[3];
    }
    double glyphs[4];
    if (fill && QueuedGlyphsBox(glyphs)) {
      if (reaches) {
        Unite(box, glyphs);
      } else {
        std::copy(glyphs, glyphs + 4, box);
      }
    }
  }
  Composited(box[0], box[1], box[2], box[3], [&] {
    if (fill) {
      SetSource(FillColor, FillOpacity);
      cairo_fill_preserve(cr);
      if (!pendingGlyphs_.empty()) PaintGlyphMasks();
    }
    if (stroke) {
      SetSource(StrokeColor, StrokeOpacity);
      cairo_stroke_preserve(cr);
    }
  });
  FinishPath();
}

void TPDFPintoro::Composited(double x0, double y0, double x1, double y1, const std::function<void()>& draw) {
  cairo_t* cr = s_->cr;
  const bool masked = s_->useMask && s_->mask;
  if (mode_ != 2 || s_->compositing || (!masked && s_->blend == CAIRO_OPERATOR_OVER)) {
    draw();
    return;
  }
  if (!masked) {
    cairo_set_operator(cr, s_->blend);
    draw();
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    return;
  }
  // Nothing shows outside the held mask: the painting is made apart over the pixels where both
  // meet, and laid onto the page through the mask.
  const double left = std::max(std::floor(x0) - 1, static_cast<double>(s_->maskX));
  const double top = std::max(std::floor(y0) - 1, static_cast<double>(s_->maskY));
  const double right = std::min(std::ceil(x1) + 1, static_cast<double>(s_->maskX + cairo_image_surface_get_width(s_->mask)));
  const double bottom =
      std::min(std::ceil(y1) + 1, static_cast<double>(s_->maskY + cairo_image_surface_get_height(s_->mask)));
  if (!(left < right && top < bottom)) return;
  cairo_path_t* open = cairo_copy_path(cr);
  cairo_save(cr);
  cairo_new_path(cr);
  cairo_rectangle(cr, left, top, right - left, bottom - top);
  cairo_clip(cr);
  cairo_append_path(cr, open);
  cairo_path_destroy(open);
  cairo_push_group(cr);
  ++s_->clipEpoch;
  s_->compositing = true;
  draw();
  s_->compositing = false;
  cairo_pop_group_to_source(cr);
  cairo_set_operator(cr, s_->blend);
  cairo_mask_surface(cr, s_->mask, s_->maskX, s_->maskY);
  cairo_restore(cr);
  ++s_->clipEpoch;
}

void TPDFPintoro::EndPathNoPaint() { FinishPath(); }

void TPDFPintoro::FinishPath() {
  cairo_t* cr = s_->cr;
  if (cr && mode_ == 2 && clipPending_ && s_->pathOpen) {
    const cairo_fill_rule_t rule = fillRule_ == 1 ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD;
    auto clipPath = std::make_shared<ClipPath>(cairo_copy_path(cr), rule);
    cairo_path_t* path = clipPath->path;
    bool reached = false;
    for (int i = 0; path->status == CAIRO_STATUS_SUCCESS && i < path->num_data; i += path->data[i].header.length) {
      for (int j = 1; j < path->data[i].header.length; ++j) {
        cairo_path_data_t& point = path->data[i + j];
        const double x = point.point.x, y = point.point.y;
        ReachPageEdges(point.point.x, point.point.y);
        reached = reached || point.point.x != x || point.point.y != y;
      }
    }
    if (reached) {
      cairo_new_path(cr);
      cairo_append_path(cr, path);
    }
    cairo_set_fill_rule(cr, rule);
    cairo_clip(cr);
    ++s_->clipEpoch;
    s_->clip.push_back(std::move(clipPath));
    currentClip_ = 0;
  }
  clipPending_ = false;
  pendingGlyphs_.clear();
  if (cr) cairo_new_path(cr);
  s_->pathOpen = false;
  s_->pointCount = 0;
  s_->figureOpen = false;
}

std::uint32_t TPDFPintoro::SaveClip() {
  if (mode_ != 2) return 0;
  if (!clipChanged_ && currentClip_ != 0) return currentClip_;
  clipChanged_ = false;
  s_->saved.push_back(s_->clip);
  currentClip_ = static_cast<std::uint32_t>(s_->saved.size());
  return currentClip_;
}

void TPDFPintoro::RestoreClip(std::uint32_t id) {
  if (mode_ != 2 || id == currentClip_ || id > s_->saved.size()) return;
  currentClip_ = id;
  cairo_t* cr = s_->cr;
  s_->clip = id ? s_->saved[id - 1] : ClipList{};
  // The clip paths are replayed onto a fresh clip; the open path is kept aside meanwhile.
  cairo_path_t* open = cairo_copy_path(cr);
  const cairo_fill_rule_t rule = cairo_get_fill_rule(cr);
  cairo_reset_clip(cr);
  ++s_->clipEpoch;
  for (const auto& c : s_->clip) {
    cairo_new_path(cr);
    cairo_append_path(cr, c->path);
    cairo_set_fill_rule(cr, c->rule);
    cairo_clip(cr);
  }
  cairo_set_fill_rule(cr, rule);
  cairo_new_path(cr);
  cairo_append_path(cr, open);
  cairo_path_destroy(open);
}

namespace {

// Each group painted apart takes a surface the size of the clip, so only so many nest; deeper
// ones paint straight onto the one they are in.
constexpr std::size_t kMaxGroupsApart = 8;

}  // namespace

void TPDFPintoro::BeginGroup() {
  if (mode_ != 2) return;
  const bool apart = s_->groups.size() < kMaxGroupsApart;
  s_->groups.push_back({s_->clip, currentClip_, clipChanged_, apart});
  if (apart) cairo_push_group(s_->cr);
  ++s_->clipEpoch;
}

void TPDFPintoro::EndGroup(double opacity) {
  if (mode_ != 2 || s_->groups.empty()) return;
  if (!s_->groups.back().apart) {
    s_->groups.pop_back();
    return;
  }
  cairo_t* cr = s_->cr;
  // The open path belongs to the page, not to the group's state.
  cairo_path_t* open = cairo_copy_path(cr);
  cairo_pattern_t* group = cairo_pop_group(cr);
  ++s_->clipEpoch;
  const double o = std::isfinite(opacity) ? std::clamp(opacity, 0.0, 1.0) : 1.0;
  double box[4];
  cairo_clip_extents(cr, &box[0], &box[1], &box[2], &box[3]);
  Composited(box[0], box[1], box[2], box[3], [&] {
    cairo_set_source(cr, group);
    cairo_paint_with_alpha(cr, o);
  });
  cairo_pattern_destroy(group);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_new_path(cr);
  cairo_append_path(cr, open);
  cairo_path_destroy(open);
  // Popping the group put Cairo's clip back to the one at its start.
  State::Group& g = s_->groups.back();
  s_->clip = std::move(g.clip);
  currentClip_ = g.currentClip;
  clipChanged_ = g.clipChanged;
  s_->groups.pop_back();
}

void TPDFPintoro::SetBlendMode(TBlendMode mode) {
  static const cairo_operator_t operators[] = {
      CAIRO_OPERATOR_OVER,        CAIRO_OPERATOR_MULTIPLY,    CAIRO_OPERATOR_SCREEN,     CAIRO_OPERATOR_OVERLAY,
      CAIRO_OPERATOR_DARKEN,      CAIRO_OPERATOR_LIGHTEN,     CAIRO_OPERATOR_COLOR_DODGE, CAIRO_OPERATOR_COLOR_BURN,
      CAIRO_OPERATOR_HARD_LIGHT,  CAIRO_OPERATOR_SOFT_LIGHT,  CAIRO_OPERATOR_DIFFERENCE, CAIRO_OPERATOR_EXCLUSION,
      CAIRO_OPERATOR_HSL_HUE,     CAIRO_OPERATOR_HSL_SATURATION, CAIRO_OPERATOR_HSL_COLOR, CAIRO_OPERATOR_HSL_LUMINOSITY};
  s_->blend = mode < std::size(operators) ? operators[mode] : CAIRO_OPERATOR_OVER;
}

void TPDFPintoro::ReachableBox(const double area[4], int box[4]) const {
  cairo_t* cr = s_->cr;
  double c[4];
  cairo_clip_extents(cr, &c[0], &c[1], &c[2], &c[3]);
  if (area) {
    c[0] = std::max(c[0], area[0]), c[1] = std::max(c[1], area[1]);
    c[2] = std::min(c[2], area[2]), c[3] = std::min(c[3], area[3]);
  }
  const double width = cairo_image_surface_get_width(cairo_get_target(cr));
  const double height = cairo_image_surface_get_height(cairo_get_target(cr));
  box[0] = static_cast<int>(std::clamp(std::floor(c[0]) - 1, 0.0, width));
  box[1] = static_cast<int>(std::clamp(std::floor(c[1]) - 1, 0.0, height));
  box[2] = static_cast<int>(std::clamp(std::ceil(c[2]) + 1, 0.0, width));
  box[3] = static_cast<int>(std::clamp(std::ceil(c[3]) + 1, 0.0, height));
  if (box[2] < box[0] || box[3] < box[1] || !std::isfinite(c[0] + c[1] + c[2] + c[3])) box[0] = box[1] = box[2] = box[3] = 0;
}

bool TPDFPintoro::HoldsSoftMask(const TSoftMaskKey& key, const double area[4]) const {
  if (!s_->mask || !(s_->maskKey == key)) return false;
  int box[4];
  ReachableBox(area, box);
  const int* k = s_->maskKnown;
  return box[0] >= box[2] || box[1] >= box[3] || (box[0] >= k[0] && box[1] >= k[1] && box[2] <= k[2] && box[3] <= k[3]);
}

bool TPDFPintoro::QueuedGlyphsBox(double box[4]) const {
  if (pendingGlyphs_.empty()) return false;
  box[0] = box[1] = INFINITY;
  box[2] = box[3] = -INFINITY;
  for (const TPlacedGlyphMask& p : pendingGlyphs_) {
    const double x0 = static_cast<double>(p.X) + p.Mask->Left, y0 = static_cast<double>(p.Y) + p.Mask->Top;
    const double glyph[4] = {x0, y0, x0 + p.Mask->Width, y0 + p.Mask->Height};
    Unite(box, glyph);
  }
  return true;
}

bool TPDFPintoro::PathExtents(double margin, double box[4]) const {
  if (!s_->cr || !s_->pathOpen) return false;
  const bool path = cairo_has_current_point(s_->cr);
  if (path) cairo_path_extents(s_->cr, &box[0], &box[1], &box[2], &box[3]);
  double glyphs[4];
  if (QueuedGlyphsBox(glyphs)) {
    if (path) {
      Unite(box, glyphs);
    } else {
      std::copy(glyphs, glyphs + 4, box);
    }
  } else if (!path) {
    return false;
  }
  const double m = std::isfinite(margin) ? std::clamp(margin, 0.0, kCoordinateBound) : kCoordinateBound;
  box[0] -= m, box[1] -= m, box[2] += m, box[3] += m;
  return true;
}

void TPDFPintoro::UseSoftMask(bool on) { s_->useMask = on; }

namespace {

// Masks drawn inside the drawing of masks nest at most this deep.
constexpr std::size_t kMaxMaskDrawings = 4;

}  // namespace

bool TPDFPintoro::BeginSoftMask(const double corners[8], bool luminosity, std::uint32_t backdrop, const double area[4]) {
  if (mode_ != 2 || !s_->cr || s_->maskDrawings.size() >= kMaxMaskDrawings || s_->compositing) return false;
  cairo_t* cr = s_->cr;
  State::MaskDrawing d;
  d.path = cairo_copy_path(cr);
  d.pathOpen = s_->pathOpen, d.pointCount = s_->pointCount, d.figureOpen = s_->figureOpen;
  d.currentX = CurrentX, d.currentY = CurrentY;
  d.fillColor = FillColor, d.strokeColor = StrokeColor, d.penWidth = PenWidth, d.miterLimit = MiterLimit;
  d.fillOpacity = FillOpacity, d.strokeOpacity = StrokeOpacity, d.lineCap = LineCap, d.lineJoin = LineJoin;
  d.fillRule = fillRule_, d.clipPending = clipPending_;
  d.clip = s_->clip, d.currentClip = currentClip_, d.clipChanged = clipChanged_;
  d.dashes = dashes_, d.dashOffset = dashOffset_, d.smoothEdges = smoothEdges_;
  d.blend = s_->blend, d.useMask = s_->useMask;
  d.luminosity = luminosity, d.backdrop = backdrop;
  ReachableBox(area, d.known);
  const int* known = d.known;
  s_->maskDrawings.push_back(std::move(d));
  // Queued glyphs belong to a painting of the page, never to the mask.
  pendingGlyphs_.clear();
  cairo_save(cr);
  cairo_new_path(cr);
  cairo_reset_clip(cr);
  cairo_rectangle(cr, known[0], known[1], known[2] - known[0], known[3] - known[1]);
  cairo_clip(cr);
  if (corners) {
    bool usable = true;
    for (int i = 0; i < 8; ++i) usable = usable && std::isfinite(corners[i]);
    if (usable) {
      for (int i = 0; i < 4; ++i) {
        double x = Clamped(corners[2 * i]), y = Clamped(corners[2 * i + 1]);
        ReachPageEdges(x, y);
        cairo_line_to(cr, x, y);
      }
      cairo_close_path(cr);
      cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
      cairo_clip(cr);
    }
  }
  cairo_push_group_with_content(cr, CAIRO_CONTENT_COLOR_ALPHA);
  ++s_->clipEpoch;
  if (luminosity) {
    cairo_set_source_rgb(cr, (backdrop & 0xFF) / 255.0, (backdrop >> 8 & 0xFF) / 255.0, (backdrop >> 16 & 0xFF) / 255.0);
    cairo_paint(cr);
  }
  // The mask's drawing starts as a page does: no path, no clip of its own, normal painting.
  s_->pathOpen = false, s_->pointCount = 0, s_->figureOpen = false;
  clipPending_ = false;
  s_->clip.clear();
  currentClip_ = 0;
  clipChanged_ = true;
  s_->blend = CAIRO_OPERATOR_OVER;
  s_->useMask = false;
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  return true;
}

namespace {

// Luminosity of a pixel's colour, 0..255, as a mask reads it.
inline unsigned Luminosity(unsigned red, unsigned green, unsigned blue) {
  return (red * 30 + green * 59 + blue * 11 + 50) / 100;
}

}  // namespace

void TPDFPintoro::EndSoftMask(const TSoftMaskKey& key, const std::uint8_t transfer[256]) {
  if (s_->maskDrawings.empty()) return;
  cairo_t* cr = s_->cr;
  cairo_pattern_t* pattern = cairo_pop_group(cr);
  cairo_restore(cr);
  const State::MaskDrawing& d = s_->maskDrawings.back();
  const unsigned outside =
      d.luminosity ? transfer[Luminosity(d.backdrop & 0xFF, d.backdrop >> 8 & 0xFF, d.backdrop >> 16 & 0xFF)] : transfer[0];
  cairo_surface_t* drawn = nullptr;
  double dx = 0, dy = 0;
  if (cairo_pattern_get_surface(pattern, &drawn) == CAIRO_STATUS_SUCCESS &&
      cairo_surface_get_type(drawn) == CAIRO_SURFACE_TYPE_IMAGE) {
    cairo_surface_flush(drawn);
    cairo_surface_get_device_offset(drawn, &dx, &dy);
  } else {
    drawn = nullptr;
  }
  // The drawing's pixels lie at (-dx, -dy) on the page; outside them the mask is the value of
  // the backdrop (luminosity) or of nothing (alpha). The mask covers the box it was drawn over
  // when that value shows, else only the drawing.
  const int drawnX = static_cast<int>(std::lround(-dx)), drawnY = static_cast<int>(std::lround(-dy));
  const int drawnWidth = drawn ? cairo_image_surface_get_width(drawn) : 0;
  const int drawnHeight = drawn ? cairo_image_surface_get_height(drawn) : 0;
  int x = d.known[0], y = d.known[1], width = d.known[2] - d.known[0], height = d.known[3] - d.known[1];
  if (outside == 0) x = drawnX, y = drawnY, width = drawnWidth, height = drawnHeight;
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, std::max(width, 0), std::max(height, 0));
  if (cairo_surface_status(mask) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(mask);
    unsigned char* out = cairo_image_surface_get_data(mask);
    const int outStride = cairo_image_surface_get_stride(mask);
    const unsigned char* in = drawn ? cairo_image_surface_get_data(drawn) : nullptr;
    const int inStride = drawn ? cairo_image_surface_get_stride(drawn) : 0;
    for (int row = 0; row < height; ++row) {
      unsigned char* o = out + static_cast<std::size_t>(row) * outStride;
      std::fill(o, o + width, static_cast<unsigned char>(outside));
      const int sy = y + row - drawnY;
      if (!in || sy < 0 || sy >= drawnHeight) continue;
      const int from = std::max(drawnX, x), to = std::min(drawnX + drawnWidth, x + width);
      const auto* px = reinterpret_cast<const std::uint32_t*>(in + static_cast<std::size_t>(sy) * inStride);
      for (int col = from; col < to; ++col) {
        const std::uint32_t p = px[col - drawnX];
        const unsigned alpha = p >> 24;
        unsigned value;
        if (d.luminosity) {
          // Premultiplied over an opaque backdrop, so the stored colour is the colour itself.
          value = Luminosity(p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF);
        } else {
          value = alpha;
        }
        o[col - x] = transfer[value];
      }
    }
    cairo_surface_mark_dirty(mask);
    if (s_->mask) cairo_surface_destroy(s_->mask);
    s_->mask = mask;
    s_->maskX = x, s_->maskY = y;
    std::copy(d.known, d.known + 4, s_->maskKnown);
    s_->maskKey = key;
  } else {
    cairo_surface_destroy(mask);
  }
  cairo_pattern_destroy(pattern);
  PutBackAfterMask();
}

void TPDFPintoro::AbandonSoftMask() {
  if (s_->maskDrawings.empty()) return;
  cairo_pattern_destroy(cairo_pop_group(s_->cr));
  cairo_restore(s_->cr);
  PutBackAfterMask();
}

void TPDFPintoro::PutBackAfterMask() {
  cairo_t* cr = s_->cr;
  State::MaskDrawing& d = s_->maskDrawings.back();
  ++s_->clipEpoch;
  cairo_new_path(cr);
  cairo_append_path(cr, d.path);
  cairo_path_destroy(d.path);
  d.path = nullptr;
  s_->pathOpen = d.pathOpen, s_->pointCount = d.pointCount, s_->figureOpen = d.figureOpen;
  CurrentX = d.currentX, CurrentY = d.currentY;
  FillColor = d.fillColor, StrokeColor = d.strokeColor, PenWidth = d.penWidth, MiterLimit = d.miterLimit;
  FillOpacity = d.fillOpacity, StrokeOpacity = d.strokeOpacity, LineCap = d.lineCap, LineJoin = d.lineJoin;
  fillRule_ = d.fillRule, clipPending_ = d.clipPending;
  s_->clip = std::move(d.clip), currentClip_ = d.currentClip, clipChanged_ = d.clipChanged;
  dashes_ = std::move(d.dashes), dashOffset_ = d.dashOffset;
  SetSmoothEdges(d.smoothEdges);
  s_->blend = d.blend, s_->useMask = d.useMask;
  cairo_set_fill_rule(cr, fillRule_ == 1 ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  s_->maskDrawings.pop_back();
}

// --- Images -------------------------------------------------------------------------------

namespace {

// The pixel size a width × height picture covers on the parallelogram p, and whether that is a
// reduction by more than a quarter across or down: nearer sizes are drawn as they are.
bool ReductionFor(int width, int height, const double p[6], int& reducedWidth, int& reducedHeight) {
  const double across = std::hypot(p[2] - p[0], p[3] - p[1]);
  const double down = std::hypot(p[4] - p[0], p[5] - p[1]);
  if (!std::isfinite(across) || !std::isfinite(down) || width <= 0 || height <= 0) return false;
  reducedWidth = static_cast<int>(std::clamp(std::ceil(across), 1.0, static_cast<double>(width)));
  reducedHeight = static_cast<int>(std::clamp(std::ceil(down), 1.0, static_cast<double>(height)));
  return static_cast<std::int64_t>(reducedWidth) * 4 < static_cast<std::int64_t>(width) * 3 ||
         static_cast<std::int64_t>(reducedHeight) * 4 < static_cast<std::int64_t>(height) * 3;
}

}  // namespace

void TPDFPintoro::DrawLoaded(void* image, const double points[6]) {
  auto* surface = static_cast<cairo_surface_t*>(image);
  const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  int rw, rh;
  if (mode_ == 2 && ReductionFor(w, h, points, rw, rh)) {
    SurfaceHandle reduced(ReduceSurface(surface, rw, rh));
    if (reduced.surface) DrawSurface(reduced.surface, rw, rh, points, true);
    return;
  }
  DrawSurface(surface, w, h, points);
}

namespace {

// The device box a picture upright or turned a quarter covers, its edges on whole pixels as the
// peers draw it: an edge at 1666.7 pixels covers pixel 1666 whole instead of leaving it a
// lighter mix with the page. The picture keeps its place and scale; its edge pixels reach
// out. Edges that would meet are left where they are. False for other pictures.
bool PixelBox(const double p[6], double box[4]) {
  if (!(p[1] == p[3] && p[0] == p[4]) && !(p[0] == p[2] && p[1] == p[5])) return false;
  const double x0 = std::min({p[0], p[2], p[4]}), x1 = std::max({p[0], p[2], p[4]});
  const double y0 = std::min({p[1], p[3], p[5]}), y1 = std::max({p[1], p[3], p[5]});
  const auto snap = [](double a, double b, double& ra, double& rb) {
    ra = std::nearbyint(a), rb = std::nearbyint(b);
    if (ra == rb) ra = a, rb = b;
  };
  snap(x0, x1, box[0], box[2]);
  snap(y0, y1, box[1], box[3]);
  return true;
}

}  // namespace

void TPDFPintoro::DrawSurface(void* image, double sourceWidth, double sourceHeight, const double p[6], bool filtered) {
  auto* surface = static_cast<cairo_surface_t*>(image);
  for (int i = 0; i < 6; ++i)
    if (!std::isfinite(p[i])) return;
  if (!(sourceWidth > 0) || !(sourceHeight > 0)) return;
  cairo_matrix_t m;
  cairo_matrix_init(&m, (p[2] - p[0]) / sourceWidth, (p[3] - p[1]) / sourceWidth, (p[4] - p[0]) / sourceHeight,
                    (p[5] - p[1]) / sourceHeight, p[0], p[1]);
  const double det = m.xx * m.yy - m.xy * m.yx;
  // A singular matrix would put the context into an error state for good.
  if (!std::isfinite(det) || std::fabs(det) < 1e-12) return;
  // An upright picture that reaches the page's edge covers the pixels past it too.
  double reaching[6];
  std::copy(p, p + 6, reaching);
  for (int i = 0; i < 6; i += 2) ReachPageEdges(reaching[i], reaching[i + 1]);
  double box[4];
  const bool boxed = mode_ == 2 && PixelBox(reaching, box);
  if (boxed && DrawOntoPixels(surface, sourceWidth, sourceHeight, p, box)) return;
  cairo_t* cr = s_->cr;
  cairo_path_t* open = cairo_copy_path(cr);
  cairo_new_path(cr);
  if (!boxed) {
    box[0] = std::min({p[0], p[2], p[4], p[2] + p[4] - p[0]});
    box[2] = std::max({p[0], p[2], p[4], p[2] + p[4] - p[0]});
    box[1] = std::min({p[1], p[3], p[5], p[3] + p[5] - p[1]});
    box[3] = std::max({p[1], p[3], p[5], p[3] + p[5] - p[1]});
  }
  Composited(box[0], box[1], box[2], box[3], [&] {
    cairo_save(cr);
    cairo_transform(cr, &m);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_pattern_t* pattern = cairo_get_source(cr);
    const bool smooth = mode_ == 2 && (settings_.KeepQualityForImages || filtered) && settings_.HighQuality;
    cairo_pattern_set_filter(pattern, smooth ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    if (boxed) {
      // The source stays where the matrix put it; the box is filled in device pixels.
      cairo_identity_matrix(cr);
      cairo_rectangle(cr, box[0], box[1], box[2] - box[0], box[3] - box[1]);
    } else {
      cairo_rectangle(cr, 0, 0, sourceWidth, sourceHeight);
    }
    cairo_fill(cr);
    cairo_restore(cr);
  });
  cairo_new_path(cr);
  cairo_append_path(cr, open);
  cairo_path_destroy(open);
}

namespace {

// Lays the premultiplied pixels of source rows over those of target rows, count of them, as the
// normal operator mixes them: each byte becomes the source's plus the target's times what the
// source leaves uncovered (255 - its alpha), divided by 255 and rounded to nearest, at most
// 255. Four pixels are worked at a time where the processor can, two bytes at a time (each in
// its own 16 bits) otherwise.
void OverRow(const std::uint32_t* source, std::uint32_t* target, int count) {
  int x = 0;
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128(), lanes = _mm_set1_epi32(0x00FF00FF), half = _mm_set1_epi16(0x80);
  for (; x + 4 <= count; x += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(target + x));
    const __m128i alpha = _mm_srli_epi32(s, 24);
    const __m128i uncovered = _mm_sub_epi16(lanes, _mm_or_si128(alpha, _mm_slli_epi32(alpha, 16)));
    const auto times = [&](__m128i bytes, __m128i factor) {
      const __m128i t = _mm_add_epi16(_mm_mullo_epi16(bytes, factor), half);
      return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    };
    const __m128i low = times(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi32(uncovered, uncovered));
    const __m128i high = times(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi32(uncovered, uncovered));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target + x), _mm_adds_epu8(_mm_packus_epi16(low, high), s));
  }
#endif
  constexpr std::uint32_t kLanes = 0x00FF00FF;
  const auto times = [](std::uint32_t bytes, std::uint32_t factor) {
    const std::uint32_t t = bytes * factor + 0x00800080;
    return ((t + (t >> 8 & kLanes)) >> 8) & kLanes;
  };
  const auto sum = [](std::uint32_t a, std::uint32_t b) {
    const std::uint32_t t = a + b;
    return (t | (0x01000100 - (t >> 8 & 0x00010001))) & kLanes;
  };
  for (; x < count; ++x) {
    const std::uint32_t s = source[x];
    if (s >= 0xFF000000) {
      target[x] = s;
    } else if (s != 0) {
      const std::uint32_t d = target[x], uncovered = 255 - (s >> 24);
      target[x] = sum(times(d & kLanes, uncovered), s & kLanes) |
                  sum(times(d >> 8 & kLanes, uncovered), s >> 8 & kLanes) << 8;
    }
  }
}

}  // namespace

bool TPDFPintoro::DrawOntoPixels(void* image, double sourceWidth, double sourceHeight, const double p[6],
                                  const double box[4]) {
  if (!DrawDirect || s_->blend != CAIRO_OPERATOR_OVER || (s_->useMask && s_->mask) || s_->compositing) return false;
  auto* surface = static_cast<cairo_surface_t*>(image);
  if (cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32)
    return false;
  const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
  if (sourceWidth != width || sourceHeight != height) return false;
  // Only a picture laid pixel on pixel, upright and unturned, on whole pixels, with nothing
  // stretched out to the page's edge: each of its pixels falls on one pixel of the page.
  constexpr double kFar = 1 << 28;
  if (!(std::fabs(p[0]) < kFar && std::fabs(p[1]) < kFar) || p[0] != std::floor(p[0]) || p[1] != std::floor(p[1]) ||
      p[2] != p[0] + width || p[3] != p[1] || p[4] != p[0] || p[5] != p[1] + height || box[0] != p[0] ||
      box[1] != p[1] || box[2] != p[2] || box[3] != p[5])
    return false;
  cairo_t* cr = s_->cr;
  cairo_matrix_t ctm;
  cairo_get_matrix(cr, &ctm);
  if (ctm.xx != 1 || ctm.yx != 0 || ctm.xy != 0 || ctm.yy != 1 || ctm.x0 != 0 || ctm.y0 != 0) return false;
  cairo_surface_t* target = cairo_get_group_target(cr);
  if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return false;
  const cairo_format_t format = cairo_image_surface_get_format(target);
  if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return false;
  double offsetX, offsetY, scaleX, scaleY;
  cairo_surface_get_device_offset(target, &offsetX, &offsetY);
  cairo_surface_get_device_scale(target, &scaleX, &scaleY);
  if (scaleX != 1 || scaleY != 1 || offsetX != std::floor(offsetX) || offsetY != std::floor(offsetY) ||
      !(std::fabs(offsetX) < kFar && std::fabs(offsetY) < kFar))
    return false;
  // The clip must let whole pixels through: a clip of rectangles on pixel edges, or none.
  if (s_->clipRectsEpoch != s_->clipEpoch) {
    s_->clipRectsEpoch = s_->clipEpoch;
    cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr);
    s_->clipRectsUsable = clip->status == CAIRO_STATUS_SUCCESS;
    s_->clipRects.clear();
    for (int i = 0; s_->clipRectsUsable && i < clip->num_rectangles; ++i) {
      const cairo_rectangle_t& r = clip->rectangles[i];
      s_->clipRects.push_back({static_cast<std::int64_t>(r.x), static_cast<std::int64_t>(r.y),
                               static_cast<std::int64_t>(r.x + r.width), static_cast<std::int64_t>(r.y + r.height)});
    }
    cairo_rectangle_list_destroy(clip);
  }
  if (!s_->clipRectsUsable) return false;
  const auto left = static_cast<std::int64_t>(p[0]), top = static_cast<std::int64_t>(p[1]);
  const auto dx = static_cast<std::int64_t>(offsetX), dy = static_cast<std::int64_t>(offsetY);
  const std::int64_t targetWidth = cairo_image_surface_get_width(target);
  const std::int64_t targetHeight = cairo_image_surface_get_height(target);
  cairo_surface_flush(surface);
  cairo_surface_flush(target);
  const unsigned char* sourceData = cairo_image_surface_get_data(surface);
  unsigned char* targetData = cairo_image_surface_get_data(target);
  const auto sourceStride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface));
  const auto targetStride = static_cast<std::size_t>(cairo_image_surface_get_stride(target));
  for (std::size_t i = 0; i < s_->clipRects.size() && sourceData && targetData; ++i) {
    const std::array<std::int64_t, 4>& r = s_->clipRects[i];
    // Device pixels painted, then as pixels of the target (which a group offsets).
    const std::int64_t x0 = std::max({left, r[0], -dx}), y0 = std::max({top, r[1], -dy});
    const std::int64_t x1 = std::min({left + width, r[2], targetWidth - dx});
    const std::int64_t y1 = std::min({top + height, r[3], targetHeight - dy});
    if (x0 >= x1 || y0 >= y1) continue;
    for (std::int64_t y = y0; y < y1; ++y) {
      const auto* from = reinterpret_cast<const std::uint32_t*>(sourceData + static_cast<std::size_t>(y - top) * sourceStride) +
                         (x0 - left);
      auto* onto = reinterpret_cast<std::uint32_t*>(targetData + static_cast<std::size_t>(y + dy) * targetStride) + (x0 + dx);
      OverRow(from, onto, static_cast<int>(x1 - x0));
    }
    cairo_surface_mark_dirty_rectangle(target, static_cast<int>(x0 + dx), static_cast<int>(y0 + dy),
                                       static_cast<int>(x1 - x0), static_cast<int>(y1 - y0));
  }
  ++DirectDraws;
  return true;
}

void TPDFPintoro::DrawBitmap(const TBitmap& bitmap, double x, double y, double width, double height) {
  if (mode_ == 0) return;
  SurfaceHandle image(SurfaceFromBitmap(bitmap));
  if (!image.surface) return;
  if (mode_ == 1) {
    // Plain mode copies onto the rectangle with its corners on whole pixels.
    double x0 = Clamped(x), y0 = Clamped(y), x1 = Clamped(x + width), y1 = Clamped(y + height);
    ReachPageEdges(x0, y0);
    ReachPageEdges(x1, y1);
    x0 = std::nearbyint(x0), y0 = std::nearbyint(y0), x1 = std::nearbyint(x1), y1 = std::nearbyint(y1);
    const double p[6] = {x0, y0, x1, y0, x0, y1};
    DrawSurface(image.surface, bitmap.Width(), bitmap.Height(), p);
    return;
  }
  const double p[6] = {x, y, x + width, y, x, y + height};
  DrawSurface(image.surface, bitmap.Width(), bitmap.Height(), p);
}

void TPDFPintoro::DrawBitmapMatrix(const TBitmap& bitmap, const double points[6]) {
  if (mode_ == 0) return;
  SurfaceHandle image(SurfaceFromBitmap(bitmap));
  if (image.surface) DrawSurface(image.surface, bitmap.Width(), bitmap.Height(), points);
}

void TPDFPintoro::DrawImageStream(std::string_view stream, bool colorManaged, double x, double y, double width,
                                  double height) {
  if (mode_ != 2) return;
  SurfaceHandle image(LoadImageStream(stream, colorManaged));
  if (!image.surface) return;
  const double p[6] = {x, y, x + width, y, x, y + height};
  DrawSurface(image.surface, cairo_image_surface_get_width(image.surface), cairo_image_surface_get_height(image.surface), p);
}

void TPDFPintoro::DrawImageStreamMatrix(std::string_view stream, const double points[6]) {
  if (mode_ != 2) return;
  int w, h, rw, rh;
  if (ImageStreamSize(stream, w, h) && ReductionFor(w, h, points, rw, rh)) {
    // Read row by row into the reduced picture: a large scan is never held at 32 bits per pixel.
    SurfaceHandle reduced(LoadImageStreamReduced(stream, rw, rh));
    if (reduced.surface) {
      DrawSurface(reduced.surface, rw, rh, points, true);
      return;
    }
    // A page called off is not drawn at full size instead.
    if (TWorkCancellation::CalledOff()) return;
  }
  SurfaceHandle image(LoadImageStream(stream, false));
  if (image.surface) DrawLoaded(image.surface, points);
}

void TPDFPintoro::DrawJpegStream(std::string_view stream, std::string_view profile, const double points[6],
                                 int decoded[2]) {
  decoded[0] = decoded[1] = 0;
  if (mode_ != 2) return;
  int w, h, rw = 0, rh = 0;
  if (!JpegStreamSize(stream, w, h)) return;
  const bool reduced = ReductionFor(w, h, points, rw, rh);
  if (!reduced) rw = w, rh = h;
  SurfaceHandle image(LoadJpegStream(stream, true, profile, rw, rh, decoded, CAIRO_FORMAT_RGB24));
  if (image.surface)
    DrawSurface(image.surface, cairo_image_surface_get_width(image.surface), cairo_image_surface_get_height(image.surface),
                points, reduced);
}

void TPDFPintoro::DrawBitRows(const TPDFBitRows& picture, const double points[6]) {
  if (mode_ != 2 || !picture.ReadRows) return;
  // Premultiplied, as the surface holds them: a colour left out is all zero.
  std::uint8_t colors[2][4] = {};
  for (int i = 0; i < 2; ++i) {
    if (!picture.Opaque[i]) continue;
    const std::uint32_t c = picture.Colors[i];
    colors[i][0] = static_cast<std::uint8_t>(c >> 16), colors[i][1] = static_cast<std::uint8_t>(c >> 8);
    colors[i][2] = static_cast<std::uint8_t>(c), colors[i][3] = 255;
  }
  int rw = picture.Width, rh = picture.Height;
  const bool reduced = ReductionFor(picture.Width, picture.Height, points, rw, rh);
  if (!reduced) rw = picture.Width, rh = picture.Height;
  TPDFDrawnRows* kept = picture.Kept;
  if (void* surface = kept ? kept->Find(rw, rh, colors) : nullptr) {
    DrawSurface(surface, rw, rh, points, reduced);
    return;
  }
  SurfaceHandle image(
      SurfaceFromBitRows(picture.Width, picture.Height, picture.BitsPerPixel, colors, picture.ReadRows, rw, rh));
  if (!image.surface) return;
  if (kept) kept->Keep(image.surface, rw, rh, colors);
  DrawSurface(image.surface, rw, rh, points, reduced);
}

TPDFDrawnRows::~TPDFDrawnRows() {
  for (Picture& picture : pictures_) Release(picture);
}

void* TPDFDrawnRows::Find(int width, int height, const std::uint8_t colors[2][4]) const {
  for (const Picture& picture : pictures_)
    if (picture.surface && picture.width == width && picture.height == height &&
        std::memcmp(picture.colors, colors, sizeof picture.colors) == 0)
      return picture.surface;
  return nullptr;
}

void TPDFDrawnRows::Keep(void* surface, int width, int height, const std::uint8_t colors[2][4]) {
  const std::size_t bytes = 4 * static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (bytes > kMaxBytes) return;
  Picture* slot = nullptr;
  if (pictures_.size() < kMaxPictures) {
    slot = &pictures_.emplace_back();
  } else {
    slot = &pictures_[next_];
    next_ = (next_ + 1) % kMaxPictures;
    Release(*slot);
  }
  Picture& picture = *slot;
  if (keptRowsBytes.fetch_add(bytes) + bytes > kMaxTotalBytes) {
    keptRowsBytes -= bytes;
    return;
  }
  picture.surface = cairo_surface_reference(static_cast<cairo_surface_t*>(surface));
  picture.bytes = bytes;
  picture.width = width, picture.height = height;
  std::memcpy(picture.colors, colors, sizeof picture.colors);
}

void TPDFDrawnRows::Release(Picture& picture) {
  if (!picture.surface) return;
  cairo_surface_destroy(static_cast<cairo_surface_t*>(picture.surface));
  picture.surface = nullptr;
  keptRowsBytes -= picture.bytes;
  picture.bytes = 0;
}

void TPDFPintoro::DrawImageStreamColorKey(std::string_view stream, std::uint32_t low, std::uint32_t high,
                                          int sourceWidth, int sourceHeight, const double points[6]) {
  if (mode_ != 2) return;
  SurfaceHandle image(LoadImageStream(stream, false));
  if (!image.surface) return;
  cairo_surface_t* s = image.surface;
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  const auto inside = [](unsigned v, std::uint32_t lo, std::uint32_t hi, int shift) {
    return v >= (lo >> shift & 0xFF) && v <= (hi >> shift & 0xFF);
  };
  for (int y = 0; y < h; ++y) {
    unsigned char* px = data + static_cast<std::size_t>(y) * stride;
    for (int x = 0; x < w; ++x, px += 4) {
      // Keyed pixels are opaque ones, so their stored bytes are the colour itself.
      if (px[3] == 255 && inside(px[2], low, high, 0) && inside(px[1], low, high, 8) && inside(px[0], low, high, 16))
        px[0] = px[1] = px[2] = px[3] = 0;
    }
  }
  cairo_surface_mark_dirty(s);
  if (sourceWidth == w && sourceHeight == h) {
    DrawLoaded(s, points);
  } else {
    DrawSurface(s, sourceWidth, sourceHeight, points);
  }
}

void TPDFPintoro::DrawGraphic(const TPDFGraphic& graphic, const double points[6]) {
  if (mode_ != 2) return;
  std::string stream;
  if (!graphic.SaveToImageStream(stream)) return;
  DrawImageStreamMatrix(stream, points);
}

bool TPDFPintoro::ConvertImageStream(std::string_view source, std::string& target, const TPDFClassId& classId) {
  if (mode_ != 2) return false;
  if (classId != kBmpEncoderClassId && classId != kPngEncoderClassId) return false;
  SurfaceHandle image(LoadImageStream(source, false));
  if (!image.surface) return false;
  return classId == kBmpEncoderClassId ? SurfaceToBMP(image.surface, target) : SurfaceToPNG(image.surface, target);
}

}  // namespace orvane::pdf
