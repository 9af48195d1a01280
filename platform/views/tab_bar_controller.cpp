#include "platform/views/tab_bar_controller.h"

#include <algorithm>

#include "platform/views/image_view.h"
#include "platform/views/label.h"
#include "platform/views/navigation_controller.h"
#include "platform/views/screen.h"

namespace views {
namespace {

// One tab: the item's image above its title.
class TabBarItemView : public Control {
 public:
  static std::shared_ptr<TabBarItemView> make() {
    auto v = std::make_shared<TabBarItemView>();
    v->build();
    return v;
  }
  void build() {
    image_ = ImageView::make();
    image_->setContentMode(ContentMode::scaleAspectFit);
    addSubview(image_);
    title_ = Label::make();
    title_->setFont(Font::system(10, FontWeight::medium));
    title_->setTextAlignment(TextAlignment::center);
    addSubview(title_);
  }
  const char* className() const override { return "TabBarItemView"; }
  std::optional<std::string> textContent() const override { return title_->text(); }

  void show(const TabBarItem& item, bool selected, const Color& tint) {
    ImageRef image = selected && item.selectedImage ? item.selectedImage : item.image;
    // Tab bars paint plain images in their tint; images marked original keep their colours.
    if (image && image->renderingMode() == Image::RenderingMode::automatic)
      image = image->withRenderingMode(Image::RenderingMode::alwaysTemplate);
    image_->setImage(image);
    image_->setTintColor(tint);
    title_->setText(item.title.value_or(""));
    title_->setTextColor(tint);
    setSelected(selected);
  }

  void layoutSubviews() override {
    Rect b = bounds();
    bool hasImage = image_->image() != nullptr;
    image_->setHidden(!hasImage);
    image_->setFrame({(b.width() - 25) / 2, 6, 25, 25});
    title_->setFrame({0, hasImage ? 33.0 : 0.0, b.width(), hasImage ? 14 : TabBar::kContentHeight});
  }

 private:
  std::shared_ptr<ImageView> image_;
  std::shared_ptr<Label> title_;
};

}  // namespace

// ---- the bar ----

TabBar::TabBar() {
  setBackgroundColor(Color::white(0.97));
}

void TabBar::build() {
  if (hairline_) return;
  hairline_ = View::make();
  hairline_->setBackgroundColor(Color::white(0, 0.3));
  addSubview(hairline_);
}

void TabBar::setItems(const std::vector<TabBarItem>& items) {
  build();
  items_ = items;
  if (buttons_.size() != items.size()) {
    for (auto& b : buttons_) b->removeFromSuperview();
    buttons_.clear();
    for (std::size_t i = 0; i < items.size(); ++i) {
      auto button = TabBarItemView::make();
      int index = static_cast<int>(i);
      button->addAction(control_event::touchUpInside, [this, index](Control&) {
        if (onSelect) onSelect(index);
      });
      addSubview(button);
      buttons_.push_back(button);
    }
  }
  restyle();
  setNeedsLayout();
}

void TabBar::setSelectedIndex(int index) {
  selected_ = index;
  restyle();
}

void TabBar::restyle() {
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    bool on = static_cast<int>(i) == selected_;
    static_cast<TabBarItemView&>(*buttons_[i])
        .show(items_[i], on, on ? tintColorForSelected : unselectedItemTintColor);
  }
}

void TabBar::layoutSubviews() {
  build();
  Rect b = bounds();
  double hair = 1 / Screen::main().scale();
  hairline_->setFrame({0, 0, b.width(), hair});
  if (buttons_.empty()) return;
  double w = b.width() / static_cast<double>(buttons_.size());
  for (std::size_t i = 0; i < buttons_.size(); ++i)
    buttons_[i]->setFrame({w * static_cast<double>(i), 0, w, kContentHeight});
}

// ---- the controller ----

void TabBarController::loadView() {
  setView(View::make(Screen::main().bounds()));
  tabBar();
  placeSelected();
}

const std::shared_ptr<TabBar>& TabBarController::tabBar() {
  if (!bar_) setTabBar(std::make_shared<TabBar>());
  return bar_;
}

void TabBarController::setTabBar(std::shared_ptr<TabBar> bar) {
  if (!bar || bar == bar_) return;
  bool hidden = bar_ && bar_->isHidden() && !hiddenByStack_;
  if (bar_) bar_->removeFromSuperview();
  bar_ = std::move(bar);
  std::weak_ptr<TabBarController> weak =
      std::static_pointer_cast<TabBarController>(shared_from_this());
  bar_->onSelect = [weak](int index) {
    if (auto tabs = weak.lock()) tabs->tapped(index);
  };
  if (hidden) bar_->setHidden(true);
  refreshItems();
  if (auto v = viewIfLoaded()) {
    v->addSubview(bar_);
    v->setNeedsLayout();
  }
  childStackDidChange();
}

double TabBarController::barHeight() const {
  auto v = viewIfLoaded();
  return TabBar::kContentHeight + (v ? v->safeAreaInsets().bottom : 0);
}

void TabBarController::viewDidLayoutSubviews() {
  Rect b = view()->bounds();
  double h = barHeight();
  bar_->setFrame({0, b.height() - h, b.width(), h});
  if (auto c = selectedViewController()) {
    if (auto v = c->viewIfLoaded(); v && v->superview() == view()) {
      v->setFrame(b);
      v->setSafeAreaInsets({0, 0, bar_->isHidden() ? 0 : h, 0});
    }
  }
}

void TabBarController::refreshItems() {
  if (!bar_) return;
  std::vector<TabBarItem> items;
  for (const auto& c : tabs_) items.push_back(c->tabBarItem());
  bar_->setItems(items);
  bar_->setSelectedIndex(selected_);
}

void TabBarController::childTitleDidChange(ViewController&) {
  refreshItems();
}

void TabBarController::setViewControllers(std::vector<std::shared_ptr<ViewController>> list, bool) {
  std::shared_ptr<ViewController> old = selectedViewController();
  std::vector<std::shared_ptr<ViewController>> clean;
  for (const auto& c : list)
    if (c && c.get() != this && std::find(clean.begin(), clean.end(), c) == clean.end())
      clean.push_back(c);
  const bool visible = appearanceState() == AppearanceState::appeared;
  auto stays = [&](const std::shared_ptr<ViewController>& c) {
    return std::find(clean.begin(), clean.end(), c) != clean.end();
  };
  if (old && !stays(old)) {
    if (visible) old->beginAppearanceTransition(false, false);
    if (auto v = old->viewIfLoaded()) v->removeFromSuperview();
    if (visible) old->endAppearanceTransition();
  }
  for (const auto& c : tabs_) {
    if (stays(c)) continue;
    c->willMoveToParent(nullptr);
    c->removeFromParent();
  }
  for (const auto& c : clean) {
    if (c->parent().get() == this) continue;
    addChild(c);
    c->didMoveToParent(this);
  }
  tabs_ = std::move(clean);
  int index = -1;
  if (old) {
    auto it = std::find(tabs_.begin(), tabs_.end(), old);
    if (it != tabs_.end()) index = static_cast<int>(it - tabs_.begin());
  }
  if (index < 0 && !tabs_.empty()) index = std::clamp(selected_, 0, int(tabs_.size()) - 1);
  int before = selected_;
  selected_ = index;
  refreshItems();
  if (isViewLoaded() && selectedViewController() != old) {
    placeSelected();
    if (visible && selectedViewController()) {
      selectedViewController()->beginAppearanceTransition(true, false);
      selectedViewController()->endAppearanceTransition();
    }
  }
  childStackDidChange();
  if (selected_ != before) selectionObservers_.notify(selected_);
}

std::shared_ptr<ViewController> TabBarController::selectedViewController() const {
  if (selected_ < 0 || selected_ >= static_cast<int>(tabs_.size())) return nullptr;
  return tabs_[static_cast<std::size_t>(selected_)];
}

void TabBarController::setSelectedViewController(const std::shared_ptr<ViewController>& c) {
  auto it = std::find(tabs_.begin(), tabs_.end(), c);
  if (it != tabs_.end()) setSelectedIndex(static_cast<int>(it - tabs_.begin()));
}

void TabBarController::setSelectedIndex(int index) {
  if (index < 0 || index >= static_cast<int>(tabs_.size())) return;
  show(index, true);
}

void TabBarController::tapped(int index) {
  if (index < 0 || index >= static_cast<int>(tabs_.size())) return;
  auto target = tabs_[static_cast<std::size_t>(index)];
  auto self = std::static_pointer_cast<TabBarController>(shared_from_this());
  if (auto d = delegate.lock())
    if (!d->shouldSelect(*this, *target)) return;
  show(index, true);
  if (auto d = delegate.lock()) d->didSelect(*this, *target);
}

void TabBarController::show(int index, bool notify) {
  if (index == selected_) return;
  std::shared_ptr<ViewController> old = selectedViewController();
  std::shared_ptr<ViewController> next = tabs_[static_cast<std::size_t>(index)];
  const bool visible = isViewLoaded() && appearanceState() == AppearanceState::appeared;
  if (visible) {
    next->loadViewIfNeeded();
    if (old) old->beginAppearanceTransition(false, false);
    next->beginAppearanceTransition(true, false);
  }
  if (old)
    if (auto v = old->viewIfLoaded()) v->removeFromSuperview();
  selected_ = index;
  if (isViewLoaded()) placeSelected();
  if (visible) {
    if (old) old->endAppearanceTransition();
    next->endAppearanceTransition();
  }
  if (bar_) bar_->setSelectedIndex(selected_);
  childStackDidChange();
  if (notify) selectionObservers_.notify(selected_);
}

void TabBarController::placeSelected() {
  auto c = selectedViewController();
  auto mine = view();
  if (bar_ && bar_->superview() != mine) mine->addSubview(bar_);
  if (!c) return;
  auto v = c->view();
  v->setFrame(mine->bounds());
  v->setSafeAreaInsets({0, 0, bar_->isHidden() ? 0 : barHeight(), 0});
  if (v->superview() != mine) mine->insertSubviewBelow(v, bar_.get());
}

Observation TabBarController::observeSelectedIndex(std::function<void(int)> observer) {
  return selectionObservers_.add(std::move(observer));
}

bool TabBarController::stackHidesBar() const {
  auto nav = std::dynamic_pointer_cast<NavigationController>(selectedViewController());
  if (!nav) return false;
  const auto& stack = nav->viewControllers();
  return std::any_of(stack.begin(), stack.end(),
                     [](const auto& c) { return c->hidesBottomBarWhenPushed(); });
}

void TabBarController::childStackDidChange() {
  if (!bar_) return;
  bool hide = stackHidesBar();
  if (hide && !bar_->isHidden()) {
    bar_->setHidden(true);
    hiddenByStack_ = true;
  } else if (!hide && hiddenByStack_) {
    bar_->setHidden(false);
    hiddenByStack_ = false;
  }
  if (auto v = viewIfLoaded()) v->setNeedsLayout();
}

}  // namespace views
