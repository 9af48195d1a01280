#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/views/button.h"
#include "platform/views/label.h"
#include "platform/views/view.h"

namespace views {

// The bar across the top of a navigation controller: the top controller's title in the middle
// and, below the root, a back button naming the controller underneath. It reaches up under the
// status bar.
class NavigationBar : public View {
 public:
  static constexpr double kContentHeight = 44;
  NavigationBar();
  const char* className() const override { return "NavigationBar"; }

  const std::shared_ptr<Label>& titleLabel();
  const std::shared_ptr<Button>& backButton();
  // Shows a title and, when `backTitle` is given, the back button.
  void setItems(const std::optional<std::string>& title,
                const std::optional<std::string>& backTitle);
  std::function<void()> onBack;

  void layoutSubviews() override;

 private:
  // Subviews need the bar to have an owner, so they are made on first use.
  void build();
  std::shared_ptr<Label> title_;
  std::shared_ptr<Button> back_;
  std::shared_ptr<View> hairline_;
};

}  // namespace views
