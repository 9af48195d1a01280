#pragma once

#include <memory>
#include <vector>

#include "platform/views/types.h"

namespace views {

class View;
class GestureRecognizer;

enum class TouchPhase { began, moved, stationary, ended, cancelled };

// One finger on the screen, from touch-down to lift-off. Locations are kept in window (root)
// coordinates and converted on request.
class Touch {
 public:
  int identifier() const { return id_; }
  TouchPhase phase() const { return phase_; }
  double timestamp() const { return timestamp_; }
  int tapCount() const { return tapCount_; }
  // The view the touch began in (the hit-test result); null once it is gone.
  std::shared_ptr<View> view() const { return view_.lock(); }
  // In the coordinates of `view` (the root's when null).
  Point location(const View* view) const;
  Point previousLocation(const View* view) const;
  Point windowLocation() const { return location_; }

  // Filled in by the dispatcher.
  int id_ = 0;
  TouchPhase phase_ = TouchPhase::began;
  double timestamp_ = 0;
  int tapCount_ = 1;
  Point location_;
  Point previous_;
  std::weak_ptr<View> view_;
  std::weak_ptr<View> root_;
  std::vector<std::weak_ptr<GestureRecognizer>> recognizers_;
  bool deliveredToView_ = true;
};

using TouchSet = std::vector<std::shared_ptr<Touch>>;

struct Event {
  double timestamp = 0;
  TouchSet allTouches;
};

// Receives touches and passes what it does not handle up the responder chain.
class Responder {
 public:
  virtual ~Responder() = default;
  virtual Responder* nextResponder() const { return nullptr; }

  virtual void touchesBegan(const TouchSet& touches, const Event& event);
  virtual void touchesMoved(const TouchSet& touches, const Event& event);
  virtual void touchesEnded(const TouchSet& touches, const Event& event);
  virtual void touchesCancelled(const TouchSet& touches, const Event& event);

  virtual bool canBecomeFirstResponder() const { return false; }
  bool becomeFirstResponder();
  bool resignFirstResponder();
  bool isFirstResponder() const;
  static Responder* firstResponder();

 protected:
  virtual void didBecomeFirstResponder() {}
  virtual void didResignFirstResponder() {}
};

}  // namespace views
