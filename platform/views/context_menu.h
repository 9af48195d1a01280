#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/views/label.h"
#include "platform/views/view.h"

namespace views {

// How a menu action looks and behaves, combinable.
namespace menu_attribute {
inline constexpr unsigned destructive = 1 << 0;  // red title and image
inline constexpr unsigned disabled = 1 << 1;     // greyed, not tappable
inline constexpr unsigned hidden = 1 << 2;       // left out of the menu
}  // namespace menu_attribute

// One entry of a menu: a title, an optional image, and what a tap on it does.
struct MenuAction {
  std::string title;
  ImageRef image;
  unsigned attributes = 0;
  std::string identifier;
  std::function<void(const MenuAction&)> handler;

  bool isDestructive() const { return (attributes & menu_attribute::destructive) != 0; }
  bool isDisabled() const { return (attributes & menu_attribute::disabled) != 0; }
  bool isHidden() const { return (attributes & menu_attribute::hidden) != 0; }
};

// A list of actions under an optional title.
struct Menu {
  std::string title;
  std::vector<MenuAction> children;
};

// What a long press on an item offers. The provider gets the system's suggested actions (none
// here) and returns the menu, or nullopt for no menu.
struct ContextMenuConfiguration {
  std::string identifier;
  std::function<std::optional<Menu>(const std::vector<MenuAction>& suggested)> actionProvider;
};

// The menu on screen: a dimmed cover over the whole window with the actions in a rounded panel
// beside the pressed rectangle. A tap on an action dismisses the menu, then runs the action's
// handler; a tap anywhere else dismisses it.
class ContextMenuView : public View {
 public:
  static constexpr double kWidth = 250;
  static constexpr double kRowHeight = 44;
  static constexpr double kTitleHeight = 36;

  // Shows `menu` over `window` (the root view) next to `source`, given in the window's
  // coordinates. Returns the menu view, already placed.
  static std::shared_ptr<ContextMenuView> present(const std::shared_ptr<View>& window,
                                                  const Rect& source, Menu menu,
                                                  std::function<void()> onDismiss = nullptr);
  // Builds the configuration's menu and shows it over the root of `view`, beside `rect` (in
  // `view`'s coordinates). Null when the configuration yields no menu.
  static std::shared_ptr<ContextMenuView> present(View& view, const Rect& rect,
                                                  const ContextMenuConfiguration& config);
  ContextMenuView(Menu menu, Rect source);
  const char* className() const override { return "ContextMenuView"; }

  const Menu& menu() const { return menu_; }
  // The panel's frame in the menu view's (the window's) coordinates.
  Rect panelFrame() const { return panel_ ? panel_->frame() : Rect{}; }
  void dismiss();

  void layoutSubviews() override;

 private:
  void build();
  void tapped(Point p);
  Menu menu_;
  Rect source_;
  std::shared_ptr<View> panel_;
  std::vector<const MenuAction*> shown_;
  std::function<void()> onDismiss_;
};

}  // namespace views
