/*
 * Shows a looping animation and a filling bar for a fixed time, then opens the result page. The
 * bar measures no work: its fill and the push both start in viewDidLoad and both last
 * kAnalysisSeconds. The type, source and heart model set on this page pass unchanged to the result
 * page, and are read when the push happens. The timed calls hold the page weakly, so one released
 * early sends no event and pushes nothing.
 */
#include "measure/add_heart_analy_ani_view_controller.h"

#include "basics/design_style.h"
#include "basics/localization.h"
#include "platform/graphics/image.h"
#include "platform/system/system_sound.h"
#include "platform/views/animation.h"
#include "platform/views/image_view.h"
#include "platform/views/label.h"
#include "platform/views/layout_constraint.h"
#include "platform/views/navigation_controller.h"
#include "results/heart_result_view_controller.h"
#include "services/upload_point.h"

namespace {

using design_style::scaled;

constexpr const char* kAnalysing = "Analyzing your health data for a precise report...";
constexpr double kAnimationSpeed = 2.5;
constexpr unsigned kContinueSound = 1519;

}  // namespace

void Tavrillon_AddHeartAnalyAniViewController::viewDidLoad() {
  views::ViewController::viewDidLoad();
  std::weak_ptr<Tavrillon_AddHeartAnalyAniViewController> weak =
      std::static_pointer_cast<Tavrillon_AddHeartAnalyAniViewController>(shared_from_this());
  // The source is read when the delay ends, not now, so the event carries the value the page holds
  // at that moment.
  views::deferCall(kEventDelay, [weak] {
    if (auto page = weak.lock()) {
      Tavrillon_UploadPoint_QX::track(Tavrillon_UploadPointType_QX::heart_result_load,
                                      core::Value{{"position", page->qxs_source}});
    }
  });

  auto root = view();
  root->setBackgroundColor(gfx::Color::rgb255(246, 246, 246));
  auto background = views::ImageView::make(gfx::Image::named(kBackground));
  background->setContentMode(views::ContentMode::scaleToFill);
  root->addSubview(background);
  background->makeConstraints([](views::ConstraintMaker& make) { make.edges.equalToSuperview(); });

  // The inset as it reads now: before the page is in a window it is 0, and the animation keeps
  // the place that gives.
  const double top = root->safeAreaInsets().top + scaled(20);
  qxs_app_myLogoAnimationView = views::LottieView::make(kAnimation);
  qxs_app_myLogoAnimationView->setAnimationSpeed(kAnimationSpeed);
  root->addSubview(qxs_app_myLogoAnimationView);
  qxs_app_myLogoAnimationView->makeConstraints([top](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(top);
    make.leading.equalToSuperview();
    make.trailing.equalToSuperview();
    make.height.equalTo(scaled(522));
  });

  auto label = views::Label::make();
  label->setText(localized(kAnalysing));
  label->setTextColor(gfx::Color::rgb255(89, 89, 89));
  label->setFont(gfx::Font::system(scaled(15)));
  label->setTextAlignment(gfx::TextAlignment::center);
  label->setNumberOfLines(0);
  root->addSubview(label);
  // Centring plus a leading offset gives equal margins on both sides, so a long translation wraps.
  // The bottom is what is fixed, 17 above the animation's end: further lines grow upwards and the
  // bar below stays in place.
  label->makeConstraints([this](views::ConstraintMaker& make) {
    make.centerX.equalToSuperview();
    make.leading.equalToSuperview().offset(scaled(80));
    make.bottom.equalTo(qxs_app_myLogoAnimationView->bottomAnchor()).offset(-scaled(17));
  });

  qxs_progressBackgroundView = views::View::make();
  qxs_progressBackgroundView->setBackgroundColor(gfx::Color::rgb255(217, 217, 217));
  qxs_progressBackgroundView->layer().setCornerRadius(scaled(4));
  qxs_progressBackgroundView->setClipsToBounds(true);
  root->addSubview(qxs_progressBackgroundView);
  qxs_progressBackgroundView->makeConstraints([&label](views::ConstraintMaker& make) {
    // The label ends 17 inside the animation, so the track starts 49 - 17 = 32 below it, before
    // scaling.
    make.top.equalTo(label->bottomAnchor()).offset(scaled(49));
    make.leading.equalToSuperview().offset(scaled(48));
    make.width.equalTo(scaled(kTrackWidth));
    make.height.equalTo(scaled(kTrackHeight));
  });

  // Positioned by frame, unlike the other views, because the animation below sets its frame. It
  // starts with no width, and its coordinates are relative to the track, which clips it.
  qxs_progressView = views::View::make({0, 0, 0, scaled(kTrackHeight)});
  qxs_progressView->setBackgroundColor(gfx::Color::rgb255(254, 99, 89));
  qxs_progressView->layer().setCornerRadius(scaled(4));
  qxs_progressView->setClipsToBounds(true);
  qxs_progressBackgroundView->addSubview(qxs_progressView);

  // The bar needs only its fill: the page itself may go while the bar is still filling.
  views::AnimationOptions easeIn;
  easeIn.curve = views::AnimationCurve::easeIn;
  views::View::animate(kAnalysisSeconds, 0, easeIn, [fill = qxs_progressView] {
    fill->setFrame({0, 0, scaled(kTrackWidth), scaled(kTrackHeight)});
  });

  // The same length as the fill's animation, so the page changes as the bar becomes full. It is
  // scheduled once per page, so coming back to this page does not push a second result.
  views::deferCall(kAnalysisSeconds, [weak] {
    if (auto page = weak.lock()) page->pushResult();
  });
}

void Tavrillon_AddHeartAnalyAniViewController::viewWillAppear(bool animated) {
  views::ViewController::viewWillAppear(animated);
  // Repeated at each appearance, as another screen on the same controller may have shown the bar
  // in between.
  if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true, false);
  // Starts the loop at the first appearance and again if it has stopped by a later one; an
  // animation still running is left alone so that it does not jump.
  if (qxs_app_myLogoAnimationView && !qxs_app_myLogoAnimationView->isAnimationPlaying()) {
    qxs_app_myLogoAnimationView->setLoopMode(views::LottieLoopMode::loop);
    qxs_app_myLogoAnimationView->play();
  }
}

// The sound comes first and does not depend on the navigation controller: a page that is alive but
// no longer in one still plays it, then drops the result.
void Tavrillon_AddHeartAnalyAniViewController::pushResult() {
  sys::SystemSound::play(kContinueSound);
  auto result = std::make_shared<Tavrillon_HeartResultViewController>();
  // Filled in before the push, since pushing can load the result's view, which may need them.
  result->qxs_type = qxs_type;
  result->qxs_source = qxs_source;
  result->qxs_myHeartModel = qxs_myHeartModel;
  if (auto navigation = navigationController()) navigation->pushViewController(result, true);
}
