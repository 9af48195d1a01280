#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/clock.h"
#include "platform/graphics/bitmap.h"
#include "platform/views/gesture_recognizer.h"
#include "platform/views/label.h"
#include "platform/views/render.h"
#include "platform/views/view.h"

namespace views::testing {

// A view tree at a screen size on the virtual clock, for tests: lay it out, find views, touch
// them, advance time, render. Every touch goes through hit testing, gesture recognisers and the
// views' own touch handling, as a finger would.
class ViewTree {
 public:
  explicit ViewTree(Size screen = {402, 874}, double scale = 2);
  ~ViewTree();
  ViewTree(const ViewTree&) = delete;
  ViewTree& operator=(const ViewTree&) = delete;

  // The root view fills the screen (white unless changed).
  const std::shared_ptr<View>& root() const { return root_; }
  void add(const std::shared_ptr<View>& view) { root_->addSubview(view); }
  Size screenSize() const { return screen_; }
  core::VirtualClock& clock() { return scope_.clock(); }

  // Lays out what is pending and runs pending custom drawing.
  void layout();
  // Moves virtual time, running due timers and animation ends, then lays out.
  void advance(double seconds);

  // Depth first, in subview order, the root included.
  std::vector<std::shared_ptr<View>> all() const;
  std::vector<std::shared_ptr<View>> findByClassName(const std::string& className) const;
  template <class T>
  std::vector<std::shared_ptr<T>> findAll() const {
    std::vector<std::shared_ptr<T>> out;
    for (const auto& v : all())
      if (auto t = std::dynamic_pointer_cast<T>(v)) out.push_back(t);
    return out;
  }
  // The first visible view showing exactly this text (labels, button titles, ...).
  std::shared_ptr<View> findByText(const std::string& text) const;
  std::shared_ptr<View> findByIdentifier(const std::string& identifier) const;
  // Whether the view and all its ancestors are shown (not hidden, alpha at least 0.01).
  static bool isVisible(const View& view);
  // The view's frame in root coordinates.
  Rect frameInRoot(const View& view) const;

  // A finger down at the view's centre (or a root point), held briefly and lifted.
  void tap(const View& view);
  void tap(Point point);
  // Down, held for `seconds` without moving, and lifted.
  void longPress(Point point, double seconds = 0.6);
  // Down at `from`, moving in a straight line to `to` over `seconds` in 60 Hz steps, then up;
  // the release velocity is (to - from) / seconds. With holdBeforeRelease the finger rests for
  // a fifth of a second before lifting, so it leaves with no velocity.
  void drag(Point from, Point to, double seconds = 0.25, bool holdBeforeRelease = false);
  // Raw touches, in root coordinates.
  void touchDown(Point point, int id = 1);
  void touchMove(Point point, int id = 1);
  void touchUp(Point point, int id = 1);
  void touchCancel(int id = 1);

  const gfx::Bitmap& render(double scale = 0);
  bool renderPNG(const std::string& path, double scale = 0);

 private:
  core::VirtualClockScope scope_;
  Size screen_;
  double scale_;
  std::shared_ptr<View> root_;
  TouchDispatcher dispatcher_;
  Renderer renderer_;
};

// Whether some pixel of the area (in points) passes `test`: a check of what a drawing shows that
// holds whatever the anti-aliasing does to single pixels at its edges.
bool anyPixelIn(const gfx::Bitmap& bitmap, const Rect& area,
                const std::function<bool(const Color&)>& test);

// From the left edge of the first to the right edge of the last column (in points) holding a
// pixel that is mostly opaque: where a drawing on a clear bitmap lies sideways. None when nothing
// is drawn.
std::optional<std::pair<double, double>> drawnColumns(const gfx::Bitmap& bitmap);

// Whether the label shows its whole text at its bounds: on one line after any shrinking, or on
// the lines its height holds.
bool showsWholeText(Label& label);

// The texts of the shown labels under `root` whose shown part (clipped by every ancestor that
// clips) lies partly under `cover` (a button at the bottom of a page, say); the labels inside
// `cover` do not count.
std::vector<std::string> labelsUnder(const std::shared_ptr<View>& root, const View& cover);

}  // namespace views::testing
