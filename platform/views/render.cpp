#include "platform/views/render.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/views/kept_content.h"
#include "platform/views/render_cache.h"
#include "platform/views/shape_layer.h"

namespace views {
namespace {

double gLastScale = 2;

double deviceScale(cairo_t* cr) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  return std::sqrt(std::abs(m.xx * m.yy - m.xy * m.yx));
}

void applyTransform(cairo_t* cr, const AffineTransform& t) {
  cairo_matrix_t m{t.a, t.b, t.c, t.d, t.tx, t.ty};
  cairo_transform(cr, &m);
}

void fillPath(cairo_t* cr, const Path& path, const Color& c, double alpha = 1) {
  cairo_new_path(cr);
  path.addToCairo(cr);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a * alpha);
  cairo_fill(cr);
}

void drawShadow(cairo_t* cr, const Layer& model, const LayerState& s, const Layer& shown) {
  std::optional<Path> shape = s.shadowPath ? s.shadowPath : shown.shadowShape();
  if (!shape || shape->isEmpty()) return;
  double ds = deviceScale(cr);
  if (ds <= 0) return;
  const Color& c = s.shadowColor;
  Color tint{c.r, c.g, c.b, c.a * std::clamp(s.shadowOpacity, 0.0, 1.0)};
  LayerRenderCache& cache = model.renderCache();
  if (!cache.shadow || cache.shadow->scale != ds || cache.shadow->radius != s.shadowRadius ||
      !(cache.shadow->color == tint) || !(cache.shadow->shape == *shape)) {
    auto mask = std::make_unique<ShadowMask>();
    Rect b = shape->bounds();
    double margin = 3 * std::max(0.0, s.shadowRadius) + 1;
    mask->origin = {b.x() - margin, b.y() - margin};
    int w = static_cast<int>(std::ceil((b.width() + 2 * margin) * ds));
    int h = static_cast<int>(std::ceil((b.height() + 2 * margin) * ds));
    if (w <= 0 || h <= 0 || w > 8192 || h > 8192) return;
    cairo_surface_t* alpha = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_t* mc = cairo_create(alpha);
    cairo_scale(mc, ds, ds);
    cairo_translate(mc, -mask->origin.x, -mask->origin.y);
    shape->addToCairo(mc);
    cairo_set_source_rgba(mc, 0, 0, 0, 1);
    cairo_fill(mc);
    cairo_destroy(mc);
    gfx::blurAlpha(alpha, s.shadowRadius * ds);
    // Bake the colour in once, so each frame is a plain image composite.
    mask->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* tc = cairo_create(mask->surface);
    cairo_set_source_rgba(tc, tint.r, tint.g, tint.b, tint.a);
    cairo_mask_surface(tc, alpha, 0, 0);
    cairo_destroy(tc);
    cairo_surface_destroy(alpha);
    mask->scale = ds;
    mask->radius = s.shadowRadius;
    mask->color = tint;
    mask->shape = *shape;
    cache.shadow = std::move(mask);
  }
  const ShadowMask& m = *cache.shadow;
  cairo_save(cr);
  Rect extent{m.origin.x + s.shadowOffset.width, m.origin.y + s.shadowOffset.height,
              cairo_image_surface_get_width(m.surface) / ds,
              cairo_image_surface_get_height(m.surface) / ds};
  if (s.backgroundColor.a >= 1 && !s.shadowPath) {
    // An opaque background covers the middle of its own shadow: paint only the bands around
    // the part of the bounds that the rounded corners leave whole.
    double inset =
        std::min(s.cornerRadius, std::min(s.bounds.width(), s.bounds.height()) / 2) * 0.3;
    Rect inner = s.bounds.insetBy(inset, inset).intersection(extent);
    cairo_new_path(cr);
    if (inner.isEmpty()) {
      cairo_rectangle(cr, extent.x(), extent.y(), extent.width(), extent.height());
    } else {
      cairo_rectangle(cr, extent.x(), extent.y(), extent.width(), inner.y() - extent.y());
      cairo_rectangle(cr, extent.x(), inner.maxY(), extent.width(), extent.maxY() - inner.maxY());
      cairo_rectangle(cr, extent.x(), inner.y(), inner.x() - extent.x(), inner.height());
      cairo_rectangle(cr, inner.maxX(), inner.y(), extent.maxX() - inner.maxX(), inner.height());
    }
    cairo_clip(cr);
  }
  cairo_translate(cr, extent.x(), extent.y());
  cairo_scale(cr, 1 / ds, 1 / ds);
  cairo_set_source_surface(cr, m.surface, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_FAST);
  cairo_paint(cr);
  cairo_restore(cr);
}

Rect contentsRect(const LayerState& s, Size img) {
  const Rect& b = s.bounds;
  if (img.width <= 0 || img.height <= 0) return b;
  double bw = b.width(), bh = b.height();
  auto place = [&](double w, double h, double fx, double fy) {
    return Rect{b.x() + (bw - w) * fx, b.y() + (bh - h) * fy, w, h};
  };
  switch (s.contentsGravity) {
    case ContentsGravity::resize:
      return b;
    case ContentsGravity::resizeAspect: {
      double k = std::min(bw / img.width, bh / img.height);
      return place(img.width * k, img.height * k, 0.5, 0.5);
    }
    case ContentsGravity::resizeAspectFill: {
      double k = std::max(bw / img.width, bh / img.height);
      return place(img.width * k, img.height * k, 0.5, 0.5);
    }
    case ContentsGravity::center:
      return place(img.width, img.height, 0.5, 0.5);
    case ContentsGravity::top:
      return place(img.width, img.height, 0.5, 0);
    case ContentsGravity::bottom:
      return place(img.width, img.height, 0.5, 1);
    case ContentsGravity::left:
      return place(img.width, img.height, 0, 0.5);
    case ContentsGravity::right:
      return place(img.width, img.height, 1, 0.5);
    case ContentsGravity::topLeft:
      return place(img.width, img.height, 0, 0);
    case ContentsGravity::topRight:
      return place(img.width, img.height, 1, 0);
    case ContentsGravity::bottomLeft:
      return place(img.width, img.height, 0, 1);
    case ContentsGravity::bottomRight:
      return place(img.width, img.height, 1, 1);
  }
  return b;
}

// Where a layer and its sublayers can draw, in its own space: bounds, shadow and sublayers.
Rect visualExtent(const Layer& shown, const Layer& model) {
  const LayerState& s = shown.state();
  Rect r = s.bounds;
  if (const auto* shape = dynamic_cast<const ShapeLayer*>(&shown);
      shape != nullptr && shape->path()) {
    double w = shape->lineWidth() + shape->miterLimit();
    r = r.unionWith(shape->path()->bounds().insetBy(-w, -w));
  }
  if (s.shadowOpacity > 0 && !s.masksToBounds) {
    double m = 3 * std::max(0.0, s.shadowRadius) + 1;
    Rect sh = (s.shadowPath ? s.shadowPath->bounds() : s.bounds).insetBy(-m, -m);
    r = r.unionWith(sh.offsetBy(s.shadowOffset.width, s.shadowOffset.height));
  }
  if (s.masksToBounds) return r;
  for (const auto& sub : model.sublayers()) {
    if (sub->isHidden()) continue;
    std::shared_ptr<const Layer> p = sub->presentation();
    Rect inner = visualExtent(*p, *sub);
    r = r.unionWith(p->transformToSuperlayer().apply(inner));
  }
  return r.insetBy(-1, -1);
}

std::optional<double> transitionProgress(const Layer& layer) {
  for (const std::string& key : layer.animationKeys()) {
    std::shared_ptr<Animation> a = layer.animation(key);
    if (dynamic_cast<Transition*>(a.get()) == nullptr) continue;
    if (auto p = a->progressAt(mediaTime())) return *p;
  }
  return std::nullopt;
}

// Leaving out what an opaque cover overwrites: until the cover is reached, a tree that does not
// hold it is skipped whole, and the cover's ancestors draw nothing of their own before their
// sublayers (what they draw after them, their borders, still shows).
struct Skip {
  explicit Skip(const Layer* coverLayer) : cover(coverLayer) {
    if (cover == nullptr) {
      reached = true;
      return;
    }
    for (std::shared_ptr<Layer> up = cover->superlayer(); up; up = up->superlayer())
      ancestors.push_back(up.get());
  }
  const Layer* cover = nullptr;
  std::vector<const Layer*> ancestors;
  bool reached = false;
  bool holdsCover(const Layer* layer) const {
    return std::find(ancestors.begin(), ancestors.end(), layer) != ancestors.end();
  }
};

bool changesByItself(const Layer& layer, Skip& skip) {
  if (layer.isHidden() || layer.state().opacity <= 0) return false;
  bool own = true;
  if (!skip.reached) {
    if (&layer == skip.cover)
      skip.reached = true;
    else if (skip.holdsCover(&layer))
      own = false;
    else
      return false;
  }
  if (own && (layer.hasRunningAnimations() || layer.showsLiveContent())) return true;
  for (const auto& sub : layer.sublayers())
    if (changesByItself(*sub, skip)) return true;
  if (const auto& mask = layer.mask()) {
    Skip none(nullptr);
    if (changesByItself(*mask, none)) return true;
  }
  return false;
}

// What a pass over the trees of a frame carries down: the cover it leaves out, the content kept
// from the last frame, and how many of the clips around the layer being drawn could cut a pixel
// in part (kept content is only painted where every clip is whole pixels).
struct Pass {
  Skip* skip = nullptr;
  KeptContent* kept = nullptr;
  int roughClips = 0;
};

void drawTree(cairo_t* cr, const Layer& model, bool ownSpace, bool withTransition,
              Pass* pass = nullptr) {
  if (model.isHidden()) return;
  Skip* skip = pass != nullptr ? pass->skip : nullptr;
  // Whether this layer's own drawing before its sublayers (shadow, background, contents) shows.
  bool ownShows = true;
  bool shadowShows = true;
  if (skip != nullptr && !skip->reached) {
    if (&model == skip->cover) {
      // Its background overwrites every pixel; its shadow lies beneath it.
      skip->reached = true;
      shadowShows = false;
    } else if (skip->holdsCover(&model)) {
      ownShows = false;
    } else {
      return;
    }
  }
  std::shared_ptr<const Layer> hold;
  const Layer* shown = &model;
  if (model.hasAnimations()) {
    hold = model.presentation();
    shown = hold.get();
  }
  const LayerState& s = shown->state();
  if (s.opacity <= 0) return;

  cairo_save(cr);
  if (!ownSpace) applyTransform(cr, shown->transformToSuperlayer());
  if (pass != nullptr && pass->kept != nullptr && pass->roughClips == 0 &&
      model.keepsDrawnContent() && pass->kept->draw(cr, model)) {
    // Its opaque background covers all it draws on: a cover it holds is passed too.
    if (skip != nullptr) skip->reached = true;
    cairo_restore(cr);
    return;
  }

  double fade = 1;
  const gfx::Bitmap* snapshot = nullptr;
  if (withTransition && model.hasAnimations()) {
    if (std::optional<double> t = transitionProgress(model)) {
      const auto& snap = model.renderCache().transitionSnapshot;
      if (snap && snap->valid()) {
        snapshot = snap.get();
        fade = *t;
      }
    }
  }
  const std::shared_ptr<Layer>& mask = model.mask();
  double opacity = std::clamp(s.opacity, 0.0, 1.0);
  bool group = opacity < 1 || mask || snapshot != nullptr;
  if (group) {
    // A group is a surface as large as the clip: keep it to what the layer can cover.
    cairo_save(cr);
    Rect extent = mask ? mask->frame() : visualExtent(*shown, model);
    cairo_new_path(cr);
    cairo_rectangle(cr, extent.x(), extent.y(), extent.width(), extent.height());
    cairo_clip(cr);
    cairo_push_group(cr);
    if (pass != nullptr) ++pass->roughClips;
  }

  if (ownShows && shadowShows && s.shadowOpacity > 0 && !s.masksToBounds && s.shadowColor.a > 0)
    drawShadow(cr, model, s, *shown);

  Path outline;
  bool rounded = s.cornerRadius > 0;
  if (rounded) outline = Path::roundedRect(s.bounds, s.cornerRadius, s.maskedCorners);
  if (ownShows && !s.backgroundColor.isClear()) {
    if (rounded) {
      fillPath(cr, outline, s.backgroundColor);
    } else {
      cairo_rectangle(cr, s.bounds.x(), s.bounds.y(), s.bounds.width(), s.bounds.height());
      const Color& c = s.backgroundColor;
      cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
      cairo_fill(cr);
    }
  }
  const bool roughClip =
      s.masksToBounds && pass != nullptr && (rounded || !wholePixelBox(cr, s.bounds));
  if (s.masksToBounds) {
    cairo_save(cr);
    cairo_new_path(cr);
    if (rounded)
      outline.addToCairo(cr);
    else
      cairo_rectangle(cr, s.bounds.x(), s.bounds.y(), s.bounds.width(), s.bounds.height());
    cairo_clip(cr);
    if (roughClip) ++pass->roughClips;
  }
  if (ownShows && s.contents) {
    std::optional<Color> tint;
    if (auto d = model.delegate()) tint = d->contentsTintColor();
    s.contents->draw(cr, contentsRect(s, s.contents->size()), 1, tint);
  }
  const LayerRenderCache* cache = nullptr;
  if (model.hasRenderCacheBacking()) cache = &model.renderCache();
  if (ownShows && cache != nullptr && cache->backing && cache->backing->valid()) {
    cairo_save(cr);
    cairo_translate(cr, s.bounds.x(), s.bounds.y());
    double k = cache->backing->scale();
    double sx = cache->backingSize.width > 0 ? s.bounds.width() / cache->backingSize.width : 1;
    double sy = cache->backingSize.height > 0 ? s.bounds.height() / cache->backingSize.height : 1;
    cairo_scale(cr, sx / k, sy / k);
    cairo_set_source_surface(cr, cache->backing->surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), std::abs(deviceScale(cr) - 1) < 1e-9
                                                       ? CAIRO_FILTER_FAST
                                                       : CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_restore(cr);
  }
  if (ownShows) shown->renderContent(cr);
  for (const auto& sub : model.sublayers()) drawTree(cr, *sub, false, true, pass);
  if (s.masksToBounds) {
    cairo_restore(cr);
    if (roughClip) --pass->roughClips;
  }

  if (s.borderWidth > 0 && s.borderColor.a > 0) {
    double bw = std::min(s.borderWidth, std::min(s.bounds.width(), s.bounds.height()) / 2);
    cairo_new_path(cr);
    Path::roundedRect(s.bounds, s.cornerRadius, s.maskedCorners).addToCairo(cr);
    Path::roundedRect(s.bounds.insetBy(bw, bw), std::max(0.0, s.cornerRadius - bw), s.maskedCorners)
        .addToCairo(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    const Color& c = s.borderColor;
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
    cairo_fill(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  }

  if (group) {
    if (pass != nullptr) --pass->roughClips;
    cairo_pattern_t* content = cairo_pop_group(cr);
    double contentAlpha = opacity;
    if (snapshot != nullptr) {
      // old * (1 - t) + new * t, then composited as one.
      cairo_push_group(cr);
      cairo_save(cr);
      cairo_translate(cr, s.bounds.x(), s.bounds.y());
      cairo_scale(cr, 1 / snapshot->scale(), 1 / snapshot->scale());
      cairo_set_source_surface(cr, snapshot->surface(), 0, 0);
      cairo_paint_with_alpha(cr, 1 - fade);
      cairo_restore(cr);
      cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
      cairo_set_source(cr, content);
      cairo_paint_with_alpha(cr, fade);
      cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
      cairo_pattern_destroy(content);
      content = cairo_pop_group(cr);
    }
    if (mask) {
      cairo_push_group(cr);
      drawTree(cr, *mask, false, true);
      cairo_pattern_t* maskPattern = cairo_pop_group(cr);
      if (contentAlpha < 1) {
        cairo_push_group(cr);
        cairo_set_source(cr, content);
        cairo_mask(cr, maskPattern);
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, contentAlpha);
      } else {
        cairo_set_source(cr, content);
        cairo_mask(cr, maskPattern);
      }
      cairo_pattern_destroy(maskPattern);
    } else {
      cairo_set_source(cr, content);
      cairo_paint_with_alpha(cr, contentAlpha);
    }
    cairo_pattern_destroy(content);
    cairo_restore(cr);
  }
  cairo_restore(cr);
}

// Looks for the last opaque cover in drawing order. `outer` maps the layer's superlayer space to
// the target's pixels; `clip` is what of the target the layer's ancestors let it draw on, in
// pixels. Beneath a layer that is drawn as a group (its opacity, a mask), animates or clips to
// rounded corners, nothing is taken as a cover.
class CoverSearch {
 public:
  CoverSearch(double width, double height) : width_(width), height_(height) {}
  const Layer* cover() const { return cover_; }

  void visit(const Layer& layer, const AffineTransform& outer, const Rect& clip) {
    if (layer.isHidden()) return;
    const LayerState& s = layer.state();
    if (s.opacity <= 0) return;
    if (layer.hasAnimations() || s.opacity < 1 || layer.mask()) return;
    const AffineTransform m = layer.transformToSuperlayer().concatenating(outer);
    if (m.b != 0 || m.c != 0) return;
    const Rect box = m.apply(s.bounds);
    if (s.backgroundColor.a >= 1 && s.cornerRadius <= 0 && covers(box.intersection(clip)))
      cover_ = &layer;
    Rect inner = clip;
    if (s.masksToBounds) {
      if (s.cornerRadius > 0) return;
      inner = clip.intersection(box);
    }
    for (const auto& sub : layer.sublayers()) visit(*sub, m, inner);
  }

 private:
  // Every pixel whole: an edge inside a pixel would blend the cover with what lies beneath.
  bool covers(const Rect& r) const {
    return r.x() <= 0 && r.y() <= 0 && r.maxX() >= width_ && r.maxY() >= height_;
  }

  double width_, height_;
  const Layer* cover_ = nullptr;
};

}  // namespace

Rect layerVisualExtent(const Layer& shown, const Layer& model) {
  return visualExtent(shown, model);
}

Rect layerContentsRect(const LayerState& state, Size picture) {
  return contentsRect(state, picture);
}

bool treeChangesByItself(const Layer& layer) {
  Skip none(nullptr);
  return changesByItself(layer, none);
}

std::optional<PixelBox> wholePixelBox(cairo_t* cr, const Rect& r) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  if (m.xy != 0 || m.yx != 0) return std::nullopt;
  double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
  cairo_user_to_device(cr, &x0, &y0);
  cairo_user_to_device(cr, &x1, &y1);
  if (!nearWhole(x0) || !nearWhole(y0) || !nearWhole(x1) || !nearWhole(y1)) return std::nullopt;
  auto pixel = [](double v) { return static_cast<int>(std::lround(v)); };
  return PixelBox{pixel(std::min(x0, x1)), pixel(std::min(y0, y1)), pixel(std::max(x0, x1)),
                  pixel(std::max(y0, y1))};
}

const Layer* Renderer::opaqueCover(cairo_t* cr, const std::vector<const Layer*>& roots) {
  cairo_surface_t* target = cairo_get_target(cr);
  if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return nullptr;
  const double width = cairo_image_surface_get_width(target);
  const double height = cairo_image_surface_get_height(target);
  // Only a target without a clip of its own is searched.
  double cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
  cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
  cairo_user_to_device(cr, &cx0, &cy0);
  cairo_user_to_device(cr, &cx1, &cy1);
  if (std::min(cx0, cx1) > 0 || std::min(cy0, cy1) > 0 || std::max(cx0, cx1) < width ||
      std::max(cy0, cy1) < height)
    return nullptr;
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  const AffineTransform toPixels{m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
  CoverSearch search(width, height);
  const Rect whole{0, 0, width, height};
  for (const Layer* root : roots) search.visit(*root, toPixels, whole);
  return search.cover();
}

void Renderer::drawLayers(cairo_t* cr, const std::vector<const Layer*>& roots, const Layer* cover,
                          KeptContent* kept) {
  Skip skip(cover);
  Pass pass{&skip, kept};
  if (kept != nullptr) kept->beginFrame();
  for (const Layer* root : roots) drawTree(cr, *root, false, true, &pass);
  if (kept != nullptr) kept->endFrame();
}

bool Renderer::changesByItself(const std::vector<const Layer*>& roots, const Layer* cover) {
  Skip skip(cover);
  for (const Layer* root : roots)
    if (views::changesByItself(*root, skip)) return true;
  return false;
}

const gfx::Bitmap& Renderer::render(Layer& root, double scale, const Color& background) {
  if (!(scale > 0)) scale = 1;
  gLastScale = scale;
  root.layoutIfNeeded();
  root.displayIfNeeded(scale);
  bitmap_.resize(root.bounds().size, scale);
  bitmap_.clear(background);
  cairo_t* cr = cairo_create(bitmap_.surface());
  cairo_scale(cr, scale, scale);
  cairo_translate(cr, -root.bounds().x(), -root.bounds().y());
  drawTree(cr, root, true, true);
  cairo_destroy(cr);
  cairo_surface_flush(bitmap_.surface());
  return bitmap_;
}

void Renderer::drawLayer(cairo_t* cr, const Layer& layer) {
  drawTree(cr, layer, false, true);
}

bool renderToPNG(Layer& root, double scale, const std::string& path, const Color& background) {
  Renderer r;
  return r.render(root, scale, background).writePNG(path);
}

std::unique_ptr<gfx::Bitmap> snapshotLayer(const Layer& layer, double scale) {
  auto bmp = std::make_unique<gfx::Bitmap>(layer.bounds().size, scale);
  bmp->clear();
  cairo_t* cr = cairo_create(bmp->surface());
  cairo_scale(cr, scale, scale);
  cairo_translate(cr, -layer.bounds().x(), -layer.bounds().y());
  drawTree(cr, layer, true, false);
  cairo_destroy(cr);
  cairo_surface_flush(bmp->surface());
  return bmp;
}

double lastRenderScale() {
  return gLastScale;
}

}  // namespace views
