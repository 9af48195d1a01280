/*
 * Builds the launch screen when its view loads and runs a one-shot timer that ends in a completion
 * given by the caller. Loading the view and starting the timer are separate steps: the view starts
 * the logo looping, while startAnimation alone decides when the completion runs. The timer is
 * shared state among startAnimation, stopAnimation and the destructor, each of which invalidates
 * it so that an old timer cannot fire.
 */
#include "application/launch_view_controller.h"

#include "basics/key.h"
#include "basics/screen_metrics.h"
#include "platform/graphics/image.h"
#include "platform/views/layout_constraint.h"
#include "services/upload_point.h"
#include "ui/app_routes.h"

namespace {
constexpr const char* kArtworkImage = "qxs_launch_app_bg";
constexpr const char* kLogoAnimation = "qxs_launch_app";
constexpr const char* kProductName = "Tavrillon";
constexpr double kArtworkTopBelowBar = 110;
constexpr double kNameAboveArtworkBottom = 16;
constexpr double kNameFontSize = 28;
}  // namespace

Tavrillon_LaunchViewController::~Tavrillon_LaunchViewController() {
  if (qxs_timer) qxs_timer->invalidate();
}

views::Color Tavrillon_LaunchViewController::nameColor() {
  return views::Color::rgb255(15, 15, 26, 1);
}

void Tavrillon_LaunchViewController::viewDidLoad() {
  views::ViewController::viewDidLoad();
  Tavrillon_UploadPoint_QX::track(Tavrillon_UploadPointType_QX::start_page_show);
  setupUI();
  requestAppTrackingAuthorization();
}

void Tavrillon_LaunchViewController::setupUI() {
  // Design sizes are divided by this scale, font size included, so the proportions hold together.
  const double scale = layoutScale();
  auto root = view();
  root->setBackgroundColor(views::Color::white());

  artwork_ = views::ImageView::make(gfx::Image::named(kArtworkImage));
  root->addSubview(artwork_);
  artwork_->makeConstraints([&](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(navigationBarHeight() + kArtworkTopBelowBar / scale);
    make.centerX.equalToSuperview();
    make.width.equalTo(kArtworkSide / scale);
    make.height.equalTo(kArtworkSide / scale);
  });

  qxs_app_myLogoAnimationView = views::LottieView::make(kLogoAnimation);
  qxs_app_myLogoAnimationView->setLoopMode(views::LottieLoopMode::loop);
  artwork_->addSubview(qxs_app_myLogoAnimationView);
  qxs_app_myLogoAnimationView->makeConstraints(
      [&](views::ConstraintMaker& make) { make.edges.equalToSuperview(); });
  qxs_app_myLogoAnimationView->play();

  nameLabel_ = views::Label::make();
  nameLabel_->setText(kProductName);
  nameLabel_->setTextColor(nameColor());
  nameLabel_->setFont(views::Font::system(kNameFontSize / scale, views::FontWeight::bold));
  root->addSubview(nameLabel_);
  nameLabel_->makeConstraints([&](views::ConstraintMaker& make) {
    // The logo fills the artwork, so its bottom is the artwork's bottom. At scale 1 the artwork
    // spans 110 to 380 below the navigation bar and the name's bottom sits at 380 - 16 = 364. The
    // logo has to be in the view tree before this constraint refers to it.
    make.bottom.equalTo(qxs_app_myLogoAnimationView->bottomAnchor())
        .offset(-kNameAboveArtworkBottom / scale);
    make.centerX.equalToSuperview();
  });
}

void Tavrillon_LaunchViewController::startAnimation(std::function<void()> completion) {
  qxs_to_showComplete = std::move(completion);
  const double duration = Tavrillon_Key_QX::animationTime();
  if (qxs_timer) qxs_timer->invalidate();
  // The screen owns the timer, so a strong capture would keep both alive in a cycle.
  // shared_from_this needs the screen to be held by a shared_ptr already.
  std::weak_ptr<Tavrillon_LaunchViewController> weak =
      std::static_pointer_cast<Tavrillon_LaunchViewController>(shared_from_this());
  qxs_timer = core::Timer::scheduled(duration, false, [weak](core::Timer&) {
    // The completion usually replaces this screen on its window; the lock keeps it until the
    // completion has returned.
    auto screen = weak.lock();
    if (!screen) return;
    // Runs a copy, so the function stays alive even if the completion calls startAnimation and
    // replaces the stored one.
    if (auto complete = screen->qxs_to_showComplete) complete();
    // From now on the screen is replaced or covered by window 0; a logo still looping would
    // only make the host redraw frames nobody sees.
    if (screen->qxs_app_myLogoAnimationView) screen->qxs_app_myLogoAnimationView->pause();
  });
}

// The stored completion is kept but no longer has a timer to run it; startAnimation sets up a new
// one.
void Tavrillon_LaunchViewController::stopAnimation() {
  if (qxs_timer) qxs_timer->invalidate();
}
