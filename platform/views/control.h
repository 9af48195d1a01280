#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/views/view.h"

namespace views {

// Control states, combinable.
namespace control_state {
inline constexpr unsigned normal = 0;
inline constexpr unsigned highlighted = 1 << 0;
inline constexpr unsigned disabled = 1 << 1;
inline constexpr unsigned selected = 1 << 2;
}  // namespace control_state

// Control events, combinable.
namespace control_event {
inline constexpr std::uint32_t touchDown = 1u << 0;
inline constexpr std::uint32_t touchDownRepeat = 1u << 1;
inline constexpr std::uint32_t touchDragInside = 1u << 2;
inline constexpr std::uint32_t touchDragOutside = 1u << 3;
inline constexpr std::uint32_t touchDragEnter = 1u << 4;
inline constexpr std::uint32_t touchDragExit = 1u << 5;
inline constexpr std::uint32_t touchUpInside = 1u << 6;
inline constexpr std::uint32_t touchUpOutside = 1u << 7;
inline constexpr std::uint32_t touchCancel = 1u << 8;
inline constexpr std::uint32_t valueChanged = 1u << 12;
inline constexpr std::uint32_t primaryActionTriggered = 1u << 13;
inline constexpr std::uint32_t editingDidBegin = 1u << 16;
inline constexpr std::uint32_t editingChanged = 1u << 17;
inline constexpr std::uint32_t editingDidEnd = 1u << 18;
inline constexpr std::uint32_t editingDidEndOnExit = 1u << 19;
inline constexpr std::uint32_t allTouchEvents = 0x00000FFFu;
inline constexpr std::uint32_t allEditingEvents = 0x000F0000u;
inline constexpr std::uint32_t allEvents = 0xFFFFFFFFu;
}  // namespace control_event

enum class ContentHorizontalAlignment { center, left, right, fill, leading, trailing };
enum class ContentVerticalAlignment { center, top, bottom, fill };

// A view that tracks touches and sends actions for events: touch down on press, touch up
// inside when lifted within reach of its bounds (70 points of slack, as on the phone), value
// changed for its own value. A disabled control takes no touches. Tap recognisers of its
// ancestors do not take single taps away from a control that has touch-up actions.
class Control : public View {
 public:
  using Action = std::function<void(Control&)>;
  using View::View;
  const char* className() const override { return "Control"; }

  // Returns a token for removeAction.
  int addAction(std::uint32_t events, Action action);
  void removeAction(int token);
  void removeAllActions();
  void sendActions(std::uint32_t events);
  bool hasActions(std::uint32_t events) const;

  unsigned state() const;
  bool isEnabled() const { return enabled_; }
  virtual void setEnabled(bool enabled);
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted);
  bool isTracking() const { return tracking_; }
  bool isTouchInside() const { return touchInside_; }
  ContentHorizontalAlignment contentHorizontalAlignment() const { return hAlign_; }
  void setContentHorizontalAlignment(ContentHorizontalAlignment a);
  ContentVerticalAlignment contentVerticalAlignment() const { return vAlign_; }
  void setContentVerticalAlignment(ContentVerticalAlignment a);

  // Tracking hooks, as on the phone; returning false stops tracking.
  virtual bool beginTracking(const Touch& touch);
  virtual bool continueTracking(const Touch& touch);
  virtual void endTracking(const Touch* touch);
  virtual void cancelTracking();
  // Whether the state changed; subclasses redraw or relayout.
  virtual void stateDidChange() {}

  std::shared_ptr<View> hitTest(Point p, const Event* event = nullptr) override;
  bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override;
  void touchesBegan(const TouchSet& touches, const Event& event) override;
  void touchesMoved(const TouchSet& touches, const Event& event) override;
  void touchesEnded(const TouchSet& touches, const Event& event) override;
  void touchesCancelled(const TouchSet& touches, const Event& event) override;

  static constexpr double kTouchSlack = 70;

 private:
  bool inside(const Touch& touch) const;
  struct Entry {
    int token;
    std::uint32_t events;
    Action action;
  };
  std::vector<Entry> actions_;
  int nextToken_ = 1;
  bool enabled_ = true;
  bool selected_ = false;
  bool highlighted_ = false;
  bool tracking_ = false;
  bool touchInside_ = false;
  ContentHorizontalAlignment hAlign_ = ContentHorizontalAlignment::center;
  ContentVerticalAlignment vAlign_ = ContentVerticalAlignment::center;
};

}  // namespace views
