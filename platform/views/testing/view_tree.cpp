#include "platform/views/testing/view_tree.h"

#include <algorithm>
#include <cmath>

namespace views::testing {
namespace {

void collect(const std::shared_ptr<View>& v, std::vector<std::shared_ptr<View>>& out) {
  out.push_back(v);
  for (const auto& s : v->subviews()) collect(s, out);
}

constexpr double kStep = 1.0 / 60;

}  // namespace

ViewTree::ViewTree(Size screen, double scale)
    : screen_(screen), scale_(scale), root_(View::make({{0, 0}, screen})), dispatcher_(root_) {
  root_->setBackgroundColor(Color::white());
}

ViewTree::~ViewTree() = default;

void ViewTree::layout() {
  root_->layoutIfNeeded();
  root_->layer().displayIfNeeded(scale_);
}

void ViewTree::advance(double seconds) {
  clock().advance(seconds);
  layout();
}

std::vector<std::shared_ptr<View>> ViewTree::all() const {
  std::vector<std::shared_ptr<View>> out;
  collect(root_, out);
  return out;
}

std::vector<std::shared_ptr<View>> ViewTree::findByClassName(const std::string& name) const {
  std::vector<std::shared_ptr<View>> out;
  for (const auto& v : all())
    if (name == v->className()) out.push_back(v);
  return out;
}

bool ViewTree::isVisible(const View& view) {
  for (const View* v = &view; v != nullptr; v = v->superview().get())
    if (v->isHidden() || v->alpha() < 0.01) return false;
  return true;
}

std::shared_ptr<View> ViewTree::findByText(const std::string& text) const {
  for (const auto& v : all())
    if (auto t = v->textContent(); t && *t == text && isVisible(*v)) return v;
  return nullptr;
}

std::shared_ptr<View> ViewTree::findByIdentifier(const std::string& id) const {
  for (const auto& v : all())
    if (v->accessibilityIdentifier() == id) return v;
  return nullptr;
}

Rect ViewTree::frameInRoot(const View& view) const {
  return view.convertRectTo(view.bounds(), root_.get());
}

void ViewTree::touchDown(Point p, int id) {
  layout();
  dispatcher_.touchBegan(id, p);
}
void ViewTree::touchMove(Point p, int id) {
  dispatcher_.touchMoved(id, p);
}
void ViewTree::touchUp(Point p, int id) {
  dispatcher_.touchEnded(id, p);
  layout();
}
void ViewTree::touchCancel(int id) {
  dispatcher_.touchCancelled(id);
}

void ViewTree::tap(Point p) {
  touchDown(p);
  advance(0.05);
  touchUp(p);
}

void ViewTree::tap(const View& view) {
  layout();
  tap(frameInRoot(view).center());
}

void ViewTree::longPress(Point p, double seconds) {
  touchDown(p);
  advance(seconds);
  touchUp(p);
}

void ViewTree::drag(Point from, Point to, double seconds, bool hold) {
  touchDown(from);
  int steps = std::max(1, static_cast<int>(std::lround(seconds / kStep)));
  double dt = seconds / steps;
  for (int i = 1; i <= steps; ++i) {
    clock().advance(dt);
    double f = double(i) / steps;
    touchMove(from + (to - from) * f);
  }
  if (hold) clock().advance(0.2);
  touchUp(to);
}

const gfx::Bitmap& ViewTree::render(double scale) {
  return renderer_.render(root_->layer(), scale > 0 ? scale : scale_);
}

bool ViewTree::renderPNG(const std::string& path, double scale) {
  return render(scale).writePNG(path);
}

bool anyPixelIn(const gfx::Bitmap& bitmap, const Rect& area,
                const std::function<bool(const Color&)>& test) {
  const double scale = bitmap.scale();
  const int x0 = static_cast<int>(std::floor(area.x() * scale));
  const int y0 = static_cast<int>(std::floor(area.y() * scale));
  const int x1 = static_cast<int>(std::ceil(area.maxX() * scale));
  const int y1 = static_cast<int>(std::ceil(area.maxY() * scale));
  for (int y = std::max(0, y0); y < std::min(y1, bitmap.pixelHeight()); ++y)
    for (int x = std::max(0, x0); x < std::min(x1, bitmap.pixelWidth()); ++x)
      if (test(bitmap.pixelAt(x, y))) return true;
  return false;
}

std::optional<std::pair<double, double>> drawnColumns(const gfx::Bitmap& bitmap) {
  std::optional<int> first;
  int end = 0;
  for (int x = 0; x < bitmap.pixelWidth(); ++x) {
    for (int y = 0; y < bitmap.pixelHeight(); ++y) {
      if (bitmap.pixelAt(x, y).a > 0.5) {
        if (!first) first = x;
        end = x + 1;
        break;
      }
    }
  }
  if (!first) return std::nullopt;
  return std::pair{*first / bitmap.scale(), end / bitmap.scale()};
}

bool showsWholeText(Label& label) {
  const Rect b = label.bounds();
  constexpr double kSlack = 0.5;
  if (label.numberOfLines() == 1) {
    const double natural = label.sizeThatFits({0, 0}).width;
    return natural * label.displayedFontScale() <= b.width() + kSlack;
  }
  return label.sizeThatFits({b.width(), 0}).height <= b.height() + kSlack;
}

std::vector<std::string> labelsUnder(const std::shared_ptr<View>& root, const View& cover) {
  const Rect covered = cover.convertRectTo(cover.bounds(), root.get());
  std::vector<std::string> out;
  std::vector<std::shared_ptr<View>> all;
  collect(root, all);
  for (const auto& v : all) {
    auto label = std::dynamic_pointer_cast<Label>(v);
    if (!label || label->text().empty() || !ViewTree::isVisible(*label) ||
        label->isDescendantOf(&cover))
      continue;
    Rect shown = label->convertRectTo(label->bounds(), root.get());
    for (auto a = label->superview(); a && a != root; a = a->superview())
      if (a->clipsToBounds()) shown = shown.intersection(a->convertRectTo(a->bounds(), root.get()));
    if (!shown.isEmpty() && shown.intersects(covered))
      out.push_back(label->text());
  }
  return out;
}

}  // namespace views::testing
