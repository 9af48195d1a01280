/*
 * Lays out a single welcome page from top to bottom and hands control on when its button is
 * tapped. Loading the view records the page's event, asks for tracking permission and then builds
 * the views, each one hanging from the bottom of the view above, so moving or resizing one shifts
 * everything below it. The button reaches the page through a weak reference, and the tap handler
 * ends by running the block that the page's creator supplied. That block decides what comes next;
 * nothing here navigates by itself.
 */
#include "onboarding/first_guide_view_controller.h"

#include "basics/localization.h"
#include "onboarding/guide_style.h"
#include "platform/system/system_sound.h"
#include "platform/views/label.h"
#include "platform/views/layout_constraint.h"
#include "platform/views/navigation_controller.h"
#include "services/upload_point.h"
#include "ui/app_routes.h"

using guide_style::scaled;

namespace {

// Design points, passed through scaled() where they are used.
constexpr double kIconTopNotch = 196;
constexpr double kIconTopClassic = 140;
constexpr double kIconWidth = 341;
constexpr double kIconHeight = 211.5;
constexpr double kLineHeight = 32;
constexpr double kSideInset = 16;
constexpr double kNoticeHeight = 92;
constexpr double kNoticeCorner = 16;
constexpr double kTipSide = 24;
constexpr double kButtonWidth = 354;
constexpr double kButtonHeight = 54;

// Makes the two heading lines alike. The text is a key for localized(), and the caller adds the
// label to a view and places it.
std::shared_ptr<views::Label> headingLabel(const char* text) {
  auto label = views::Label::make();
  label->setText(localized(text));
  label->setFont(gfx::Font::system(scaled(24), gfx::FontWeight::semibold));
  label->setTextColor(guide_style::ink());
  return label;
}

}  // namespace

// Runs once per loaded view, so the show event is sent once and not at each appearance.
void Tavrillon_FirstGuideViewController::viewDidLoad() {
  views::ViewController::viewDidLoad();
  Tavrillon_UploadPoint_QX::track(Tavrillon_UploadPointType_QX::start_privacy_show);
  requestAppTrackingAuthorization();

  auto root = view();
  root->setBackgroundColor(gfx::Color::white());

  guide_style::addBackground(*root, "qxs_before_guide_bg");

  qxs_iconView = views::ImageView::make(gfx::Image::named("qxq_before_guide_icon"));
  root->addSubview(qxs_iconView);
  qxs_iconView->makeConstraints([](views::ConstraintMaker& make) {
    // The only position fixed from the top of the page. The 56-point difference between the two
    // offsets carries down the whole chain to the Start button.
    make.top.equalToSuperview().offset(scaled(isNotchPhone() ? kIconTopNotch : kIconTopClassic));
    make.centerX.equalToSuperview();
    make.width.equalTo(scaled(kIconWidth));
    make.height.equalTo(scaled(kIconHeight));
  });

  auto thanks = headingLabel("Thanks for Choosing");
  root->addSubview(thanks);
  thanks->makeConstraints([this](views::ConstraintMaker& make) {
    // No gap here: the first heading starts right at the artwork's lower edge, so the heading
    // moves with the notch offset too.
    make.top.equalTo(qxs_iconView->bottomAnchor());
    make.centerX.equalToSuperview();
    make.height.equalTo(scaled(kLineHeight));
  });

  auto product = headingLabel("Tavrillon");
  root->addSubview(product);
  product->makeConstraints([&](views::ConstraintMaker& make) {
    make.top.equalTo(thanks->bottomAnchor()).offset(scaled(3));
    make.centerX.equalToSuperview();
    make.height.equalTo(scaled(kLineHeight));
  });

  auto subtitle = views::Label::make();
  subtitle->setText(localized("Measure your heart rate and track your data"));
  subtitle->setFont(gfx::Font::system(scaled(12), gfx::FontWeight::medium));
  subtitle->setTextColor(guide_style::ink());
  subtitle->setTextAlignment(views::TextAlignment::center);
  // Zero lets the text wrap to as many lines as a translation needs; with no height constraint the
  // label grows and pushes the notice down.
  subtitle->setNumberOfLines(0);
  root->addSubview(subtitle);
  subtitle->makeConstraints([&](views::ConstraintMaker& make) {
    make.top.equalTo(product->bottomAnchor()).offset(scaled(6));
    make.centerX.equalToSuperview();
    // Centred and narrower by both insets: 2 × 16 = 32 design points less than the page, which
    // leaves 16 on each side.
    make.width.equalToSuperview().offset(-scaled(2 * kSideInset));
  });

  auto notice = views::View::make();
  notice->setBackgroundColor(gfx::Color::rgb255(246, 246, 246));
  notice->layer().setCornerRadius(scaled(kNoticeCorner));
  notice->setClipsToBounds(true);
  root->addSubview(notice);
  notice->makeConstraints([&](views::ConstraintMaker& make) {
    make.top.equalTo(subtitle->bottomAnchor()).offset(scaled(30));
    make.centerX.equalToSuperview();
    make.width.equalToSuperview().offset(-scaled(2 * kSideInset));
    // A fixed height, so the disclaimer does not stretch the card: after its insets of 16 above
    // and below, 92 leaves 60 design points for the text. A longer translation needs a larger
    // value here.
    make.height.equalTo(scaled(kNoticeHeight));
  });

  auto tip = views::ImageView::make(gfx::Image::named("qxs_before_guide_tip"));
  notice->addSubview(tip);
  tip->makeConstraints([](views::ConstraintMaker& make) {
    // The icon spans 16 to 40, which leaves 10 design points before the disclaimer starts at 50. A
    // change of kTipSide has to keep clear of that edge.
    make.leading.equalToSuperview().offset(scaled(16));
    make.top.equalToSuperview().offset(scaled(16));
    make.size.equalTo(views::Size{scaled(kTipSide), scaled(kTipSide)});
  });

  auto disclaimer = views::Label::make();
  disclaimer->setText(
      localized("Data is for reference only and not a substitute for medical advice. If you feel "
                "unwell, please consult a doctor."));
  disclaimer->setFont(gfx::Font::system(scaled(15)));
  disclaimer->setTextColor(gfx::Color::rgb255(89, 89, 89));
  disclaimer->setNumberOfLines(0);
  disclaimer->setTextAlignment(views::TextAlignment::natural);
  notice->addSubview(disclaimer);
  disclaimer->makeConstraints([](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(scaled(16));
    make.leading.equalToSuperview().offset(scaled(50));
    make.trailing.equalToSuperview().offset(-scaled(16));
    make.bottom.equalToSuperview().offset(-scaled(16));
  });

  // shared_from_this() needs the page to be owned by a shared_ptr already, so the view must not be
  // loaded from the constructor. The capture is weak because the page holds the button and the
  // button holds this action.
  std::weak_ptr<Tavrillon_FirstGuideViewController> weak =
      std::static_pointer_cast<Tavrillon_FirstGuideViewController>(shared_from_this());
  qxs_mainBtn = guide_style::mainButton("Start", gfx::FontWeight::semibold, [weak] {
    if (auto guide = weak.lock()) guide->qxs_mainBtnClick();
  });
  root->addSubview(qxs_mainBtn);
  qxs_mainBtn->makeConstraints([&](views::ConstraintMaker& make) {
    // The button hangs from the notice and is not pinned to the bottom of the page, so a subtitle
    // with more lines moves it down.
    make.top.equalTo(notice->bottomAnchor()).offset(scaled(95));
    make.centerX.equalToSuperview();
    make.width.equalTo(scaled(kButtonWidth));
    make.height.equalTo(scaled(kButtonHeight));
  });
}

void Tavrillon_FirstGuideViewController::viewWillAppear(bool animated) {
  views::ViewController::viewWillAppear(animated);
  // Has an effect only when the page sits in a navigation controller; as a window's root on its
  // own there is no bar to hide.
  if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true, true);
}

// The event and the sound come before the block, since the block may take the page off the screen.
void Tavrillon_FirstGuideViewController::qxs_mainBtnClick() {
  Tavrillon_UploadPoint_QX::track(Tavrillon_UploadPointType_QX::start_privacy_click);
  sys::SystemSound::play(guide_style::kTapSound);
  // The block usually replaces this page as window 0's root; keep the page (and the block)
  // until it has returned.
  auto keep = shared_from_this();
  // Called through a local copy, so assigning a new block to the member during the call does not
  // destroy the one that is running. With no block set, the tap ends after the event and the
  // sound.
  if (auto block = qxs_mainBtn_toBlock) block();
}
