#include "onboarding/first_guide_view_controller.h"

#include "app/localization.h"
#include "app/screen_metrics.h"
#include "platform/graphics/image.h"
#include "platform/views/layout_constraint.h"

namespace {
constexpr double kArtworkSide = 240;
constexpr double kArtworkTop = 60;
constexpr double kHeartSide = 96;
constexpr double kButtonWidth = 354;
constexpr double kButtonHeight = 54;
constexpr double kButtonBottom = 48;
constexpr double kButtonCornerRadius = 16;
constexpr double kButtonFontSize = 20;
constexpr double kTextTop = 32;
}  // namespace

void Tavrillon_FirstGuideViewController::viewDidLoad() {
  Tavrillon_BaseViewController::viewDidLoad();
  const double scale = layoutScale();
  auto root = view();

  artwork_ = views::ImageView::make(gfx::Image::named("qxs_launch_app_bg"));
  root->addSubview(artwork_);
  artwork_->makeConstraints([&](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(navigationBarHeight() + kArtworkTop / scale);
    make.centerX.equalToSuperview();
    make.width.equalTo(kArtworkSide / scale);
    make.height.equalTo(kArtworkSide / scale);
  });
  auto heart = views::ImageView::make(gfx::Image::named("qxs_tab_measure_select"));
  artwork_->addSubview(heart);
  heart->makeConstraints([&](views::ConstraintMaker& make) {
    make.center.equalToSuperview();
    make.size.equalTo(views::Size{kHeartSide / scale, kHeartSide / scale});
  });
  page_ = Tavrillon_TitledPage::add(
      *root, localized("Welcome to Tavrillon"),
      localized("Measure your heart rate with your phone's camera, keep your readings and see "
                "how they change."),
      navigationBarHeight() + (kArtworkTop + kArtworkSide + kTextTop) / scale);

  qxs_mainBtn = views::Button::make(views::ButtonType::custom);
  qxs_mainBtn->setTitle(localized("Start"));
  qxs_mainBtn->setTitleColor(views::Color::white());
  qxs_mainBtn->titleLabel()->setFont(
      views::Font::system(kButtonFontSize / scale, views::FontWeight::semibold));
  qxs_mainBtn->setBackgroundImage(gfx::Image::withColor(views::Color::rgb255(255, 66, 78, 1)));
  qxs_mainBtn->layer().setCornerRadius(kButtonCornerRadius / scale);
  qxs_mainBtn->setClipsToBounds(true);
  auto weak = weakAs<Tavrillon_FirstGuideViewController>();
  qxs_mainBtn->addAction(views::control_event::touchUpInside, [weak](views::Control&) {
    if (auto guide = weak.lock()) guide->qxs_mainBtnClick();
  });
  root->addSubview(qxs_mainBtn);
  qxs_mainBtn->makeConstraints([&](views::ConstraintMaker& make) {
    make.bottom.equalToSuperview().offset(-kButtonBottom / scale);
    make.centerX.equalToSuperview();
    make.width.equalTo(kButtonWidth / scale);
    make.height.equalTo(kButtonHeight / scale);
  });
}

void Tavrillon_FirstGuideViewController::qxs_mainBtnClick() {
  // The block usually replaces this page as window 0's root; keep the page (and the block)
  // until it has returned.
  auto keep = shared_from_this();
  if (auto block = qxs_mainBtn_toBlock) block();
}
