/*
 * Shows how to grant health access by hand and sends the user to the Settings app. viewDidLoad
 * turns each entry of kSteps into a dot and a text row inside a list, whose size follows its rows
 * through constraints, and keeps the rows in stepLabels in the same order. The button leads to
 * qxs_openSettings, which logs the tap, checks that the page can be opened, opens it and pops the
 * guide.
 */
#include "activity/apple_health_settings_guide_view_controller.h"

#include <string>

#include "activity/activity_pop.h"
#include "activity/activity_style.h"
#include "basics/localization.h"
#include "basics/screen_metrics.h"
#include "onboarding/guide_style.h"
#include "platform/graphics/image.h"
#include "platform/views/application.h"
#include "platform/views/image_view.h"
#include "platform/views/layout_constraint.h"
#include "services/upload_point.h"
#include "ui/view_extensions.h"

using activity_style::ink;
using activity_style::scaled;
using views::ConstraintMaker;

namespace {

// One row of the guide. The phrase repeats a part of the text word for word and is the piece that
// gets the accent style, so the two strings have to be changed together.
struct Step {
  const char* text;
  const char* phrase;
};
// The loop in viewDidLoad takes its count from this table, so the order here is the order on the
// screen. The card's height is fixed at 200 design points, so a further step needs a look at that
// height as well.
const Step kSteps[] = {
    {"Open your phone Setting", "Setting"},
    {"Select Health", "Health"},
    {"Tap Data Access & Devices", "Data Access & Devices"},
    {"Select Tavrillon", "Tavrillon"},
    {"Turn On All", "Turn On All"},
};
constexpr double kRowPitch = 24;
// A dot is 3 design points high, so the first one has its centre at 10.5 + 1.5 = 12, the middle of
// a 24-point row.
constexpr double kFirstDotTop = 10.5;

}  // namespace

void Tavrillon_AppleHealthSettingsGuideViewController::viewDidLoad() {
  Tavrillon_BaseViewController::viewDidLoad();
  if (qxs_myNav) qxs_myNav->qxs_titleLabel->setText(localized("Apple Health Sync"));

  auto title = activity_style::label(22, gfx::FontWeight::bold, ink());
  title->setText(localized("No access to apple health."));
  title->setTextAlignment(gfx::TextAlignment::center);

  auto picture = views::ImageView::make(gfx::Image::named("IMG_0101 2"));
  picture->setContentMode(views::ContentMode::scaleAspectFit);

  auto card = views::View::make();
  card->setBackgroundColor(gfx::Color::white());
  card->layer().setCornerRadius(scaled(24));
  card->setClipsToBounds(true);

  auto heading = activity_style::label(20, gfx::FontWeight::bold, gfx::Color::black());
  heading->setText(localized("Settings"));
  heading->setTextAlignment(gfx::TextAlignment::center);

  auto list = views::View::make();
  list->setBackgroundColor(gfx::Color::white());

  settingsButton = views::Button::make(views::ButtonType::custom);
  settingsButton->setTitle(localized("Go To Settings"));
  settingsButton->setTitleColor(gfx::Color::white());
  settingsButton->titleLabel()->setFont(gfx::Font::system(scaled(20), gfx::FontWeight::semibold));
  settingsButton->setBackgroundColor(design_style::accent());
  settingsButton->layer().setCornerRadius(scaled(15));
  settingsButton->setClipsToBounds(true);
  settingsButton->setAccessibilityIdentifier("settingsButton");
  // The button is a member of the screen, so its action holds the screen weakly to avoid a cycle.
  auto weak = weakAs<Tavrillon_AppleHealthSettingsGuideViewController>();
  settingsButton->addAction(views::control_event::touchUpInside, [weak](views::Control&) {
    if (auto screen = weak.lock()) screen->qxs_openSettings();
  });

  auto& root = *view();
  // The card is added after the picture because it overlaps the picture and has to lie in front of
  // it.
  addSubviews(root, {title, picture, card, settingsButton});
  addSubviews(*card, {heading, list});

  for (std::size_t i = 0; i < std::size(kSteps); ++i) {
    auto dot = views::View::make();
    dot->setBackgroundColor(ink());
    // Half of the dot's side of 3, which makes the square a circle.
    dot->layer().setCornerRadius(scaled(1.5));
    auto row = activity_style::label(13, gfx::FontWeight::regular, ink());
    row->setAttributedText(
        guide_style::drawable(localizedHighlightTitle(kSteps[i].text, kSteps[i].phrase,
                                                      {guide_style::accentPiece(kSteps[i].phrase)}),
                              gfx::TextAlignment::natural));
    addSubviews(*list, {dot, row});
    // The tops come out at 10.5, 34.5, 58.5, 82.5 and 106.5 design points. The row is then centred
    // on its dot, so the spacing does not depend on the height of the text.
    const double top = kFirstDotTop + kRowPitch * static_cast<double>(i);
    dot->makeConstraints([top](ConstraintMaker& make) {
      make.leading.equalToSuperview();
      make.top.equalToSuperview().offset(scaled(top));
      make.size.equalTo(gfx::Size{scaled(3), scaled(3)});
    });
    row->makeConstraints([&dot](ConstraintMaker& make) {
      make.leading.equalTo(dot->trailingAnchor()).offset(scaled(6));
      make.centerY.equalTo(dot->centerYAnchor());
      make.trailing.lessThanOrEqualToSuperview().offset(-scaled(10));
    });
    // The list is as wide as its widest row and as high as its rows.
    list->makeConstraints([&row](ConstraintMaker& make) {
      make.trailing.greaterThanOrEqualTo(row->trailingAnchor()).offset(scaled(10));
      make.bottom.greaterThanOrEqualTo(row->bottomAnchor());
    });
    stepLabels.push_back(row);
  }

  title->makeConstraints([](ConstraintMaker& make) {
    make.top.equalToSuperview().offset(navigationBarHeight() + scaled(54));
    make.leading.equalToSuperview().offset(scaled(24));
    make.trailing.equalToSuperview().offset(-scaled(24));
  });
  picture->makeConstraints([&title](ConstraintMaker& make) {
    make.top.equalTo(title->bottomAnchor()).offset(scaled(38));
    make.centerX.equalToSuperview();
    make.size.equalTo(gfx::Size{scaled(280), scaled(320)});
  });
  card->makeConstraints([&picture](ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(24));
    make.trailing.equalToSuperview().offset(-scaled(24));
    // Counted from the picture's top, not its bottom: the picture is 320 high, so the card covers
    // its lowest 320 - 250 = 70 design points.
    make.top.equalTo(picture->topAnchor()).offset(scaled(250));
    make.height.equalTo(scaled(200));
  });
  heading->makeConstraints([](ConstraintMaker& make) {
    make.top.equalToSuperview().offset(scaled(24));
    make.centerX.equalToSuperview();
  });
  // The rows only set lower bounds on the list's right and bottom edges, which would leave its
  // size open. The low-priority zero width and height pull it in until those required bounds stop
  // it, and with the size settled the list can be centred as one block.
  list->makeConstraints([&heading](ConstraintMaker& make) {
    make.top.equalTo(heading->bottomAnchor()).offset(scaled(12));
    make.centerX.equalToSuperview();
    make.bottom.lessThanOrEqualToSuperview().offset(-scaled(18));
    // Only as large as the rows ask.
    make.width.equalTo(0).priority(views::priority::low);
    make.height.equalTo(0).priority(views::priority::low);
  });
  settingsButton->makeConstraints([&root](ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(24));
    make.trailing.equalToSuperview().offset(-scaled(24));
    make.height.equalTo(scaled(54));
    make.bottom.equalTo(root.safeAreaLayoutGuide()->bottomAnchor()).offset(-scaled(26));
  });
}

// The tap is logged before the checks, so the event counts taps and not opened pages. Each early
// return comes before the pop and leaves the guide on the screen with its steps.
void Tavrillon_AppleHealthSettingsGuideViewController::qxs_openSettings() {
  Tavrillon_UploadPoint_QX::track(Tavrillon_UploadPointType_QX::click_go_to_setting);
  const std::string url = views::Application::openSettingsURLString;
  if (url.empty()) return;
  auto& application = views::Application::shared();
  if (!application.canOpenURL(url)) return;
  application.open(url);
  // A user who comes back from Settings finds the screen below instead of the guide.
  popIfOnTop(*this);
}
