// The measuring screen's views: building and laying them out, appearing and leaving, camera access
// and the engine's start, the tips and the sound. The measuring cycle is in
// add_heart_measuring_cycle.cpp.
#include "measure/add_heart_view_controller.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "basics/localization.h"
#include "basics/screen_metrics.h"
#include "measure/add_heart_view_controller_internal.h"
#include "platform/graphics/image.h"
#include "platform/graphics/text_layout.h"
#include "platform/system/authorization_status.h"
#include "platform/system/screen_brightness.h"
#include "platform/views/application.h"
#include "platform/views/layout_constraint.h"
#include "platform/views/navigation_controller.h"
#include "services/shushu.h"
#include "services/upload_point.h"

namespace {

// Goes through localized() before it is shown, in the same way as the tips, so a change of wording
// here also changes the text that localized() is given.
constexpr const char* kGuideText =
    "Please cover your fingers over the camera.Stay still until the measure is done!";
constexpr const char* kGuideAnimation = "qxs_measure_guide";
constexpr const char* kGuideAnimationFront = "qxs_measure_guide_front";
constexpr const char* kHeartLineAnimation = "qxs_measure_line";
// Seconds between tip changes. With the ten tips below, one full round takes 10 × 3 = 30 seconds.
constexpr double kTipInterval = 3.0;

views::Color accent() {
  return views::Color::rgb255(255, 66, 78);
}

// Turns a design measure into screen units by dividing by layoutScale(): with a scale of 1.25, a
// design width of 180 becomes 144. The division happens once per value, so a result of this
// function must not be passed through it again.
double scaled(double design) {
  return design / layoutScale();
}

// Shapes one of the two progress rings; the pale track and the red progress ring share this
// geometry and differ in colour and stroke end. The stroke end is the drawn share of the circle: 1
// gives the full track, 0 an empty ring.
void styleRing(views::ShapeLayer& ring, views::Color stroke, double strokeEnd) {
  const double pi = std::acos(-1.0);
  // The arc runs one full turn from -pi/2, so progress starts at the top of the circle. It is
  // drawn around the layer's own origin, and the position then moves that origin to (90, 90), the
  // middle of the 180-wide holder. The 10-wide stroke straddles the radius and covers 85 to 95, so
  // it reaches 5 beyond the holder's edge.
  ring.setPath(views::Path::arc({0, 0}, scaled(90), -pi / 2, 3 * pi / 2, true));
  ring.setPosition({scaled(90), scaled(90)});
  setRingStrokeEnd(ring, strokeEnd);
  ring.setStrokeColor(stroke);
  ring.setLineWidth(scaled(10));
  ring.setFillColor(std::nullopt);
  ring.setLineCap(gfx::LineCap::round);
}

}  // namespace

// Keep the array size equal to the number of entries: a missing entry would be filled with a null
// pointer. Neighbouring literals join into one string, so the comma after each tip is what
// separates it from the next. setupUI shows index 2 first, which needs at least three entries.
const std::array<const char*, 10> Tavrillon_AddHeartViewController::tips = {
    "Maintaining at least 30 minutes of aerobic exercise every day, such as brisk walking, jogging "
    "or swimming, can help strengthen your heart and improve blood circulation.",
    "Reduce the intake of high-salt, high-fat and high-sugar foods, choose fresh fruits and "
    "vegetables, whole grains and high-quality protein to protect cardiovascular health.",
    "Keep your weight within a healthy range, avoid the heart burden caused by obesity, and "
    "maintain a healthy diet and regular exercise.",
    "Quit smoking and limit alcohol consumption. Tobacco and excessive drinking can damage the "
    "vascular endothelium and increase the risk of heart disease.",
    "Maintaining good sleep quality and getting 7-8 hours of sleep every night can help reduce the "
    "risk of heart disease and high blood pressure.",
    "Learn to reduce stress and manage emotions, relieve mental stress through meditation, yoga, "
    "deep breathing and other methods, and reduce the negative impact on the heart.",
    "Monitor blood pressure, blood lipids and blood sugar regularly, detect abnormalities early, "
    "adjust your lifestyle in time, and prevent cardiovascular diseases.",
    "Avoid sitting for long periods of time and get up and move around for 5-10 minutes every "
    "hour to help promote blood circulation and reduce the risk of heart disease.",
    "Staying hydrated promotes blood flow and metabolism, supporting heart health.",
    "Moderate intake of foods rich in Omega-3 fatty acids, such as deep-sea fish, can help lower "
    "blood lipids and protect the heart.",
};

Tavrillon_AddHeartViewController::Tavrillon_AddHeartViewController()
    : qxs_lastDate(core::Date::now()) {}

// The measuring and tip timers may already be null, because viewDidDisappear invalidates and
// resets them. It leaves finishingTimer_ alone, so that one can still be pending here.
Tavrillon_AddHeartViewController::~Tavrillon_AddHeartViewController() {
  if (finishingTimer_) finishingTimer_->invalidate();
  if (qxs_measure_timer) qxs_measure_timer->invalidate();
  if (qxs_myTipTimer) qxs_myTipTimer->invalidate();
}

// Runs a step later on the screen, or not at all if the screen has been destroyed by then. The
// locked pointer keeps the screen alive while the step runs. Existence is the sole condition: a
// screen that is merely hidden still gets its step, so a step that depends on visibility or on the
// state of the measurement must test that itself.
void Tavrillon_AddHeartViewController::afterDelay(
    double seconds, std::function<void(Tavrillon_AddHeartViewController&)> step) {
  auto weak = weakAs<Tavrillon_AddHeartViewController>();
  views::deferCall(seconds, [weak, step = std::move(step)] {
    if (auto screen = weak.lock()) step(*screen);
  });
}

// The loaded test comes first, so the window is asked for only once there is a view.
bool Tavrillon_AddHeartViewController::isInWindow() const {
  return isViewLoaded() && viewWindow() != nullptr;
}

// False as long as no engine manager exists, which is the case until startEngine has made one.
// Brightness code that relies on this therefore does nothing before then, and startEngine raises
// the brightness itself.
bool Tavrillon_AddHeartViewController::usesFrontCamera() const {
  return qxs_businessManager && qxs_businessManager->shouldUseFrontCamera();
}

// ---- loading and the view tree ----

void Tavrillon_AddHeartViewController::viewDidLoad() {
  Tavrillon_BaseViewController::viewDidLoad();
  if (!qxs_isFrist) {
    Tavrillon_UploadPoint_QX::track(Tavrillon_UploadPointType_QX::heart_add_click,
                                    position(qxs_source));
  }
  // Read before anything on this screen raises the brightness. This is the value put back when the
  // screen leaves or the app resigns active, so reading it after a change to 1.0 would leave the
  // display at full brightness.
  originalBrightness = sys::ScreenBrightness::brightness();

  // The notification centre and the timer hold their callbacks on their own account. A weak
  // pointer keeps them from prolonging the screen's life, and a late call after its end does
  // nothing.
  auto weak = weakAs<Tavrillon_AddHeartViewController>();
  auto& center = core::NotificationCenter::defaultCenter();
  activeObserver_ = center.addObserver(views::kApplicationDidBecomeActiveNotification, nullptr,
                                       [weak](const core::Notification&) {
                                         if (auto screen = weak.lock())
                                           screen->qxs_appForegrounded();
                                       });
  resignObserver_ = center.addObserver(views::kApplicationWillResignActiveNotification, nullptr,
                                       [weak](const core::Notification&) {
                                         if (auto screen = weak.lock())
                                           screen->qxs_appBackgrounded();
                                       });

  view()->setBackgroundColor(views::Color::white());
  // Must come before the camera check: its answers lead to startEngine or
  // showCameraPermissionView, and both use views that are created here without testing them for
  // null.
  setupUI();
  qxs_addHeart_Music();
  checkCameraPermission();

  // Starts with the screen and not with the measurement, so tips also change while their card is
  // still transparent. The tip first seen is therefore not necessarily the one set in setupUI.
  qxs_myTipTimer = core::Timer::scheduled(kTipInterval, true, [weak](core::Timer&) {
    if (auto screen = weak.lock()) screen->qxs_myTip_ToChange_action();
  });
}

void Tavrillon_AddHeartViewController::setupUI() {
  view()->setBackgroundColor(backgroundGrey());
  auto weak = weakAs<Tavrillon_AddHeartViewController>();

  qxs_mp3Btn = views::Button::make(views::ButtonType::custom);
  // Selected means muted: the normal state carries the image named "selected", and qxs_mp3BtnClick
  // pauses the sound when the button becomes selected. Swapping the two images to match their
  // names would show the wrong state.
  qxs_mp3Btn->setImage(gfx::Image::named("qxs_addheart_sound_selected"),
                       views::control_state::normal);
  qxs_mp3Btn->setImage(gfx::Image::named("qxs_addheart_sound_unselected"),
                       views::control_state::selected);
  qxs_mp3Btn->setAccessibilityIdentifier("qxs_mp3Btn");
  qxs_mp3Btn->addAction(views::control_event::touchUpInside, [weak](views::Control&) {
    if (auto screen = weak.lock()) screen->qxs_mp3BtnClick();
  });
  // The button sits in the navigation view, so without one it exists but is not placed. The
  // pointer is set either way, which lets other code read its selected state.
  if (qxs_myNav) {
    qxs_myNav->qxs_myNavView->addSubview(qxs_mp3Btn);
    qxs_mp3Btn->makeConstraints([](views::ConstraintMaker& make) {
      make.trailing.equalToSuperview().offset(-scaled(16));
      make.centerY.equalToSuperview();
      make.width.equalTo(scaled(48));
      make.height.equalTo(scaled(48));
    });
  }

  qxs_topView = views::View::make();
  qxs_topView->setBackgroundColor(views::Color::white());
  qxs_topView->layer().setCornerRadius(scaled(24));
  qxs_topView->setClipsToBounds(true);
  view()->addSubview(qxs_topView);
  // Called after addSubview because the constraints refer to the superview. The tip card and the
  // guide hang from this card's bottom edge, so a new height moves them as well.
  layoutTopCard(kTopCardMeasuringHeight);

  // Square holder for the rings and the camera preview; its 180 is twice the ring radius in
  // styleRing and must change together with it. It is added before the value label, so the number
  // is drawn over the preview.
  qxs_ShowBackgroundView = views::View::make();
  qxs_ShowBackgroundView->setBackgroundColor(views::Color::clear());
  qxs_topView->addSubview(qxs_ShowBackgroundView);
  qxs_ShowBackgroundView->makeConstraints([](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(scaled(34));
    make.centerX.equalToSuperview();
    make.width.equalTo(scaled(180));
    make.height.equalTo(scaled(180));
  });

  qxs_valueLabel = views::Label::make();
  qxs_valueLabel->setText("--");
  qxs_valueLabel->setFont(views::Font::system(scaled(48), views::FontWeight::bold));
  qxs_valueLabel->setTextColor(views::Color::white());
  qxs_topView->addSubview(qxs_valueLabel);
  qxs_valueLabel->makeConstraints([](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(scaled(97));
    // Shifted left to make room for the heart beside the number: a gap of 10 plus a width of 32
    // gives 42, and about half of that keeps the pair centred in the ring.
    make.centerX.equalToSuperview().offset(-scaled(22));
    make.height.equalTo(scaled(60));
  });

  qxs_heartIMG = views::ImageView::make(gfx::Image::named("qxs_addheart_heart"));
  qxs_topView->addSubview(qxs_heartIMG);
  qxs_heartIMG->makeConstraints([this](views::ConstraintMaker& make) {
    make.top.equalTo(qxs_valueLabel->topAnchor()).offset(scaled(4));
    make.leading.equalTo(qxs_valueLabel->trailingAnchor()).offset(scaled(10));
    make.width.equalTo(scaled(32));
    make.height.equalTo(scaled(32));
  });

  qxs_unitLabel = views::Label::make();
  qxs_unitLabel->setText(localized("BPM"));
  qxs_unitLabel->setFont(views::Font::system(scaled(17)));
  qxs_unitLabel->setTextColor(views::Color::white().withAlpha(0.8));
  qxs_topView->addSubview(qxs_unitLabel);
  qxs_unitLabel->makeConstraints([this](views::ConstraintMaker& make) {
    make.top.equalTo(qxs_heartIMG->bottomAnchor());
    make.centerX.equalTo(qxs_heartIMG->centerXAnchor());
    make.height.equalTo(scaled(21));
  });

  qxs_animation_heartLine = views::LottieView::make(kHeartLineAnimation);
  qxs_animation_heartLine->setLoopMode(views::LottieLoopMode::loop);
  qxs_topView->addSubview(qxs_animation_heartLine);
  qxs_animation_heartLine->makeConstraints([](views::ConstraintMaker& make) {
    // The ring holder ends at 34 + 180 = 214 and the ring's stroke at 219, so the line starts 19
    // below it. It ends at 238 + 90 = 328, which leaves 12 before the status label at 340.
    make.top.equalToSuperview().offset(scaled(238));
    make.centerX.equalToSuperview();
    // The card's own width: the line ends where the card's rounded corners begin.
    make.width.equalTo(scaled(370));
    make.height.equalTo(scaled(90));
  });
  qxs_animation_heartLine->play();

  qxs_measuringStatusLabel = views::Label::make();
  qxs_measuringStatusLabel->setText(localized(kCalibrating) + kEllipsis);
  qxs_measuringStatusLabel->setFont(views::Font::system(scaled(16), views::FontWeight::semibold));
  qxs_measuringStatusLabel->setTextColor(accent());
  qxs_topView->addSubview(qxs_measuringStatusLabel);
  qxs_measuringStatusLabel->makeConstraints([](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(scaled(340));
    make.centerX.equalToSuperview();
    make.height.equalTo(scaled(21));
  });

  qxs_tipView = views::View::make();
  qxs_tipView->setBackgroundColor(views::Color::white());
  qxs_tipView->layer().setCornerRadius(scaled(24));
  qxs_tipView->setClipsToBounds(true);
  view()->addSubview(qxs_tipView);

  auto tipIcon = views::ImageView::make(gfx::Image::named("qxs_addheart_tip_icon"));
  qxs_tipView->addSubview(tipIcon);
  tipIcon->makeConstraints([](views::ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(15));
    make.top.equalToSuperview().offset(scaled(12));
    make.width.equalTo(scaled(24));
    make.height.equalTo(scaled(24));
  });

  qxs_tipTextLabel = views::Label::make();
  qxs_tipTextLabel->setText(localized(tips[2]));
  qxs_tipTextLabel->setFont(views::Font::system(scaled(16)));
  qxs_tipTextLabel->setTextColor(views::Color::rgb255(102, 102, 102));
  qxs_tipTextLabel->setNumberOfLines(0);
  qxs_tipView->addSubview(qxs_tipTextLabel);
  qxs_tipTextLabel->makeConstraints([](views::ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(49));
    make.trailing.equalToSuperview().offset(-scaled(15));
    make.top.equalToSuperview().offset(scaled(10));
    // The same inset as the top, so the card's height rule holds the text exactly.
    make.bottom.equalToSuperview().offset(-scaled(10));
  });
  // Needs the label's text, which sets the height, and the top card, to which the position is
  // tied; both must exist by now.
  layoutTipCard();

  // Takes the same place under the top card as the tip card and is added later, so it lies on top.
  // At first the guide shows and the tip card is transparent.
  qxs_guide_BottomView = views::View::make();
  qxs_guide_BottomView->setBackgroundColor(views::Color::white());
  qxs_guide_BottomView->layer().setCornerRadius(scaled(24));
  qxs_guide_BottomView->setClipsToBounds(true);
  view()->addSubview(qxs_guide_BottomView);
  qxs_guide_BottomView->makeConstraints([this](views::ConstraintMaker& make) {
    make.top.equalTo(qxs_topView->bottomAnchor()).offset(scaled(22));
    make.bottom.equalToSuperview();
    make.centerX.equalToSuperview();
    make.width.equalTo(scaled(368));
  });

  // A first guide for the time before the camera is known. startEngine replaces it with the one
  // that fits the camera in use; if the engine does not start, this one stays.
  qxs_guide_animationView = views::LottieView::make(kGuideAnimation);
  qxs_guide_animationView->setContentMode(views::ContentMode::scaleAspectFill);
  qxs_guide_animationView->setLoopMode(views::LottieLoopMode::loop);
  qxs_guide_BottomView->addSubview(qxs_guide_animationView);
  qxs_guide_animationView->makeConstraints([](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(scaled(114));
    make.bottom.equalToSuperview();
    make.centerX.equalToSuperview();
    make.width.equalTo(scaled(368));
  });
  qxs_guide_animationView->play();

  qxs_guideLabel = views::Label::make();
  qxs_guideLabel->setText(localized(kGuideText));
  qxs_guideLabel->setFont(views::Font::system(scaled(18), views::FontWeight::medium));
  qxs_guideLabel->setTextColor(accent());
  qxs_guideLabel->setNumberOfLines(0);
  qxs_guide_BottomView->addSubview(qxs_guideLabel);
  qxs_guideLabel->makeConstraints([](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(scaled(20));
    make.leading.equalToSuperview().offset(scaled(20));
    make.trailing.equalToSuperview().offset(-scaled(20));
  });

  // Made transparent rather than removed, so their constraints stay in force and showing them
  // needs only a change of alpha. The element type is spelled out because the list mixes labels,
  // an image view and a plain view.
  for (const auto& hidden : std::initializer_list<std::shared_ptr<views::View>>{
           qxs_valueLabel, qxs_heartIMG, qxs_unitLabel, qxs_measuringStatusLabel, qxs_tipView}) {
    hidden->setAlpha(0);
  }
}

// Takes an unscaled design height and scales it here. Remaking drops the earlier constraints, so
// repeated calls with different heights do not leave two competing height rules.
void Tavrillon_AddHeartViewController::layoutTopCard(double designHeight) {
  qxs_topView->remakeConstraints([designHeight](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(navigationBarHeight() + scaled(18));
    make.centerX.equalToSuperview();
    make.width.equalTo(scaled(370));
    make.height.equalTo(scaled(designHeight));
  });
}

double Tavrillon_AddHeartViewController::tipCardHeight(const std::string& text) {
  // The measuring width is the label's own: 370 for the card, less 49 on the left and 15 on the
  // right, gives 306. Width, insets and font must stay in step with setupUI, or the text wraps
  // differently from what was measured.
  const double h =
      gfx::TextLayout::measure(text, views::Font::system(scaled(16)), scaled(306)).height;
  return scaled(30 + h) + 2;
}

// Call again after each change of the tip text, since the height is worked out from the label's
// current text. The result is used as it comes, without another pass through scaled().
void Tavrillon_AddHeartViewController::layoutTipCard() {
  const double height = tipCardHeight(qxs_tipTextLabel->text());
  qxs_tipView->remakeConstraints([this, height](views::ConstraintMaker& make) {
    make.top.equalTo(qxs_topView->bottomAnchor()).offset(scaled(22));
    make.centerX.equalToSuperview();
    make.width.equalTo(scaled(370));
    make.height.equalTo(height);
  });
}

// ---- appearing and leaving ----

void Tavrillon_AddHeartViewController::viewWillAppear(bool animated) {
  Tavrillon_BaseViewController::viewWillAppear(animated);
  if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true, animated);
  // Serves a return to this screen with the engine already made. On a first appearance without a
  // manager this does nothing.
  if (usesFrontCamera()) sys::ScreenBrightness::setBrightness(1.0);
}

void Tavrillon_AddHeartViewController::viewDidAppear(bool animated) {
  Tavrillon_BaseViewController::viewDidAppear(animated);
  // configurePreview also calls this. The screen may appear before or after the camera setup
  // reports back, and calling from both places means a start is requested whichever comes second.
  startCapture();
}

void Tavrillon_AddHeartViewController::viewWillDisappear(bool animated) {
  Tavrillon_BaseViewController::viewWillDisappear(animated);
  sys::ScreenBrightness::setBrightness(originalBrightness);
}

// The manager is null if camera access was refused or the engine could not be made, and the player
// is null if the sound did not load, hence the tests. Both timers are dropped as well as stopped,
// so a later null test shows that none is running.
void Tavrillon_AddHeartViewController::viewDidDisappear(bool animated) {
  Tavrillon_BaseViewController::viewDidDisappear(animated);
  if (qxs_businessManager) {
    qxs_businessManager->viewDidDisappear();
    qxs_businessManager->qxs_openLight(false);
  }
  if (qxs_audioPlayer) qxs_audioPlayer->pause();
  if (qxs_measure_timer) qxs_measure_timer->invalidate();
  qxs_measure_timer.reset();
  if (qxs_myTipTimer) qxs_myTipTimer->invalidate();
  qxs_myTipTimer.reset();
}

void Tavrillon_AddHeartViewController::qxs_appForegrounded() {
  // Only while this screen shows: one further up the stack keeps its own brightness.
  if (isInWindow() && usesFrontCamera()) sys::ScreenBrightness::setBrightness(1.0);
}

// Brightness belongs to the whole device, so it is given back while the app is not active;
// qxs_appForegrounded raises it again on return.
void Tavrillon_AddHeartViewController::qxs_appBackgrounded() {
  if (usesFrontCamera()) sys::ScreenBrightness::setBrightness(originalBrightness);
}

// ---- camera access and engine start ----

void Tavrillon_AddHeartViewController::checkCameraPermission() {
  auto weak = weakAs<Tavrillon_AddHeartViewController>();
  engine::Tavrillon_HeartRate_Business::qxs_check_CameraPermissionComplete(
      [weak] {
        if (auto screen = weak.lock()) screen->startEngine();
      },
      [weak](int) {
        if (auto screen = weak.lock()) screen->showCameraPermissionView();
      });
}

void Tavrillon_AddHeartViewController::startEngine() {
  Tavrillon_ShuShu_QX::userSet(
      core::Value{{"photo_per",
                   Tavrillon_ShuShu_QX::permissionStatusName(sys::photoLibraryAuthorizationStatus(
                       sys::PhotoLibraryAccessLevel::readWrite))}},
      false);
  qxs_businessManager = makeBusinessManager();
  // Without a manager the screen keeps the views from setupUI: no rings, no preview, and no show
  // event is tracked.
  if (!qxs_businessManager) return;

  const bool front = qxs_businessManager->shouldUseFrontCamera();
  if (front) sys::ScreenBrightness::setBrightness(1.0);
  core::Value parameters = position(qxs_source);
  parameters["guide_camera"] = front ? "front" : "back";
  Tavrillon_UploadPoint_QX::track(Tavrillon_UploadPointType_QX::heart_measure_show, parameters);

  // The earlier guide must leave the view tree first, or two animations would lie on top of each
  // other.
  if (qxs_guide_animationView) qxs_guide_animationView->removeFromSuperview();
  qxs_guide_animationView = views::LottieView::make(front ? kGuideAnimationFront : kGuideAnimation);
  qxs_guide_animationView->setLoopMode(views::LottieLoopMode::loop);
  // Index 0 puts the animation behind the guide text. This matters because it now fills the whole
  // card, whereas the first one began 114 below the top, clear of the text.
  qxs_guide_BottomView->insertSubview(qxs_guide_animationView, 0);
  qxs_guide_animationView->makeConstraints(
      [](views::ConstraintMaker& make) { make.edges.equalToSuperview(); });
  qxs_guide_animationView->play();

  // The track has to be in the holder before the configuration callback can run, because
  // configurePreview places the progress ring relative to it.
  styleRing(*qxs_preview_shapeLayer_back, views::Color::rgb255(252, 240, 240), 1);
  qxs_ShowBackgroundView->layer().addSublayer(qxs_preview_shapeLayer_back);

  auto weak = weakAs<Tavrillon_AddHeartViewController>();
  qxs_businessManager->qxs_check_configComplete(
      [weak](std::shared_ptr<camera::VideoPreviewLayer> preview) {
        if (auto screen = weak.lock()) screen->configurePreview(preview);
      });
  // shared_from_this requires the screen to be owned by a shared_ptr, so it must not be created on
  // the stack or held by a bare pointer.
  auto self = std::static_pointer_cast<Tavrillon_AddHeartViewController>(shared_from_this());
  qxs_businessManager->setDelegate(std::static_pointer_cast<engine::HeartRateDelegate>(self));
}

void Tavrillon_AddHeartViewController::configurePreview(
    const std::shared_ptr<camera::VideoPreviewLayer>& preview) {
  // Builds the stack from bottom to top: pale track, red progress ring, then the preview. The ring
  // starts empty.
  styleRing(*qxs_preview_shapeLayer, views::Color::red(), 0);
  qxs_ShowBackgroundView->layer().insertSublayerAbove(qxs_preview_shapeLayer,
                                                      qxs_preview_shapeLayer_back.get());
  if (preview) {
    // Centred in the holder, as 17 + 146 + 17 = 180. Its half width of 73 stays 12 inside the
    // ring's inner edge at 85. The frame is set before the mask is made, because the mask copies
    // the preview's bounds.
    preview->setFrame({scaled(17), scaled(17), scaled(146), scaled(146)});
    auto mask = views::Layer::make();
    mask->setFrame(preview->bounds());
    mask->setContents(gfx::Image::named("qxs_addheart_showCamera"));
    preview->setMask(mask);
    qxs_ShowBackgroundView->layer().insertSublayerAbove(preview, qxs_preview_shapeLayer.get());
  }
  // Outside the preview test: capture is requested even when no preview layer was supplied.
  startCapture();
}

void Tavrillon_AddHeartViewController::showCameraPermissionView() {
  auto page = Tavrillon_CameraPermissionView::make(view()->bounds());
  auto weak = weakAs<Tavrillon_AddHeartViewController>();
  // Weak because the screen holds the page and the page holds this block; a strong pointer would
  // close the circle and neither would be released.
  page->qxs_backClickBlock = [weak] {
    auto screen = weak.lock();
    if (!screen) return;
    if (auto navigation = screen->navigationController()) navigation->popViewController(true);
  };
  view()->addSubview(page);
  qxs_permissionView = page;
  // The page covers the whole screen: nothing under it needs drawing.
  qxs_animation_heartLine->pause();
  qxs_guide_animationView->pause();
}

// ---- tips and sound ----

void Tavrillon_AddHeartViewController::qxs_myTip_ToChange_action() {
  if (qxs_myTips.empty()) qxs_myTips.assign(tips.begin(), tips.end());
  const int count = static_cast<int>(qxs_myTips.size());
  // The clamp keeps the index inside the list whatever the source returns: with ten tips left, a
  // 10 would become 9. The list cannot be empty here, so the upper bound is at least 0.
  const int i = std::clamp(randomSource->uniformBelow(count), 0, count - 1);
  qxs_tipTextLabel->setText(localized(qxs_myTips[static_cast<std::size_t>(i)]));
  // Erased only after its text has been used, since erasing shifts the later entries down by one.
  qxs_myTips.erase(qxs_myTips.begin() + i);
  layoutTipCard();
}

// Prepares the sound without starting it. If no player can be made, qxs_audioPlayer is not
// assigned and the measurement goes on silently, so code that uses the player tests it first.
void Tavrillon_AddHeartViewController::qxs_addHeart_Music() {
  auto player = sys::AudioPlayer::make(kSoundResource, "mp3");
  if (!player) {
    std::printf("[Measure] no audio player for %s.mp3\n", kSoundResource);
    std::fflush(stdout);
    return;
  }
  player->setVolume(1.0);
  // A negative count repeats the sound until it is paused or stopped.
  player->setNumberOfLoops(-1);
  qxs_audioPlayer = player;
}

// The button's selected flag is itself the mute state; no separate field is set here. It flips
// even when there is no player or nothing is playing.
void Tavrillon_AddHeartViewController::qxs_mp3BtnClick() {
  qxs_mp3Btn->setSelected(!qxs_mp3Btn->isSelected());
  if (qxs_mp3Btn->isSelected() && qxs_audioPlayer && qxs_audioPlayer->isPlaying()) {
    qxs_audioPlayer->pause();
  }
}
