#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/graphics/graphics_context.h"
#include "platform/views/anim_value.h"
#include "platform/views/animation.h"
#include "platform/views/types.h"

namespace views {

class Layer;
struct LayerRenderCache;

// Where a layer's image sits in its bounds.
enum class ContentsGravity {
  center,
  top,
  bottom,
  left,
  right,
  topLeft,
  topRight,
  bottomLeft,
  bottomRight,
  resize,
  resizeAspect,
  resizeAspectFill,
};

// What a view does for the layer it owns. Held weakly by the layer.
class LayerDelegate {
 public:
  virtual ~LayerDelegate() = default;
  // Custom drawing into the layer's backing store; a delegate that draws nothing leaves the
  // layer without one.
  virtual void drawLayer(Layer&, gfx::GraphicsContext&) {}
  virtual void layoutSublayersOfLayer(Layer&) {}
  // The action for a property change: nullopt to let the layer decide, a null pointer for none.
  virtual std::optional<std::shared_ptr<Animation>> actionForLayer(Layer&, std::string_view key) {
    (void)key;
    return std::nullopt;
  }
  // The template colour for template images in the layer's contents.
  virtual std::optional<Color> contentsTintColor() const { return std::nullopt; }
};

// The animatable state of a layer (the model; the presentation is a copy with animations
// applied).
struct LayerState {
  Rect bounds;
  Point position;
  Point anchorPoint{0.5, 0.5};
  AffineTransform transform;
  Color backgroundColor = Color::clear();
  double opacity = 1;
  bool hidden = false;
  double cornerRadius = 0;
  int maskedCorners = gfx::kAllCorners;
  bool masksToBounds = false;
  double borderWidth = 0;
  Color borderColor = Color::black();
  Color shadowColor = Color::black();
  double shadowOpacity = 0;
  double shadowRadius = 3;
  Size shadowOffset{0, -3};
  std::optional<Path> shadowPath;
  ImageRef contents;
  ContentsGravity contentsGravity = ContentsGravity::resize;
};

// A retained, animatable 2-D layer in the phone's sense. The frame is derived from position,
// anchor point, bounds size and transform. A parent owns its sublayers; the superlayer and the
// delegate are weak. Main thread only.
class Layer : public std::enable_shared_from_this<Layer> {
 public:
  static std::shared_ptr<Layer> make() { return std::make_shared<Layer>(); }
  Layer();
  virtual ~Layer();
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;

  virtual const char* className() const { return "Layer"; }

  // Geometry.
  Rect frame() const;
  void setFrame(const Rect& frame);
  const Rect& bounds() const { return state_.bounds; }
  void setBounds(const Rect& bounds);
  Point position() const { return state_.position; }
  void setPosition(Point position);
  Point anchorPoint() const { return state_.anchorPoint; }
  void setAnchorPoint(Point anchor);
  const AffineTransform& transform() const { return state_.transform; }
  void setTransform(const AffineTransform& transform);

  // Appearance.
  const Color& backgroundColor() const { return state_.backgroundColor; }
  void setBackgroundColor(const Color& color);
  double opacity() const { return state_.opacity; }
  void setOpacity(double opacity);
  bool isHidden() const { return state_.hidden; }
  void setHidden(bool hidden);
  double cornerRadius() const { return state_.cornerRadius; }
  void setCornerRadius(double radius);
  int maskedCorners() const { return state_.maskedCorners; }
  void setMaskedCorners(int corners);
  bool masksToBounds() const { return state_.masksToBounds; }
  void setMasksToBounds(bool masks);
  double borderWidth() const { return state_.borderWidth; }
  void setBorderWidth(double width);
  const Color& borderColor() const { return state_.borderColor; }
  void setBorderColor(const Color& color);
  const Color& shadowColor() const { return state_.shadowColor; }
  void setShadowColor(const Color& color);
  double shadowOpacity() const { return state_.shadowOpacity; }
  void setShadowOpacity(double opacity);
  double shadowRadius() const { return state_.shadowRadius; }
  void setShadowRadius(double radius);
  Size shadowOffset() const { return state_.shadowOffset; }
  void setShadowOffset(Size offset);
  const std::optional<Path>& shadowPath() const { return state_.shadowPath; }
  void setShadowPath(std::optional<Path> path);
  const ImageRef& contents() const { return state_.contents; }
  void setContents(ImageRef image);
  ContentsGravity contentsGravity() const { return state_.contentsGravity; }
  void setContentsGravity(ContentsGravity gravity);

  const std::shared_ptr<Layer>& mask() const { return mask_; }
  // The mask's alpha limits this layer; it is positioned in this layer's coordinates.
  void setMask(std::shared_ptr<Layer> mask);

  // Tree.
  std::shared_ptr<Layer> superlayer() const { return superlayer_.lock(); }
  const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
  void addSublayer(std::shared_ptr<Layer> layer);
  void insertSublayer(std::shared_ptr<Layer> layer, std::size_t index);
  void insertSublayerAbove(std::shared_ptr<Layer> layer, const Layer* sibling);
  void insertSublayerBelow(std::shared_ptr<Layer> layer, const Layer* sibling);
  void removeFromSuperlayer();
  // True when `other` is this layer or one of its sublayers, at any depth.
  bool isAncestorOf(const Layer* other) const;

  std::shared_ptr<LayerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<LayerDelegate> delegate) {
    delegate_ = std::move(delegate);
    noteChange();
  }

  // Drawing: the backing store is redrawn when marked or when its size changes.
  void setNeedsDisplay();
  bool needsDisplay() const { return needsDisplay_; }
  // Runs pending drawing here and below, at a scale (pixels a point).
  void displayIfNeeded(double scale = 2);
  virtual void drawInContext(gfx::GraphicsContext& ctx);

  // Layout: layoutSublayers (the delegate's layout) runs for every marked layer, top down.
  void setNeedsLayout();
  bool needsLayout() const { return needsLayout_; }
  void layoutIfNeeded();
  virtual void layoutSublayers();

  // Coordinates. A layer's own space has (0, 0) at its bounds' origin.
  AffineTransform transformToSuperlayer() const;
  // Maps from this layer's space into `to`'s (both in one tree; nullptr means the root's
  // superlayer space).
  Point convertPoint(Point p, const Layer* to) const;
  Point convertPointFrom(Point p, const Layer* from) const;
  Rect convertRect(const Rect& r, const Layer* to) const;
  bool containsPoint(Point p) const { return state_.bounds.contains(p); }

  // Animations, by key; adding copies the animation and replaces one of the same key.
  void addAnimation(const std::shared_ptr<Animation>& animation, const std::string& key);
  std::shared_ptr<Animation> animation(const std::string& key) const;
  void removeAnimation(const std::string& key);
  void removeAllAnimations();
  std::vector<std::string> animationKeys() const;
  bool hasAnimations() const { return !animations_.empty(); }
  // Whether an animation is still to run or running: not only one kept after its end (not
  // removed on completion), which shows the same picture from then on.
  bool hasRunningAnimations() const;
  // A copy of this layer's properties with the animations running now applied (this layer
  // itself when none runs). Sublayers are not copied.
  std::shared_ptr<const Layer> presentation() const;

  // Key-value access for animations: "position", "bounds", "opacity", "transform.rotation.z",
  // "strokeEnd", ... nullopt for unknown keys.
  virtual std::optional<AnimValue> valueForKey(std::string_view key) const;
  // Sets without starting any action; false for unknown keys or kinds.
  virtual bool applyValueForKey(std::string_view key, const AnimValue& value);
  // Sets as the public setters do (an implicit animation may start).
  bool setValueForKey(std::string_view key, const AnimValue& value);

  const LayerState& state() const { return state_; }
  LayerRenderCache& renderCache() const;
  bool hasRenderCacheBacking() const;

  // Moves whenever anything a render of any layer tree shows may have changed: a property, the
  // tree, drawing, an animation, a delegate. Equal counts mean an unchanged picture, unless a
  // layer animates or shows live content.
  static std::uint64_t changeCount();
  // For what a layer class draws from state of its own (its setters call this): counts a change
  // and stamps this layer and the layers above it (a mask's owner included) with the period.
  void noteChange();
  // Starts a new period of changes and returns it: a layer whose tree (itself, its sublayers at
  // any depth, their masks) changes from now on has a changeStamp() of at least that value.
  static std::uint64_t beginChangePeriod();
  std::uint64_t changeStamp() const { return changeStamp_; }

  // Asks the renderer to keep what this layer and its sublayers drew between frames, so that a
  // frame in which its bounds' origin moved (a scroll) moves those pixels and draws only what
  // changed or came into view. Kept only where the result is the same as drawing it all.
  bool keepsDrawnContent() const { return keepsDrawnContent_; }
  void setKeepsDrawnContent(bool keeps) { keepsDrawnContent_ = keeps; }
  // True while the layer shows content that changes without any property changing (a camera's
  // newest frame): its picture must be drawn anew every frame.
  virtual bool showsLiveContent() const { return false; }

  // The outline a shadow follows when no shadow path is set; nullopt when there is none.
  virtual std::optional<Path> shadowShape() const;
  // Draws what the class itself shows (shapes, gradients) in the layer's own space, after
  // background, contents and backing store and before sublayers.
  virtual void renderContent(cairo_t* cr) const { (void)cr; }

 protected:
  // Copies this layer's properties into a fresh layer of the same class (no tree, no animations).
  virtual std::shared_ptr<Layer> cloneProperties() const;
  void copyBaseStateTo(Layer& into) const { into.state_ = state_; }
  // Every animatable setter calls this after storing a changed value.
  void didChange(std::string_view key, const AnimValue& oldValue);
  // Stores a changed animatable value and lets its action run.
  template <class T>
  void assign(T& field, const T& value, std::string_view key) {
    if (field == value) return;
    T old = field;
    field = value;
    didChange(key, old);
  }

 private:
  void stopAnimation(const std::string& key, bool finished);

  LayerState state_;
  std::shared_ptr<Layer> mask_;
  std::weak_ptr<Layer> superlayer_;
  // The layer above in the tree that a change stamps next: the superlayer, or for a mask the
  // layer it masks. Cleared when that layer lets this one go or ends.
  Layer* stampParent_ = nullptr;
  std::uint64_t changeStamp_ = 0;
  bool keepsDrawnContent_ = false;
  std::vector<std::shared_ptr<Layer>> sublayers_;
  std::weak_ptr<LayerDelegate> delegate_;
  bool needsDisplay_ = true;
  bool needsLayout_ = true;  // every layer gets a first layout pass
  bool isMask_ = false;

  struct Running {
    std::string key;
    std::shared_ptr<Animation> animation;
    TimerHandle timer;
  };
  std::vector<Running> animations_;
  mutable std::unique_ptr<LayerRenderCache> cache_;
};

}  // namespace views
