/*
 * Hosts the three main screens in a tab controller whose own bar is hidden and replaced by a drawn
 * panel with custom buttons. Loading goes in a fixed order: the screens are made from a table, the
 * buttons are built from the screens' tab bar items, then the selected index is observed. A tap
 * only changes the selected index; the observation then repaints the buttons, so the index stays
 * the single source of what is selected.
 */
#include "application/my_tabbar_view_controller.h"

#include "basics/key.h"
#include "basics/localization.h"
#include "basics/screen_metrics.h"
#include "home/home_view_controller.h"
#include "home/info_view_controller.h"
#include "platform/graphics/image.h"
#include "platform/views/layout_constraint.h"
#include "selftests/test_view_controller.h"

namespace {

// Design sizes, divided by layoutScale where they are used.
constexpr double kInitialBarHeight = 84;
constexpr double kBarHeight = 100;
constexpr double kPanelTop = 16;
constexpr double kPanelCornerRadius = 24;
constexpr double kButtonWidth = 61;
constexpr double kButtonSideInset = 45;
constexpr double kTitleFontSize = 12;
constexpr double kTitleHeight = 16;
constexpr double kTitleBottomInset = 32;
constexpr double kIconSide = 24;
constexpr double kSelectedIconSide = 48;
constexpr double kIconBottomInset = 56;
// Measured from the bar's bottom at scale 1, the title spans 32 to 48 and the icon starts at 52.
// An unselected icon ends at 52 + 24 = 76, inside the panel, whose top is at 84. A selected one
// ends at 52 + 48 = 100, so it rises 16 above the panel to the very top of the bar.
constexpr double kStateIconBottomInset = 52;

// One row per tab: how to make its screen, the localization key of its title and its two icon
// names. The row order is the tab index.
struct TabEntry {
  std::shared_ptr<views::ViewController> (*make)();
  const char* titleKey;
  const char* image;
  const char* selectedImage;
};

template <class Screen>
std::shared_ptr<views::ViewController> makeScreen() {
  return std::make_shared<Screen>();
}

// The first key is spelled with a double "s"; the string tables use it.
const TabEntry kTabs[] = {
    {makeScreen<Tavrillon_HomeViewController>, "Meassure", "qxs_tab_measure_unselect",
     "qxs_tab_measure_select"},
    {makeScreen<Tavrillon_TestViewController>, "Test", "qxs_tab_test_unselect",
     "qxs_tab_test_select"},
    {makeScreen<Tavrillon_InfoViewController>, "Info", "qxs_tab_info_unselect",
     "qxs_tab_info_select"},
};

// The original rendering mode keeps the artwork's own colours instead of a tint. A name without an
// image gives null.
views::ImageRef originalImage(const char* name) {
  auto image = gfx::Image::named(name);
  return image ? image->withRenderingMode(gfx::Image::RenderingMode::alwaysOriginal) : nullptr;
}

}  // namespace

// ---- the button ----

std::shared_ptr<qxs_Health_View_CustomTabbar> qxs_Health_View_CustomTabbar::make(
    const views::Rect& frame) {
  auto button = std::make_shared<qxs_Health_View_CustomTabbar>(PassKey{}, frame);
  button->build();
  return button;
}

// The title and images set here are starting values; buildTabButtons replaces them with those of
// the tab's item.
qxs_Health_View_CustomTabbar::qxs_Health_View_CustomTabbar(PassKey, const views::Rect& frame)
    : views::Button(views::ButtonType::custom, frame),
      nomalTitle("Measure"),
      nomalFont(views::Font::system(kTitleFontSize / layoutScale(), views::FontWeight::regular)),
      selectedFont(
          views::Font::system(kTitleFontSize / layoutScale(), views::FontWeight::semibold)),
      normalTitleColor(views::Color::rgb255(148, 148, 148, 1)),
      selectedTitleColor(views::Color::rgb255(15, 15, 26, 1)),
      nomalImage(gfx::Image::named("qxs_tab_measure_unselect")),
      selectedImage(gfx::Image::named("qxs_tab_measure_unselect")) {}

// Subviews need the button to have an owner, so they are made once it has one.
void qxs_Health_View_CustomTabbar::build() {
  const double scale = layoutScale();
  qxs_imageView = views::ImageView::make();
  qxs_imageView->setContentMode(views::ContentMode::scaleAspectFill);
  addSubview(qxs_imageView);
  placeIcon(kIconSide, kIconBottomInset);

  qxs_titleLabel = views::Label::make();
  qxs_titleLabel->setText(nomalTitle.value_or(""));
  qxs_titleLabel->setTextColor(normalTitleColor);
  qxs_titleLabel->setFont(nomalFont);
  addSubview(qxs_titleLabel);
  qxs_titleLabel->makeConstraints([&](views::ConstraintMaker& make) {
    make.bottom.equalToSuperview().offset(-kTitleBottomInset / scale);
    make.centerX.equalToSuperview();
    make.height.equalTo(kTitleHeight / scale);
  });
}

// Remakes the constraints rather than adding to them, since a second set with another size would
// conflict with the first.
void qxs_Health_View_CustomTabbar::placeIcon(double side, double bottomInset) {
  const double scale = layoutScale();
  qxs_imageView->remakeConstraints([&](views::ConstraintMaker& make) {
    make.bottom.equalToSuperview().offset(-bottomInset / scale);
    make.centerX.equalToSuperview();
    make.width.equalTo(side / scale);
    make.height.equalTo(side / scale);
  });
}

// Copies the public title, image, font and colour fields into the subviews, so a change to one of
// them shows only after the next call.
void qxs_Health_View_CustomTabbar::setSelectedState(bool selected) {
  qxs_imageView->setImage(selected ? selectedImage : nomalImage);
  qxs_titleLabel->setFont(selected ? selectedFont : nomalFont);
  qxs_titleLabel->setTextColor(selected ? selectedTitleColor : normalTitleColor);
  qxs_titleLabel->setText(nomalTitle.value_or(""));
  qxs_isSelected = selected;
  placeIcon(selected ? kSelectedIconSide : kIconSide, kStateIconBottomInset);
}

// ---- the tab controller ----

Tavrillon_MyTabbarViewController::Tavrillon_MyTabbarViewController()
    : tabBarHeight(kInitialBarHeight / layoutScale()) {}

void Tavrillon_MyTabbarViewController::viewDidLoad() {
  views::TabBarController::viewDidLoad();
  Tavrillon_Key_QX::appStartupIndexKey.set(1);
  // The buttons are made from the view controllers, so the tabs have to be set before the custom
  // bar is built.
  addTabs();
  tabBar()->setHidden(true);
  buildCustomTabBar();
  std::weak_ptr<Tavrillon_MyTabbarViewController> weak =
      std::static_pointer_cast<Tavrillon_MyTabbarViewController>(shared_from_this());
  // The controller keeps the observation, so the callback holds it weakly to avoid a cycle.
  selectedItemObservation = observeSelectedIndex([weak](int) {
    if (auto tabs = weak.lock()) tabs->updateTabSelection();
  });
}

void Tavrillon_MyTabbarViewController::addTabs() {
  std::vector<std::shared_ptr<views::ViewController>> screens;
  for (const auto& tab : kTabs) {
    auto screen = tab.make();
    // The title goes in before the item is copied, because the copy is written back whole below
    // and its title is what the button shows.
    screen->setTitle(localized(tab.titleKey));
    auto item = screen->tabBarItem();
    item.image = originalImage(tab.image);
    item.selectedImage = originalImage(tab.selectedImage);
    screen->setTabBarItem(item);
    screens.push_back(std::move(screen));
  }
  setViewControllers(std::move(screens));
}

void Tavrillon_MyTabbarViewController::buildCustomTabBar() {
  const double scale = layoutScale();
  // Replaces the constructor's height before the frames below and the buttons use it.
  tabBarHeight = kBarHeight / scale;
  const views::Rect bounds = view()->bounds();

  qxs_tabBarBGView = views::ImageView::make();
  qxs_tabBarBGView->setFrame({0, bounds.height() - tabBarHeight, bounds.width(), tabBarHeight});
  // The buttons are subviews of this image view, and touches reach them only while interaction is
  // enabled here.
  qxs_tabBarBGView->setUserInteractionEnabled(true);
  qxs_tabBarBGView->setBackgroundColor(views::Color::clear());
  view()->addSubview(qxs_tabBarBGView);

  // The panel reaches 16 below the screen's bottom edge, so only its top corners show rounded.
  qxs_tabBarIMG = views::ImageView::make();
  qxs_tabBarIMG->setFrame({0, kPanelTop / scale, bounds.width(), tabBarHeight});
  qxs_tabBarIMG->setUserInteractionEnabled(true);
  qxs_tabBarIMG->setBackgroundColor(views::Color::white());
  qxs_tabBarIMG->layer().setCornerRadius(kPanelCornerRadius / scale);
  qxs_tabBarIMG->setClipsToBounds(true);
  qxs_tabBarBGView->addSubview(qxs_tabBarIMG);

  buildTabButtons();
}

void Tavrillon_MyTabbarViewController::buildTabButtons() {
  const double scale = layoutScale();
  const double width = view()->bounds().width();
  const double w = kButtonWidth / scale;
  std::weak_ptr<Tavrillon_MyTabbarViewController> weak =
      std::static_pointer_cast<Tavrillon_MyTabbarViewController>(shared_from_this());
  const auto& screens = viewControllers();
  for (std::size_t i = 0; i < screens.size(); ++i) {
    const views::TabBarItem& item = screens[i]->tabBarItem();
    // With a width of 375 and scale 1 the three buttons start at 45, (375 - 61) / 2 = 157 and 375
    // - 61 - 45 = 269. An index above 2 would keep the first position and cover the first button,
    // so a new tab needs its own case.
    double x = kButtonSideInset / scale;
    if (i == 1) x = (width - w) / 2;
    if (i == 2) x = width - w - kButtonSideInset / scale;

    auto button = qxs_Health_View_CustomTabbar::make({x, 0, w, tabBarHeight});
    // The tag is the tab index; tabButtonTapped and updateTabSelection both rely on it.
    button->setTag(static_cast<int>(i));
    button->nomalTitle = item.title;
    button->nomalImage = item.image;
    button->selectedImage = item.selectedImage;
    button->addGestureRecognizer(
        views::TapGestureRecognizer::make([weak](views::GestureRecognizer& r) {
          if (auto tabs = weak.lock()) tabs->tabButtonTapped(r);
        }));
    button->setUserInteractionEnabled(true);
    // Called after the fields are filled, as this is what puts the title and icon on screen.
    button->setSelectedState(false);
    // Added after the panel and beside it, not inside it, so the button draws on top and the
    // panel's clipping does not cut a raised icon.
    qxs_tabBarBGView->addSubview(button);
    customButtons.push_back(button);
  }
  // The observation does not exist yet at this point, so the first tab is marked by hand.
  if (!customButtons.empty()) customButtons.front()->setSelectedState(true);
}

void Tavrillon_MyTabbarViewController::tabButtonTapped(views::GestureRecognizer& recognizer) {
  auto button = recognizer.view();
  if (!button) return;
  const int tag = button->tag();
  // A tap on the current tab does nothing. For another tab the buttons are not touched here, as
  // the index observation repaints them.
  if (tag != selectedIndex()) setSelectedIndex(tag);
}

// Repaints every button, which clears the old selection without having to remember it.
void Tavrillon_MyTabbarViewController::updateTabSelection() {
  const int selected = selectedIndex();
  for (const auto& button : customButtons) button->setSelectedState(button->tag() == selected);
}
