#include "platform/views/tab_bar_controller.h"

#include <gtest/gtest.h>

#include "tests/platform/views/controller_harness.h"

namespace views {
namespace {

using testing::Journal;
using testing::Stage;

struct TabStage : Stage {
  TabStage() {
    a = make("A");
    b = make("B");
    c = make("C");
    tabs = TabBarController::make();
    tabs->setViewControllers({a, b, c});
    window->setRootViewController(tabs);
    advance(0);
    take();
  }
  std::shared_ptr<testing::RecordingController> a, b, c;
  std::shared_ptr<TabBarController> tabs;
};

TEST(TabBarControllerTest, SelectionIsObservedFromTapsAndFromCodeAlike) {
  TabStage s;
  std::vector<int> seen;
  Observation watching = s.tabs->observeSelectedIndex([&](int i) { seen.push_back(i); });
  EXPECT_TRUE(seen.empty());  // no call for the value at registration
  EXPECT_EQ(s.tabs->selectedIndex(), 0);

  const auto& items = s.tabs->tabBar()->itemViews();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[2]->textContent(), std::optional<std::string>("C"));
  s.tap(*items[2]);
  EXPECT_EQ(s.tabs->selectedIndex(), 2);
  EXPECT_EQ(s.take(), (Journal{"C.viewDidLoad", "A.viewWillDisappear", "C.viewWillAppear",
                               "A.viewDidDisappear", "C.viewDidAppear"}));
  s.tap(*items[2]);  // the selected tab again: nothing
  s.tabs->setSelectedIndex(1);
  s.tabs->setSelectedIndex(7);  // out of range: ignored
  EXPECT_EQ(seen, (std::vector<int>{2, 1}));
  EXPECT_TRUE(s.tabs->tabBar()->itemViews()[1]->isSelected());
  EXPECT_EQ(s.tabs->selectedViewController(), s.b);

  watching.invalidate();
  s.tabs->setSelectedIndex(0);
  EXPECT_EQ(seen.size(), 2u);
}

class Refusing : public TabBarControllerDelegate {
 public:
  bool shouldSelect(TabBarController&, ViewController& c) override {
    asked.push_back(c.title().value_or(""));
    return c.title() != std::optional<std::string>("B");
  }
  void didSelect(TabBarController&, ViewController& c) override {
    selected.push_back(c.title().value_or(""));
  }
  std::vector<std::string> asked, selected;
};

TEST(TabBarControllerTest, TheDelegateMayRefuseATappedTab) {
  TabStage s;
  auto refusing = std::make_shared<Refusing>();
  s.tabs->delegate = refusing;
  s.tap(*s.tabs->tabBar()->itemViews()[1]);
  EXPECT_EQ(s.tabs->selectedIndex(), 0);
  s.tap(*s.tabs->tabBar()->itemViews()[2]);
  EXPECT_EQ(s.tabs->selectedIndex(), 2);
  EXPECT_EQ(refusing->asked, (std::vector<std::string>{"B", "C"}));
  EXPECT_EQ(refusing->selected, (std::vector<std::string>{"C"}));
}

TEST(TabBarControllerTest, TheBarSitsAtTheBottomAndTheContentKnowsIt) {
  TabStage s;
  auto bar = s.tabs->tabBar();
  double bottom = Screen::main().safeAreaInsets().bottom;
  Rect b = s.tabs->view()->bounds();
  EXPECT_EQ(bar->frame(), (Rect{0, b.height() - 49 - bottom, b.width(), 49 + bottom}));
  EXPECT_EQ(s.a->view()->safeAreaInsets().bottom, 49 + bottom);
  // Hidden by the application, the content reaches the bottom.
  bar->setHidden(true);
  s.tabs->view()->setNeedsLayout();
  s.advance(0);
  EXPECT_EQ(s.a->view()->safeAreaInsets().bottom, bottom);
}

class WideBar : public TabBar {
 public:
  const char* className() const override { return "WideBar"; }
};

TEST(TabBarControllerTest, ACustomBarReplacesTheStandardOne) {
  TabStage s;
  auto old = s.tabs->tabBar();
  auto custom = std::make_shared<WideBar>();
  s.tabs->setTabBar(custom);
  EXPECT_FALSE(old->superview());
  EXPECT_EQ(custom->superview(), s.tabs->view());
  EXPECT_EQ(custom->itemViews().size(), 3u);
  s.tap(*custom->itemViews()[1]);
  EXPECT_EQ(s.tabs->selectedIndex(), 1);
}

TEST(TabBarControllerTest, ReplacingTheControllersKeepsTheSelectionWhenItStays) {
  TabStage s;
  s.tabs->setSelectedIndex(1);
  std::vector<int> seen;
  auto watching = s.tabs->observeSelectedIndex([&](int i) { seen.push_back(i); });
  auto d = s.make("D");
  s.tabs->setViewControllers({d, s.b});
  EXPECT_EQ(s.tabs->selectedViewController(), s.b);
  EXPECT_EQ(s.tabs->selectedIndex(), 1);
  EXPECT_FALSE(s.a->parent());
  s.tabs->setViewControllers({d});
  EXPECT_EQ(s.tabs->selectedIndex(), 0);
  EXPECT_EQ(seen, (std::vector<int>{0}));
  EXPECT_EQ(d->appearanceState(), AppearanceState::appeared);
  EXPECT_EQ(s.b->appearanceState(), AppearanceState::disappeared);
}

}  // namespace
}  // namespace views
