#include "platform/views/kept_content.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <typeinfo>
#include <vector>

#include "platform/graphics/image.h"
#include "platform/views/render.h"
#include "platform/views/render_cache.h"

namespace views {

struct KeptContent::Entry {
  // A sublayer as it was drawn: where it and its sublayers can draw in the kept layer's space;
  // where those of them that change by themselves (an animation, live content) drew, which is
  // drawn again in the next frame too; and where those that sample a picture at other than one
  // pixel to one, or turn or scale, drew, which is drawn again whenever the pixels move (the
  // samples of a moved picture do not fall on whole pixels of it).
  struct Piece {
    const Layer* layer = nullptr;
    std::weak_ptr<const Layer> owner;
    Rect extent;
    std::vector<Rect> moving;
    std::vector<Rect> resampled;
  };

  std::weak_ptr<const Layer> owner;
  const Layer* layer = nullptr;
  // As large as the target, so that the layer is drawn into it at the very pixels, through the
  // very matrix, it has on the target: what is drawn rounds alike.
  cairo_surface_t* pixels = nullptr;
  PixelBox place;  // the layer's bounds on the target
  double scale = 0;
  Point origin;  // the bounds' origin the pixels show
  Color background;
  std::uint64_t period = 0;  // changes in this period or later are not in the pixels
  std::vector<Piece> pieces;
  bool used = false;

  ~Entry() {
    if (pixels != nullptr) cairo_surface_destroy(pixels);
  }
  bool alive() const { return !owner.expired(); }
};

namespace {

// Where a sublayer can draw, in its superlayer's space; empty when it draws nothing.
Rect extentInSuperlayer(const Layer& sub) {
  if (sub.isHidden()) return {};
  std::shared_ptr<const Layer> shown = sub.presentation();
  if (shown->state().opacity <= 0) return {};
  return shown->transformToSuperlayer().apply(layerVisualExtent(*shown, sub));
}

// Whether what a layer draws of its own, at k pixels a point, is sampled from a picture through
// other than a move by whole pixels: a turn or a scale, a bitmap picture, a drawing's picture
// made at a size of whole pixels that the layer's place for it is not, or a backing store of
// another size than the bounds.
bool resamples(const Layer& model, const LayerState& s, double k) {
  const AffineTransform& t = s.transform;
  if (t.a != 1 || t.b != 0 || t.c != 0 || t.d != 1) return true;
  if (s.contents) {
    if (!s.contents->isVector()) return true;
    const Rect place = layerContentsRect(s, s.contents->size());
    if (!nearWhole(place.width() * k) || !nearWhole(place.height() * k)) return true;
  }
  if (!model.hasRenderCacheBacking()) return false;
  const LayerRenderCache& cache = model.renderCache();
  return cache.backing && !(cache.backingSize == s.bounds.size);
}

// Where the layers of a tree that change by themselves, and those that resample, draw, in the
// space `outer` maps the tree's superlayer space to: each such layer whole, with its sublayers.
void partsDrawnAgain(const Layer& model, const AffineTransform& outer, double k,
                     std::vector<Rect>& moving, std::vector<Rect>& resampled) {
  if (model.isHidden()) return;
  std::shared_ptr<const Layer> shown = model.presentation();
  if (shown->state().opacity <= 0 && !model.hasRunningAnimations()) return;
  const AffineTransform m = shown->transformToSuperlayer().concatenating(outer);
  if (model.hasRunningAnimations() || model.showsLiveContent() ||
      (model.mask() && treeChangesByItself(*model.mask()))) {
    moving.push_back(m.apply(layerVisualExtent(*shown, model)));
    return;
  }
  if (resamples(model, shown->state(), k)) {
    resampled.push_back(m.apply(layerVisualExtent(*shown, model)));
    return;
  }
  for (const auto& sub : model.sublayers()) partsDrawnAgain(*sub, m, k, moving, resampled);
}

// Rows y0 to y1 (not included) of the kept layer's place.
struct Band {
  int y0, y1;
};

// Moves the rows of a box of an image by dy whole pixels: the row at y takes the one at y + dy.
// What moves in from outside the box is left as it was.
void shiftPixels(cairo_surface_t* surface, const PixelBox& box, int dy) {
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const std::size_t stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface));
  const int rows = (box.y1 - box.y0) - std::abs(dy);
  if (rows <= 0) return;
  const std::size_t left = static_cast<std::size_t>(box.x0) * 4;
  const std::size_t bytes = static_cast<std::size_t>(box.x1 - box.x0) * 4;
  const int from = dy > 0 ? box.y0 + dy : box.y0, to = dy > 0 ? box.y0 : box.y0 - dy;
  if (bytes == stride) {
    std::memmove(data + static_cast<std::size_t>(to) * stride,
                 data + static_cast<std::size_t>(from) * stride,
                 static_cast<std::size_t>(rows) * stride);
  } else {
    // Rows are taken before they are overwritten.
    auto move = [&](int i) {
      std::memmove(data + static_cast<std::size_t>(to + i) * stride + left,
                   data + static_cast<std::size_t>(from + i) * stride + left, bytes);
    };
    if (dy > 0) {
      for (int i = 0; i < rows; ++i) move(i);
    } else {
      for (int i = rows - 1; i >= 0; --i) move(i);
    }
  }
  cairo_surface_mark_dirty(surface);
}

}  // namespace

KeptContent::KeptContent() = default;
KeptContent::~KeptContent() = default;

void KeptContent::beginFrame() {
  period_ = Layer::beginChangePeriod();
  drawn_ = 0;
  for (auto& e : entries_) e->used = false;
}

void KeptContent::endFrame() {
  std::erase_if(entries_, [](const std::unique_ptr<Entry>& e) { return !e->used || !e->alive(); });
}

bool KeptContent::draw(cairo_t* cr, const Layer& layer) {
  using Piece = Entry::Piece;
  const LayerState& s = layer.state();
  // Only a plain layer whose square, opaque background hides whatever lies beneath it and
  // which draws nothing of its own above its sublayers.
  if (typeid(layer) != typeid(Layer) || layer.hasAnimations() || layer.mask() || s.opacity < 1 ||
      s.backgroundColor.a < 1 || s.cornerRadius > 0 || !s.masksToBounds || s.contents ||
      (s.borderWidth > 0 && s.borderColor.a > 0) || (s.shadowOpacity > 0 && s.shadowColor.a > 0) ||
      layer.hasRenderCacheBacking())
    return false;
  std::weak_ptr<const Layer> owner = layer.weak_from_this();
  if (owner.expired()) return false;
  // Its bounds on whole pixels of an image target, one pixel of the target to one of the kept
  // image, and every clip around whole pixels.
  cairo_surface_t* target = cairo_get_target(cr);
  if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return false;
  double ox = 0, oy = 0;
  cairo_surface_get_device_offset(target, &ox, &oy);
  if (ox != 0 || oy != 0) return false;
  const int targetWidth = cairo_image_surface_get_width(target);
  const int targetHeight = cairo_image_surface_get_height(target);
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  if (m.xy != 0 || m.yx != 0 || !(m.xx > 0) || std::abs(m.xx - m.yy) > 1e-9) return false;
  const double k = m.xx;
  const Rect& b = s.bounds;
  const std::optional<PixelBox> onTarget = wholePixelBox(cr, b);
  if (!onTarget) return false;
  const PixelBox place = *onTarget;
  if (place.empty() || place.x0 < 0 || place.y0 < 0 || place.x1 > targetWidth ||
      place.y1 > targetHeight)
    return false;
  const int width = place.x1 - place.x0, height = place.y1 - place.y0;

  Entry* e = nullptr;
  for (auto& candidate : entries_)
    if (candidate->layer == &layer && candidate->alive()) e = candidate.get();
  if (e == nullptr) {
    entries_.push_back(std::make_unique<Entry>());
    e = entries_.back().get();
    e->layer = &layer;
    e->owner = owner;
  }
  if (e->pixels == nullptr || cairo_image_surface_get_width(e->pixels) != targetWidth ||
      cairo_image_surface_get_height(e->pixels) != targetHeight) {
    if (e->pixels != nullptr) cairo_surface_destroy(e->pixels);
    e->pixels = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, targetWidth, targetHeight);
    if (cairo_surface_status(e->pixels) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(e->pixels);
      e->pixels = nullptr;
      return false;
    }
    e->place = {};
  }
  bool whole = e->place != place || e->scale != k || !(e->background == s.backgroundColor);
  // Moved up or down by whole pixels, and less than its height; a move sideways is drawn whole,
  // as what came into view would be a band of columns.
  const double mx = (b.x() - e->origin.x) * k, my = (b.y() - e->origin.y) * k;
  if (mx != 0 || !nearWhole(my) || std::abs(my) >= height) whole = true;

  const bool shifts = !whole && std::lround(my) != 0;
  // The sublayers as they are now, and what of the kept pixels they make stale (in the layer's
  // space): a sublayer added, changed or moved in the stacking order, where it was and where it
  // is; of one unchanged, what moves by itself, where it was and where it is, and when the
  // pixels move, what resamples; one taken away, where it was.
  std::vector<Piece> pieces;
  pieces.reserve(layer.sublayers().size());
  std::vector<Rect> stale;
  std::vector<bool> matched(e->pieces.size(), false);
  std::size_t hint = 0;
  for (const auto& sub : layer.sublayers()) {
    Piece now{sub.get(), sub, {}, {}, {}};
    const Piece* was = nullptr;
    for (std::size_t n = 0; n < e->pieces.size() && was == nullptr; ++n) {
      const std::size_t i = (hint + n) % e->pieces.size();
      if (!matched[i] && e->pieces[i].layer == sub.get() && !e->pieces[i].owner.expired()) {
        was = &e->pieces[i];
        matched[i] = true;
        hint = i + 1;
      }
    }
    const bool unchanged = !whole && was != nullptr && sub->changeStamp() < e->period;
    // What resamples stays as it was in a tree that did not change; what moves by itself is
    // looked for again only where something did (an animation's start is a change).
    if (unchanged && was->moving.empty()) {
      now.resampled = was->resampled;
    } else {
      partsDrawnAgain(*sub, AffineTransform(), k, now.moving, now.resampled);
    }
    if (unchanged) {
      // Unchanged but for what moves by itself: that, where it was and where it is.
      now.extent = was->extent;
      stale.insert(stale.end(), was->moving.begin(), was->moving.end());
      stale.insert(stale.end(), now.moving.begin(), now.moving.end());
      if (shifts) stale.insert(stale.end(), now.resampled.begin(), now.resampled.end());
    } else {
      now.extent = extentInSuperlayer(*sub);
      if (!whole) {
        stale.push_back(now.extent);
        if (was != nullptr) stale.push_back(was->extent);
      }
    }
    pieces.push_back(std::move(now));
  }
  if (!whole)
    for (std::size_t i = 0; i < e->pieces.size(); ++i)
      if (!matched[i]) stale.push_back(e->pieces[i].extent);

  // The rows to draw again: stale places, and what came into view. They are drawn in bands of
  // whole rows, each on its own, bands that meet as one: a clip's side that cuts a shape's edge,
  // or a clip of many boxes, changes how the edge pixels round, where the rows above and below a
  // band are cut at whole pixels as the layer's own clip cuts them.
  std::vector<Band> bands;
  if (whole) {
    bands.push_back({place.y0, place.y1});
  } else {
    const int dy = static_cast<int>(std::lround(my));
    if (dy != 0) {
      shiftPixels(e->pixels, place, dy);
      bands.push_back(dy > 0 ? Band{place.y1 - dy, place.y1} : Band{place.y0, place.y0 - dy});
    }
    for (const Rect& r : stale) {
      if (r.isEmpty()) continue;
      const Band band{
          std::max(place.y0, place.y0 + static_cast<int>(std::floor((r.minY() - b.y()) * k))),
          std::min(place.y1, place.y0 + static_cast<int>(std::ceil((r.maxY() - b.y()) * k)))};
      if (band.y1 > band.y0) bands.push_back(band);
    }
    std::sort(bands.begin(), bands.end(), [](Band a, Band o) { return a.y0 < o.y0; });
    std::size_t merged = 0;
    for (const Band& band : bands) {
      if (merged > 0 && band.y0 <= bands[merged - 1].y1) {
        bands[merged - 1].y1 = std::max(bands[merged - 1].y1, band.y1);
      } else {
        bands[merged++] = band;
      }
    }
    bands.resize(merged);
  }
  if (!bands.empty()) {
    cairo_t* kc = cairo_create(e->pixels);
    const Color& c = s.backgroundColor;
    for (const Band& band : bands) {
      cairo_save(kc);
      cairo_rectangle(kc, place.x0, band.y0, width, band.y1 - band.y0);
      cairo_clip(kc);
      // As the layer itself is drawn: its background, its clip, its sublayers.
      cairo_set_matrix(kc, &m);
      cairo_rectangle(kc, b.x(), b.y(), b.width(), b.height());
      cairo_set_source_rgba(kc, c.r, c.g, c.b, c.a);
      cairo_fill(kc);
      cairo_new_path(kc);
      cairo_rectangle(kc, b.x(), b.y(), b.width(), b.height());
      cairo_clip(kc);
      // A sublayer wholly above or below the band is passed over.
      auto touches = [&](const Rect& extent) {
        if (extent.isEmpty()) return false;
        const double y0 = place.y0 + (extent.minY() - b.y()) * k;
        const double y1 = place.y0 + (extent.maxY() - b.y()) * k;
        return y0 < band.y1 && y1 > band.y0;
      };
      for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Piece& p = pieces[i];
        if (touches(p.extent) || std::any_of(p.moving.begin(), p.moving.end(), touches) ||
            std::any_of(p.resampled.begin(), p.resampled.end(), touches))
          Renderer::drawLayer(kc, *layer.sublayers()[i]);
      }
      cairo_restore(kc);
      drawn_ += static_cast<std::size_t>(width) * static_cast<std::size_t>(band.y1 - band.y0);
    }
    cairo_destroy(kc);
    cairo_surface_flush(e->pixels);
  }
  e->place = place;
  e->scale = k;
  e->origin = b.origin;
  e->background = s.backgroundColor;
  e->period = period_;
  e->pieces = std::move(pieces);
  e->used = true;

  // The kept pixels replace what lies beneath: the background is opaque, and every clip
  // around is whole pixels.
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, e->pixels, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_rectangle(cr, place.x0, place.y0, width, height);
  cairo_fill(cr);
  cairo_restore(cr);
  return true;
}

}  // namespace views
