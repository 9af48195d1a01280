#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/views/control.h"
#include "platform/views/observation.h"
#include "platform/views/view_controller.h"

namespace views {

class TabBarController;

// The bar of tabs along the bottom: one item per controller, an image over a title, the
// selected one tinted. It reaches down under the home indicator. Subclasses may draw it their
// own way and be handed to TabBarController::setTabBar.
class TabBar : public View {
 public:
  static constexpr double kContentHeight = 49;
  TabBar();
  const char* className() const override { return "TabBar"; }

  // Rebuilds the item buttons.
  virtual void setItems(const std::vector<TabBarItem>& items);
  virtual void setSelectedIndex(int index);
  int selectedIndex() const { return selected_; }
  // Called with the index of a tapped item.
  std::function<void(int)> onSelect;
  // One per item, in order; each shows its item's title as text.
  const std::vector<std::shared_ptr<Control>>& itemViews() const { return buttons_; }

  Color tintColorForSelected = Color::systemBlue();
  Color unselectedItemTintColor = Color::systemGray();

  void layoutSubviews() override;

 private:
  void restyle();
  // Subviews need the bar to have an owner, so they are made on first use.
  void build();
  std::vector<TabBarItem> items_;
  std::vector<std::shared_ptr<Control>> buttons_;
  std::shared_ptr<View> hairline_;
  int selected_ = -1;
};

class TabBarControllerDelegate {
 public:
  virtual ~TabBarControllerDelegate() = default;
  // Asked before a tap on a tab selects it.
  virtual bool shouldSelect(TabBarController& tabs, ViewController& controller) {
    (void)tabs, (void)controller;
    return true;
  }
  // After a tap on a tab selected it.
  virtual void didSelect(TabBarController& tabs, ViewController& controller) {
    (void)tabs, (void)controller;
  }
};

// Controllers side by side, one shown at a time, chosen through the tab bar or in code. The
// selected index can be observed. The bar can be hidden (tabBar()->setHidden) or replaced.
// While the selected controller is a navigation stack holding a controller that hides the
// bottom bar when pushed, the bar is hidden. Main thread only.
class TabBarController : public ViewController {
 public:
  static std::shared_ptr<TabBarController> make() { return std::make_shared<TabBarController>(); }
  const char* className() const override { return "TabBarController"; }

  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return tabs_; }
  // Selects the first when none was selected or the old selection is gone.
  void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers,
                          bool animated = false);
  // -1 while there are no controllers.
  int selectedIndex() const { return selected_; }
  // Out-of-range indexes are ignored.
  void setSelectedIndex(int index);
  std::shared_ptr<ViewController> selectedViewController() const;
  void setSelectedViewController(const std::shared_ptr<ViewController>& controller);

  // Called with the new index after every change of the selection (not for setting the index it
  // already has), from taps and from code alike. No call is made for the value at registration.
  [[nodiscard]] Observation observeSelectedIndex(std::function<void(int)> observer);

  const std::shared_ptr<TabBar>& tabBar();
  void setTabBar(std::shared_ptr<TabBar> bar);

  std::weak_ptr<TabBarControllerDelegate> delegate;

  // A child navigation stack changed; the bar follows its hides-bottom-bar flags.
  void childStackDidChange();

  void loadView() override;
  void viewDidLayoutSubviews() override;

 protected:
  void childTitleDidChange(ViewController& child) override;

 private:
  void show(int index, bool notify);
  void placeSelected();
  void refreshItems();
  double barHeight() const;
  bool stackHidesBar() const;
  void tapped(int index);

  std::vector<std::shared_ptr<ViewController>> tabs_;
  int selected_ = -1;
  std::shared_ptr<TabBar> bar_;
  bool hiddenByStack_ = false;
  ObserverList<int> selectionObservers_;
};

}  // namespace views
