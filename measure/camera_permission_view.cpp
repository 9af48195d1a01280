/*
 * Lays out a full page from top to bottom, each item below the title hanging from the one above
 * it, and wires its two buttons. Creation takes two steps: make constructs the page under a shared
 * pointer, then build fills it. The close button only calls the owner's qxs_backClickBlock, and
 * the settings button leaves for the Settings app; neither changes the page itself.
 */
#include "measure/camera_permission_view.h"

#include "basics/localization.h"
#include "basics/screen_metrics.h"
#include "platform/graphics/image.h"
#include "platform/views/application.h"
#include "platform/views/layout_constraint.h"

namespace {

constexpr const char* kTitle = "Turn on permissions";
constexpr const char* kExplanation =
    "This feature requires the use of a camera to measure your heart rate.";
constexpr const char* kSettingsTitle = "Go to settings";

views::Color ink() {
  return views::Color::rgb255(15, 15, 26);
}

}  // namespace

// Use this instead of the constructor. build calls shared_from_this, which works only once a
// shared pointer owns the page, so it can't run inside the constructor; a page constructed
// directly stays empty.
std::shared_ptr<Tavrillon_CameraPermissionView> Tavrillon_CameraPermissionView::make(
    const views::Rect& frame) {
  auto page = std::make_shared<Tavrillon_CameraPermissionView>(frame);
  page->build();
  return page;
}

Tavrillon_CameraPermissionView::Tavrillon_CameraPermissionView(const views::Rect& frame)
    : views::View(frame) {}

void Tavrillon_CameraPermissionView::build() {
  // The scale is a divisor here: at 1.1 a design size of 44 becomes 40. Multiplying by it would
  // size the page the wrong way.
  const double s = layoutScale();
  // The bar heights place the top items from the status bar down on every screen width; only
  // sizes and gaps scale.
  const double barHeight = navigationBarHeight();
  // The page owns its buttons and the buttons own their handlers, so a strong pointer in a handler
  // would form a cycle and the page would never be freed.
  std::weak_ptr<Tavrillon_CameraPermissionView> weak =
      std::static_pointer_cast<Tavrillon_CameraPermissionView>(shared_from_this());
  setBackgroundColor(views::Color::white());

  closeButton = views::Button::make(views::ButtonType::custom);
  closeButton->setImage(gfx::Image::named(kCloseImage));
  closeButton->setAccessibilityIdentifier("qxs_permission_close");
  closeButton->addAction(views::control_event::touchUpInside, [weak](views::Control&) {
    if (auto page = weak.lock()) page->qxs_to_closeClick();
  });
  addSubview(closeButton);
  closeButton->makeConstraints([&](views::ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(16 / s);
    // The button starts 44 above the bar's lower edge and the title 2 below it: with a bar of 88
    // that is 44 and 90. Neither offset is divided by s.
    make.top.equalToSuperview().offset(barHeight - 44);
    make.width.equalTo(44 / s);
    make.height.equalTo(44 / s);
  });

  titleLabel = views::Label::make();
  titleLabel->setText(localized(kTitle));
  titleLabel->setTextColor(ink());
  titleLabel->setFont(views::Font::system(28 / s, views::FontWeight::bold));
  addSubview(titleLabel);
  titleLabel->makeConstraints([&](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(barHeight + 2);
    make.centerX.equalToSuperview();
    make.height.equalTo(34 / s);
  });

  explanationLabel = views::Label::make();
  explanationLabel->setText(localized(kExplanation));
  explanationLabel->setTextColor(ink());
  explanationLabel->setFont(views::Font::system(16 / s));
  explanationLabel->setTextAlignment(gfx::TextAlignment::center);
  // Zero lifts the line limit. With the width capped and no height set, a longer translation wraps
  // and pushes the guide and the settings button down.
  explanationLabel->setNumberOfLines(0);
  addSubview(explanationLabel);
  explanationLabel->makeConstraints([&](views::ConstraintMaker& make) {
    make.top.equalTo(titleLabel->bottomAnchor()).offset(16 / s);
    make.centerX.equalToSuperview();
    make.width.lessThanOrEqualTo(370 / s);
  });

  // Phones with a notch get wider gaps. From the explanation's lower edge to the button's, the
  // design sizes add up to 42 + 422 + 82 + 54 = 600 with a notch and 30 + 422 + 20 + 54 = 526
  // without.
  const bool notch = isNotchPhone();
  guideAnimation = views::LottieView::make(kGuideAnimation);
  guideAnimation->setLoopMode(views::LottieLoopMode::loop);
  addSubview(guideAnimation);
  guideAnimation->makeConstraints([&](views::ConstraintMaker& make) {
    make.top.equalTo(explanationLabel->bottomAnchor()).offset((notch ? 42 : 30) / s);
    make.centerX.equalToSuperview();
    make.width.equalTo(298 / s);
    make.height.equalTo(422 / s);
  });
  guideAnimation->play();

  settingsButton = views::Button::make(views::ButtonType::custom);
  settingsButton->setTitle(localized(kSettingsTitle));
  settingsButton->setTitleColor(views::Color::white());
  settingsButton->titleLabel()->setFont(views::Font::system(20 / s, views::FontWeight::semibold));
  settingsButton->setBackgroundImage(gfx::Image::withColor(views::Color::rgb255(255, 66, 78)));
  settingsButton->layer().setCornerRadius(16 / s);
  // The red is a background image, not a background colour, so the corner radius shows only when
  // the content is clipped to it.
  settingsButton->setClipsToBounds(true);
  settingsButton->addAction(views::control_event::touchUpInside, [weak](views::Control&) {
    if (auto page = weak.lock()) page->qxs_toSettingClick();
  });
  addSubview(settingsButton);
  settingsButton->makeConstraints([&](views::ConstraintMaker& make) {
    make.top.equalTo(guideAnimation->bottomAnchor()).offset((notch ? 82 : 20) / s);
    make.centerX.equalToSuperview();
    make.width.equalTo(354 / s);
    make.height.equalTo(54 / s);
  });
}

// The check matters because calling an empty std::function throws. Without a handler the tap does
// nothing and the page stays up.
void Tavrillon_CameraPermissionView::qxs_to_closeClick() {
  if (qxs_backClickBlock) qxs_backClickBlock();
}

// An empty address or one the system can't open ends the tap silently. The page stays in place
// while the user is in Settings, so taking it down after access is granted is up to the owner.
void Tavrillon_CameraPermissionView::qxs_toSettingClick() {
  const std::string url = views::Application::openSettingsURLString;
  if (url.empty()) return;
  auto& application = views::Application::shared();
  if (!application.canOpenURL(url)) return;
  application.open(url);
}
