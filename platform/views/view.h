#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/graphics_context.h"
#include "platform/views/animation.h"
#include "platform/views/layer.h"
#include "platform/views/layout_item.h"
#include "platform/views/responder.h"
#include "platform/views/types.h"

namespace views {

class GestureRecognizer;
class ConstraintMaker;

enum class ContentMode {
  scaleToFill,
  scaleAspectFit,
  scaleAspectFill,
  redraw,
  center,
  top,
  bottom,
  left,
  right,
  topLeft,
  topRight,
  bottomLeft,
  bottomRight,
};

// Curves and options of view animation blocks.
enum class AnimationCurve { easeInOut, easeIn, easeOut, linear };
struct AnimationOptions {
  AnimationCurve curve = AnimationCurve::easeInOut;
  bool allowUserInteraction = false;
  bool beginFromCurrentState = true;
  bool repeat = false;
  bool autoreverse = false;
};

// "No intrinsic size along this axis."
inline constexpr double kNoIntrinsicMetric = -1;

// The phone's view: owns a layer, a place in a tree of views, layout (frames, constraints and
// layoutSubviews), custom drawing, touches and gesture recognisers. Create views with
// std::make_shared (or View::make); subclasses override the virtual hooks. Main thread only.
class View : public LayoutItem, public LayerDelegate, public Responder {
 public:
  static std::shared_ptr<View> make(const Rect& frame = {});
  // `layer` lets a subclass be backed by a ShapeLayer, GradientLayer, ...
  explicit View(const Rect& frame = {}, std::shared_ptr<Layer> layer = nullptr);
  ~View() override;

  std::shared_ptr<View> self() { return std::static_pointer_cast<View>(shared_from_this()); }
  std::weak_ptr<View> weakSelf() { return std::static_pointer_cast<View>(shared_from_this()); }

  // The class name screens are recognised by; subclasses return their own.
  virtual const char* className() const { return "View"; }
  // "<ClassName: frame = (x y; w h)>" with tag and identifier when set.
  virtual std::string description() const;

  Layer& layer();
  const Layer& layer() const;
  std::shared_ptr<Layer> layerPtr();

  // Geometry: frame in the superview's bounds space; bounds in the view's own.
  virtual Rect frame() const;
  virtual void setFrame(const Rect& frame);
  Rect bounds() const;
  virtual void setBounds(const Rect& bounds);
  Point center() const;
  void setCenter(Point center);
  AffineTransform transform() const;
  void setTransform(const AffineTransform& transform);

  // Appearance.
  std::optional<Color> backgroundColor() const { return background_; }
  virtual void setBackgroundColor(std::optional<Color> color);
  double alpha() const;
  void setAlpha(double alpha);
  bool isHidden() const;
  virtual void setHidden(bool hidden);
  bool clipsToBounds() const;
  void setClipsToBounds(bool clips);
  // Inherited from the superview when not set.
  Color tintColor() const;
  void setTintColor(std::optional<Color> color);
  virtual void tintColorDidChange() {}
  ContentMode contentMode() const { return contentMode_; }
  virtual void setContentMode(ContentMode mode);

  bool isUserInteractionEnabled() const { return userInteraction_; }
  void setUserInteractionEnabled(bool enabled) { userInteraction_ = enabled; }
  bool isMultipleTouchEnabled() const { return multipleTouch_; }
  void setMultipleTouchEnabled(bool enabled) { multipleTouch_ = enabled; }
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  // This view or the first descendant (depth first, in subview order) with the tag.
  std::shared_ptr<View> viewWithTag(int tag);
  const std::string& accessibilityIdentifier() const { return accessibilityIdentifier_; }
  void setAccessibilityIdentifier(std::string id) { accessibilityIdentifier_ = std::move(id); }
  // The text the view shows, for finding it in tests and for accessibility; none by default.
  virtual std::optional<std::string> textContent() const { return std::nullopt; }
  const std::string& accessibilityLabel() const { return accessibilityLabel_; }
  void setAccessibilityLabel(std::string label) { accessibilityLabel_ = std::move(label); }

  // Tree.
  std::shared_ptr<View> superview() const { return superview_.lock(); }
  const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
  void addSubview(const std::shared_ptr<View>& view);
  void insertSubview(const std::shared_ptr<View>& view, std::size_t index);
  void insertSubviewAbove(const std::shared_ptr<View>& view, const View* sibling);
  void insertSubviewBelow(const std::shared_ptr<View>& view, const View* sibling);
  void bringSubviewToFront(const View* view);
  void sendSubviewToBack(const View* view);
  void removeFromSuperview();
  bool isDescendantOf(const View* view) const;
  // The topmost ancestor (this view when it has no superview).
  std::shared_ptr<View> rootView();

  virtual void willMoveToSuperview(View* newSuperview) { (void)newSuperview; }
  virtual void didMoveToSuperview() {}
  virtual void didAddSubview(View* subview) { (void)subview; }
  virtual void willRemoveSubview(View* subview) { (void)subview; }

  // Layout.
  virtual void layoutSubviews();
  void setNeedsLayout();
  void layoutIfNeeded();
  bool needsLayout() const;
  virtual Size sizeThatFits(Size size) const;
  void sizeToFit();
  virtual Size intrinsicContentSize() const { return {kNoIntrinsicMetric, kNoIntrinsicMetric}; }
  void invalidateIntrinsicContentSize();

  // Custom drawing: override draw() and call setNeedsDisplay() when the look changes. The
  // context's user space is the view's bounds space.
  virtual void draw(gfx::GraphicsContext& ctx, const Rect& rect) { (void)ctx, (void)rect; }
  void setNeedsDisplay();

  // Coordinates.
  Point convertPointTo(Point p, const View* to) const;
  Point convertPointFrom(Point p, const View* from) const;
  Rect convertRectTo(const Rect& r, const View* to) const;
  Rect convertRectFrom(const Rect& r, const View* from) const;

  // Hit testing: the deepest visible, interactive view under the point (in this view's
  // coordinates). Hidden views, views with alpha below 0.01 and views with user interaction off
  // are passed over with their subviews.
  virtual std::shared_ptr<View> hitTest(Point p, const Event* event = nullptr);
  virtual bool pointInside(Point p, const Event* event = nullptr) const;

  // Asked before a recogniser of this view, or of an ancestor over a touch in this view, begins.
  virtual bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
    (void)recognizer;
    return true;
  }

  Responder* nextResponder() const override;
  // A controller that wants to be the next responder of its root view sets itself here.
  void setNextResponderOverride(std::weak_ptr<Responder> next) { nextOverride_ = std::move(next); }

  // Gesture recognisers.
  void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
  void removeGestureRecognizer(const GestureRecognizer* recognizer);
  const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const {
    return recognizers_;
  }

  // Constraints.
  bool translatesAutoresizingMaskIntoConstraints() const { return translates_; }
  void setTranslatesAutoresizingMaskIntoConstraints(bool translates);
  // The active constraints held by this view (activation stores each on the nearest common
  // ancestor of its items).
  std::vector<std::shared_ptr<LayoutConstraint>> constraints() const;
  void addConstraint(const std::shared_ptr<LayoutConstraint>& constraint);
  void addConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);
  void removeConstraint(const std::shared_ptr<LayoutConstraint>& constraint);
  void removeConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);
  double contentHuggingPriority(LayoutAxis axis) const;
  void setContentHuggingPriority(double priority, LayoutAxis axis);
  double contentCompressionResistancePriority(LayoutAxis axis) const;
  void setContentCompressionResistancePriority(double priority, LayoutAxis axis);

  // The fluent builder: makeConstraints adds, remakeConstraints first removes what earlier
  // builder calls on this view made, updateConstraints changes the constants of matching ones.
  void makeConstraints(const std::function<void(ConstraintMaker&)>& block);
  void remakeConstraints(const std::function<void(ConstraintMaker&)>& block);
  void updateConstraints(const std::function<void(ConstraintMaker&)>& block);
  void removeMadeConstraints();
  // The constraints the builder made for this view and that are still active.
  std::vector<std::shared_ptr<LayoutConstraint>> madeConstraints() const;

  // Safe area (set by whoever places the root: the window) and margins.
  EdgeInsets safeAreaInsets() const;
  void setSafeAreaInsets(const EdgeInsets& insets);
  virtual void safeAreaInsetsDidChange() {}
  EdgeInsets layoutMargins() const { return margins_; }
  void setLayoutMargins(const EdgeInsets& margins);
  std::shared_ptr<LayoutGuide> safeAreaLayoutGuide();
  std::shared_ptr<LayoutGuide> layoutMarginsGuide();
  void addLayoutGuide(const std::shared_ptr<LayoutGuide>& guide);
  void removeLayoutGuide(const LayoutGuide* guide);
  const std::vector<std::shared_ptr<LayoutGuide>>& layoutGuides() const { return guides_; }

  // Animation blocks. Frame, bounds, centre, transform, alpha and background colour changes made
  // inside `animations` (layout included) animate from what is on screen. `completion` runs once
  // all of them have stopped: finished false when one was removed or replaced early. With nothing
  // to animate it runs on the next turn of the run loop.
  static void animate(double duration, double delay, AnimationOptions options,
                      const std::function<void()>& animations,
                      std::function<void(bool)> completion = nullptr);
  static void animate(double duration, const std::function<void()>& animations,
                      std::function<void(bool)> completion = nullptr);
  static void animateWithSpring(double duration, double delay, double dampingRatio,
                                double initialVelocity, AnimationOptions options,
                                const std::function<void()>& animations,
                                std::function<void(bool)> completion = nullptr);
  static void performWithoutAnimation(const std::function<void()>& actions);
  static bool areAnimationsEnabled();
  static void setAnimationsEnabled(bool enabled);
  // Cross-fades the view's look over `duration` (the change is made inside `animations`).
  static void transition(const std::shared_ptr<View>& view, double duration,
                         const std::function<void()>& animations,
                         std::function<void(bool)> completion = nullptr);

  // LayerDelegate.
  void drawLayer(Layer& layer, gfx::GraphicsContext& ctx) override;
  void layoutSublayersOfLayer(Layer& layer) override;
  std::optional<std::shared_ptr<Animation>> actionForLayer(Layer& layer,
                                                           std::string_view key) override;
  std::optional<Color> contentsTintColor() const override;

  // LayoutItem.
  std::shared_ptr<View> layoutParent() const override { return superview_.lock(); }
  std::optional<Rect> fixedLayoutFrame() const override;
  std::string layoutName() const override;

 protected:
  // Called when the bounds size changed (before layout runs).
  virtual void boundsSizeDidChange() {}

 private:
  friend class ConstraintMaker;
  friend struct LayoutEngine;
  void bindLayer();
  // Whether a change of this view's frame can move other constrained items.
  bool feedsLayout();
  void insertAt(const std::shared_ptr<View>& view, std::size_t index);
  void detachFromSuperview();
  void tintChanged();

  std::shared_ptr<Layer> layer_;
  bool layerBound_ = false;
  std::optional<Color> background_;
  std::optional<Color> tint_;
  ContentMode contentMode_ = ContentMode::scaleToFill;
  bool userInteraction_ = true;
  bool multipleTouch_ = false;
  int tag_ = 0;
  std::string accessibilityIdentifier_;
  std::string accessibilityLabel_;
  std::weak_ptr<View> superview_;
  std::vector<std::shared_ptr<View>> subviews_;
  std::weak_ptr<Responder> nextOverride_;
  std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;

  bool translates_ = true;
  std::vector<std::shared_ptr<LayoutConstraint>> held_;
  std::vector<std::weak_ptr<LayoutConstraint>> made_;
  double hugging_[2] = {priority::low, priority::low};
  double compression_[2] = {priority::high, priority::high};
  EdgeInsets safeArea_;
  EdgeInsets margins_{8, 8, 8, 8};
  std::shared_ptr<LayoutGuide> safeAreaGuide_;
  std::shared_ptr<LayoutGuide> marginsGuide_;
  std::vector<std::shared_ptr<LayoutGuide>> guides_;
};

}  // namespace views
