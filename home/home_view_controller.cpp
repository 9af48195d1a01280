#include "home/home_view_controller.h"

#include <functional>

#include "app/localization.h"
#include "app/screen_metrics.h"
#include "measure/add_bmi_view_controller.h"
#include "measure/add_pressure_view_controller.h"
#include "measure/add_sugar_view_controller.h"
#include "platform/graphics/image.h"
#include "platform/views/layout_constraint.h"
#include "platform/views/navigation_controller.h"

namespace {

constexpr double kSideInset = 24;
constexpr double kFirstGap = 28;
constexpr double kGap = 12;
constexpr double kButtonHeight = 56;
constexpr double kRadius = 16;

struct Entry {
  const char* title;
  const char* identifier;
  std::function<std::shared_ptr<views::ViewController>()> make;
};

}  // namespace

void Tavrillon_HomeViewController::viewDidLoad() {
  Tavrillon_TitledViewController::viewDidLoad();
  const double scale = layoutScale();
  const Entry entries[] = {
      {"Blood Pressure", "qxs_home_pressure",
       [] { return std::make_shared<Tavrillon_AddPressureViewController>(); }},
      {"Blood Sugar", "qxs_home_sugar",
       [] { return std::make_shared<Tavrillon_AddSugarViewController>(); }},
      {"BMI", "qxs_home_bmi", [] { return std::make_shared<Tavrillon_AddBMIViewController>(); }},
  };
  std::weak_ptr<Tavrillon_HomeViewController> weak =
      std::static_pointer_cast<Tavrillon_HomeViewController>(shared_from_this());
  std::shared_ptr<views::View> above = page.text;
  for (const Entry& e : entries) {
    auto button = views::Button::make(views::ButtonType::custom);
    button->setTitle(localized(e.title));
    button->setTitleColor(views::Color::rgb255(15, 15, 26));
    button->titleLabel()->setFont(views::Font::system(17 / scale, views::FontWeight::semibold));
    button->setBackgroundImage(gfx::Image::withColor(views::Color::white()));
    button->setBackgroundImage(gfx::Image::withColor(views::Color::rgb255(235, 235, 235)),
                               views::control_state::highlighted);
    button->layer().setCornerRadius(kRadius / scale);
    button->setClipsToBounds(true);
    button->setAccessibilityIdentifier(e.identifier);
    button->addAction(views::control_event::touchUpInside, [weak, make = e.make](views::Control&) {
      auto home = weak.lock();
      auto navigation = home ? home->navigationController() : nullptr;
      if (!navigation) return;
      auto screen = make();
      screen->setHidesBottomBarWhenPushed(true);
      navigation->pushViewController(screen, true);
    });
    view()->addSubview(button);
    const double gap = above == page.text ? kFirstGap : kGap;
    button->makeConstraints([&](views::ConstraintMaker& make) {
      make.top.equalTo(above->bottomAnchor()).offset(gap / scale);
      make.leading.equalToSuperview().offset(kSideInset / scale);
      make.trailing.equalToSuperview().offset(-kSideInset / scale);
      make.height.equalTo(kButtonHeight / scale);
    });
    entryButtons.push_back(button);
    above = button;
  }
}
