#pragma once

#include <memory>
#include <optional>

#include "platform/views/control.h"
#include "platform/views/label.h"

namespace views {

class ScrollView;
class ActivityIndicator;

// Pull-to-refresh: a spinner above a scroll view's content. Pulling the content down far enough
// starts refreshing (value changed is sent once per drag, however long it holds); while refreshing
// the scroll view keeps the control in view by widening its top inset; endRefreshing gives the room
// back.
class RefreshControl : public Control {
 public:
  static std::shared_ptr<RefreshControl> make() { return std::make_shared<RefreshControl>(); }
  RefreshControl();
  const char* className() const override { return "RefreshControl"; }

  static constexpr double kHeight = 60;
  // How far past its resting place the content must be pulled to start refreshing.
  static constexpr double kTriggerDistance = 100;

  bool isRefreshing() const { return refreshing_; }
  // Shows the spinning state without sending value changed; the offset is left alone.
  void beginRefreshing();
  void endRefreshing();
  const std::optional<AttributedString>& attributedTitle() const { return title_; }
  void setAttributedTitle(std::optional<AttributedString> title);

  void layoutSubviews() override;
  void tintColorDidChange() override;

  // Internal, from the scroll view: how far the content is pulled (0 at rest).
  void pulled(double distance);

 private:
  friend class ScrollView;
  void start(bool sendEvent);
  bool refreshing_ = false;
  std::weak_ptr<ScrollView> scrollView_;
  std::shared_ptr<ActivityIndicator> spinner_;
  std::shared_ptr<Label> titleLabel_;
  std::optional<AttributedString> title_;
};

}  // namespace views
