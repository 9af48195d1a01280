#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/views/animation.h"
#include "platform/views/responder.h"
#include "platform/views/types.h"

namespace views {

class View;
class GestureRecognizer;

enum class GestureState { possible, began, changed, ended, cancelled, failed };
// Discrete recognisers end in `recognized`, which is `ended`.
inline constexpr GestureState kGestureRecognized = GestureState::ended;

class GestureRecognizerDelegate {
 public:
  virtual ~GestureRecognizerDelegate() = default;
  virtual bool gestureRecognizerShouldBegin(GestureRecognizer&) { return true; }
  virtual bool shouldReceiveTouch(GestureRecognizer&, const Touch&) { return true; }
  virtual bool shouldRecognizeSimultaneously(GestureRecognizer&, GestureRecognizer&) {
    return false;
  }
};

// The phone's gesture recogniser: receives the touches of its view and the view's subviews
// before the view does, moves through its states and calls its actions on began, changed,
// ended (recognised) and cancelled. When it recognises, the other recognisers of those touches
// fail (unless the delegate lets them recognise together) and, with cancelsTouchesInView, the
// view gets touchesCancelled. requireToFail makes it wait for another recogniser to fail first.
class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
 public:
  using Action = std::function<void(GestureRecognizer&)>;
  explicit GestureRecognizer(Action action = nullptr);
  virtual ~GestureRecognizer() = default;
  virtual const char* className() const { return "GestureRecognizer"; }
  // Discrete recognisers go straight from possible to recognised.
  virtual bool isDiscrete() const { return false; }

  void addTarget(Action action);
  GestureState state() const { return state_; }
  std::shared_ptr<View> view() const { return view_.lock(); }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  bool cancelsTouchesInView = true;
  std::weak_ptr<GestureRecognizerDelegate> delegate;

  void requireToFail(const std::shared_ptr<GestureRecognizer>& other);

  // The centroid of the tracked touches (or of the last ones) in `view`'s coordinates.
  Point location(const View* view) const;
  int numberOfTouches() const { return static_cast<int>(touches_.size()); }

  // Called by the touch dispatcher.
  virtual void touchesBegan(const TouchSet& touches, const Event& event);
  virtual void touchesMoved(const TouchSet& touches, const Event& event);
  virtual void touchesEnded(const TouchSet& touches, const Event& event);
  virtual void touchesCancelled(const TouchSet& touches, const Event& event);
  // Back to possible once a gesture is over.
  virtual void reset();

  // Internal: whether it takes part in the current touch sequence.
  bool participating() const { return participating_; }
  void setParticipating(bool p) { participating_ = p; }
  // Resets when the gesture has ended and no touch is left.
  void resetIfDone();

  std::weak_ptr<View> view_;

 protected:
  // Moves to a new state; began and recognised may be held back by failure requirements or
  // refused by exclusivity.
  void setState(GestureState state);
  const TouchSet& trackedTouches() const { return touches_; }
  Point lastLocation_;  // in window coordinates

 private:
  void enter(GestureState state);
  bool blockedByRequirements() const;
  bool preventedByOthers();
  void failOthers();
  void requirementChanged();
  void fire();

  GestureState state_ = GestureState::possible;
  bool enabled_ = true;
  bool participating_ = false;
  std::vector<Action> actions_;
  TouchSet touches_;
  std::vector<std::weak_ptr<GestureRecognizer>> mustFail_;
  std::vector<std::weak_ptr<GestureRecognizer>> dependents_;
  std::vector<std::weak_ptr<GestureRecognizer>> peers_;
  std::optional<GestureState> pending_;
  friend class TouchDispatcher;
};

// Recognises one or more taps of a number of fingers.
class TapGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;
  static std::shared_ptr<TapGestureRecognizer> make(Action action = nullptr) {
    return std::make_shared<TapGestureRecognizer>(std::move(action));
  }
  const char* className() const override { return "TapGestureRecognizer"; }
  bool isDiscrete() const override { return true; }

  int numberOfTapsRequired = 1;
  int numberOfTouchesRequired = 1;
  // A finger that moves farther than this fails the tap.
  static constexpr double kAllowableMovement = 10;
  // The longest pause between the taps of a multiple tap.
  static constexpr double kMaximumTapInterval = 0.35;

  void touchesBegan(const TouchSet& touches, const Event& event) override;
  void touchesMoved(const TouchSet& touches, const Event& event) override;
  void touchesEnded(const TouchSet& touches, const Event& event) override;
  void touchesCancelled(const TouchSet& touches, const Event& event) override;
  void reset() override;

 private:
  int taps_ = 0;
  int maxTouches_ = 0;
  Point start_;
  TimerHandle timer_;
};

// Recognises a finger held still for a while; continuous from then on.
class LongPressGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;
  static std::shared_ptr<LongPressGestureRecognizer> make(Action action = nullptr) {
    return std::make_shared<LongPressGestureRecognizer>(std::move(action));
  }
  const char* className() const override { return "LongPressGestureRecognizer"; }

  double minimumPressDuration = 0.5;
  double allowableMovement = 10;
  int numberOfTouchesRequired = 1;

  void touchesBegan(const TouchSet& touches, const Event& event) override;
  void touchesMoved(const TouchSet& touches, const Event& event) override;
  void touchesEnded(const TouchSet& touches, const Event& event) override;
  void touchesCancelled(const TouchSet& touches, const Event& event) override;
  void reset() override;

 private:
  Point start_;
  TimerHandle timer_;
};

// Recognises a drag once the fingers have moved past a small distance; reports translation
// from the touch-down point and velocity.
class PanGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;
  static std::shared_ptr<PanGestureRecognizer> make(Action action = nullptr) {
    return std::make_shared<PanGestureRecognizer>(std::move(action));
  }
  const char* className() const override { return "PanGestureRecognizer"; }

  int minimumNumberOfTouches = 1;
  int maximumNumberOfTouches = 1 << 20;
  static constexpr double kHysteresis = 10;

  Point translation(const View* view) const;
  void setTranslation(Point translation, const View* view);
  // Points a second, from the last tenth of a second of movement.
  Point velocity(const View* view) const;

  void touchesBegan(const TouchSet& touches, const Event& event) override;
  void touchesMoved(const TouchSet& touches, const Event& event) override;
  void touchesEnded(const TouchSet& touches, const Event& event) override;
  void touchesCancelled(const TouchSet& touches, const Event& event) override;
  void reset() override;

 private:
  void sample(double time);
  Point centroid() const;
  Point origin_;  // window coordinates
  struct Sample {
    double time;
    Point location;
  };
  std::vector<Sample> samples_;
  Point velocity_;
};

// Recognises two fingers moving apart or together; scale is relative to their first distance.
class PinchGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;
  static std::shared_ptr<PinchGestureRecognizer> make(Action action = nullptr) {
    return std::make_shared<PinchGestureRecognizer>(std::move(action));
  }
  const char* className() const override { return "PinchGestureRecognizer"; }

  double scale = 1;
  // Scale factor a second.
  double velocity = 0;

  void touchesBegan(const TouchSet& touches, const Event& event) override;
  void touchesMoved(const TouchSet& touches, const Event& event) override;
  void touchesEnded(const TouchSet& touches, const Event& event) override;
  void touchesCancelled(const TouchSet& touches, const Event& event) override;
  void reset() override;

 private:
  double distance() const;
  double startDistance_ = 0;
  double lastTime_ = 0;
  double lastScale_ = 1;
};

// Turns raw touches in the root view's coordinates into hit tests and deliveries to recognisers
// and views. Timestamps come from the animation clock.
class TouchDispatcher {
 public:
  explicit TouchDispatcher(std::shared_ptr<View> root);

  void touchBegan(int id, Point location);
  void touchMoved(int id, Point location);
  void touchEnded(int id, Point location);
  void touchCancelled(int id);
  bool hasActiveTouches() const { return !active_.empty(); }
  std::shared_ptr<View> root() const { return root_.lock(); }

 private:
  std::shared_ptr<Touch> find(int id) const;
  void deliver(TouchPhase phase, const std::shared_ptr<Touch>& touch);
  void finish(const std::shared_ptr<Touch>& touch);

  std::weak_ptr<View> root_;
  TouchSet active_;
  double lastEndTime_ = -1;
  Point lastEndLocation_;
  int lastTapCount_ = 0;
};

}  // namespace views
