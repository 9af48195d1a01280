/*
 * Shows a BMI on a gauge as a number and a coloured class, with the pointer and the number both
 * moving to their final place. viewDidLoad reads qxs_bmiValue for the class, the pointer's
 * progress and the target of the count, so the value must be set before the view loads. It builds
 * the views first and then starts animatePointer and startCountUp, which work on the pointer view
 * and the value label. The count runs on a repeating timer that holds the page weakly, and the
 * main button ends the page through goToFirstHeartTest.
 */
#include "onboarding/question_view_controller_b_4.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "basics/localization.h"
#include "onboarding/guide_body_metrics.h"
#include "onboarding/guide_hand_over.h"
#include "onboarding/guide_style.h"
#include "platform/views/animation.h"
#include "platform/views/layout_constraint.h"
#include "platform/views/navigation_controller.h"
#include "platform/views/scroll_view.h"
#include "services/upload_point.h"
#include "ui/color_helpers.h"

using guide_style::scaled;

namespace {

// These sizes are unscaled design units; each use passes them through scaled(), and mixing in a
// raw one would put the pointer off the gauge on screens with another scale.
constexpr double kCardWidth = 347;
constexpr double kCardHeight = 198;
constexpr double kPointerWidth = 14;
constexpr double kPointerHeight = 107;
// The pointer turns about this point, above the card's bottom edge.
constexpr double kPivotAboveCardBottom = 55;
constexpr double kSweepSeconds = 3;

// Rounds to one decimal, so 24.69 becomes 24.7. snprintf cuts a longer text to the buffer and
// still ends it with a null.
std::string oneDecimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

std::shared_ptr<views::ImageView> imageView(const char* name) {
  return views::ImageView::make(gfx::Image::named(name));
}

}  // namespace

void Tavrillon_QuestionViewController_B_4::viewDidLoad() {
  views::ViewController::viewDidLoad();
  // One class index gives the badge tint, the chip colour and the chip text, which keeps the three
  // in agreement.
  const int classIndex = bmiClassIndex(qxs_bmiValue);
  const gfx::Color classColor = bmiClassColor(classIndex);
  Tavrillon_UploadPoint_QX::track(Tavrillon_UploadPointType_QX::C_guide_7_program);

  auto root = view();
  root->setBackgroundColor(gfx::Color::white());
  guide_style::addBackground(*root, "qxs_before_guide_bg");

  auto scroll = views::ScrollView::make(root->bounds());
  root->addSubview(scroll);
  scroll->makeConstraints([](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(navigationBarHeight());
    make.leading.equalToSuperview();
    make.trailing.equalToSuperview();
    make.bottom.equalToSuperview();
  });
  auto title = guide_style::titleLabel(
      localizedHighlightTitle("Your Personalized\nHeart Program", "Heart Program",
                              {guide_style::accentPiece("Heart Program")}),
      25);
  scroll->addSubview(title);
  title->makeConstraints([](views::ConstraintMaker& make) {
    make.centerX.equalToSuperview();
    make.top.equalToSuperview();
    make.leading.equalToSuperview().offset(scaled(20));
  });

  qxs_cardView = views::View::make();
  auto& card = *qxs_cardView;
  card.setBackgroundColor(gfx::Color::white());
  card.layer().setCornerRadius(scaled(12));
  card.layer().setShadowColor(gfx::Color::rgb255(255, 65, 78));
  card.layer().setShadowOpacity(0.2);
  card.layer().setShadowRadius(5);
  card.layer().setShadowOffset({0, 0});
  // The card is a child of the root while its top follows the title inside the scroll view. That
  // works because the scroll view is itself under the root, which gives both views a common
  // ancestor.
  root->addSubview(qxs_cardView);
  qxs_cardView->makeConstraints([&](views::ConstraintMaker& make) {
    make.top.equalTo(title->bottomAnchor()).offset(scaled(18));
    make.centerX.equalToSuperview();
    make.width.equalTo(scaled(kCardWidth));
    make.height.equalTo(scaled(kCardHeight));
  });

  auto bmiLabel = views::Label::make();
  bmiLabel->setText("BMI");
  bmiLabel->setTextColor(gfx::Color::rgb255(53, 53, 53));
  bmiLabel->setFont(gfx::Font::system(scaled(20), gfx::FontWeight::semibold));
  card.addSubview(bmiLabel);
  bmiLabel->makeConstraints([](views::ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(14));
    make.top.equalToSuperview().offset(scaled(14));
    make.height.equalTo(scaled(24));
  });

  auto gauge = imageView("qxs_guideB_top_progress");
  card.addSubview(gauge);
  gauge->makeConstraints([](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(scaled(27));
    make.centerX.equalToSuperview();
    make.size.equalTo(views::Size{scaled(224), scaled(113)});
  });
  // Without its picture the badge keeps its place, and the number still shows.
  qxs_badgeView =
      views::ImageView::make(tintedImage(gfx::Image::named("qxs_guideB_top_Subtract"), classColor));
  gauge->addSubview(qxs_badgeView);
  qxs_badgeView->makeConstraints([](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(scaled(37));
    make.centerX.equalToSuperview();
    make.size.equalTo(views::Size{scaled(141), scaled(71)});
  });
  qxs_valueLabel = views::Label::make();
  // Stands only until the first tick of the count, which replaces it with a value near 15.
  qxs_valueLabel->setText("0");
  qxs_valueLabel->setTextColor(gfx::Color::white());
  qxs_valueLabel->setFont(gfx::Font::system(scaled(36), gfx::FontWeight::bold));
  qxs_badgeView->addSubview(qxs_valueLabel);
  qxs_valueLabel->makeConstraints([](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(scaled(21));
    make.centerX.equalToSuperview();
    make.height.equalTo(scaled(43));
  });

  qxs_pointView = views::View::make();
  qxs_pointView->setFrame({scaled(kCardWidth) / 2 - scaled(kPointerWidth) / 2, scaled(32),
                           scaled(kPointerWidth), scaled(kPointerHeight)});
  // The anchor is the middle of the bottom edge, so a rotation swings the top of the view and
  // leaves its foot in place. It has to agree with the bottom constraint below, which puts that
  // foot at the pivot.
  qxs_pointView->layer().setAnchorPoint({0.5, 1});
  card.addSubview(qxs_pointView);
  // Laid out by its frame, which this kit keeps whatever the anchor point, so the frame itself
  // ends at the pivot: the pointer turns about the point 55 above the card's bottom and reaches
  // its full length upwards from there.
  qxs_pointView->makeConstraints([](views::ConstraintMaker& make) {
    make.centerX.equalToSuperview();
    make.bottom.equalToSuperview().offset(-scaled(kPivotAboveCardBottom));
    make.size.equalTo(views::Size{scaled(kPointerWidth), scaled(kPointerHeight)});
  });
  auto pointer = imageView("qxs_guideB_top_pointer");
  qxs_pointView->addSubview(pointer);
  // The picture fills only the top 29 of the view's 107 units. The empty rest is the arm that
  // keeps it at a distance from the pivot, so it travels along an arc instead of spinning on the
  // spot.
  pointer->makeConstraints([](views::ConstraintMaker& make) {
    make.top.equalToSuperview();
    make.leading.equalToSuperview();
    make.trailing.equalToSuperview();
    make.height.equalTo(scaled(29));
  });

  qxs_chipView = views::View::make();
  qxs_chipView->setBackgroundColor(classColor);
  // Half of the chip's height of 27, which makes its ends full half circles. The two have to
  // change together.
  qxs_chipView->layer().setCornerRadius(scaled(13.5));
  qxs_chipView->setClipsToBounds(true);
  card.addSubview(qxs_chipView);
  qxs_chipView->makeConstraints([](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(scaled(142));
    make.centerX.equalToSuperview();
    make.height.equalTo(scaled(27));
  });
  qxs_chipLabel = views::Label::make();
  qxs_chipLabel->setText("\U0001F4A1" + localized(bmiClassLabel(classIndex)));
  qxs_chipLabel->setTextColor(gfx::Color::white());
  qxs_chipLabel->setFont(gfx::Font::system(scaled(14)));
  qxs_chipView->addSubview(qxs_chipLabel);
  // The chip has no width of its own: the label's text plus 11 at either side sets it, so a longer
  // translation widens the chip around its centre.
  qxs_chipLabel->makeConstraints([](views::ConstraintMaker& make) {
    make.verticalEdges.equalToSuperview();
    make.leading.equalToSuperview().offset(scaled(11));
    make.trailing.equalToSuperview().offset(-scaled(11));
  });

  qxs_app_myLogoAnimationView = views::LottieView::make("qxs_guideB_7");
  qxs_app_myLogoAnimationView->setLoopMode(views::LottieLoopMode::playOnce);
  qxs_app_myLogoAnimationView->setBackgroundBehavior(
      views::LottieBackgroundBehavior::pauseAndRestore);
  root->addSubview(qxs_app_myLogoAnimationView);
  qxs_app_myLogoAnimationView->makeConstraints(
      [](views::ConstraintMaker& make) { make.edges.equalToSuperview(); });
  qxs_app_myLogoAnimationView->play();

  std::weak_ptr<Tavrillon_QuestionViewController_B_4> weak =
      std::static_pointer_cast<Tavrillon_QuestionViewController_B_4>(shared_from_this());
  qxs_mainBtn = guide_style::mainButton("Start My Program", gfx::FontWeight::bold, [weak] {
    if (auto page = weak.lock()) page->qxs_toNextStepClick();
  });
  // Added after the animation view, which covers the whole root, so the button lies above it and
  // can take the taps.
  root->addSubview(qxs_mainBtn);
  guide_style::pinAcrossBottom(*qxs_mainBtn, 50);

  // Maps a BMI of 15 to progress 0 and 40 to progress 1; 27.5 gives 0.5. A value outside that span
  // gives a progress below 0 or above 1, which is passed on to bmiPointerAngle as it is.
  animatePointer((qxs_bmiValue - 15) / 25, kSweepSeconds);
  startCountUp();
}

void Tavrillon_QuestionViewController_B_4::viewWillAppear(bool animated) {
  views::ViewController::viewWillAppear(animated);
  if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true, false);
}

// The sweep starts from the negative gauge end whatever the pointer's present angle, so a repeated
// call begins again from there. Removing the animation under the shared key first leaves a single
// sweep at work.
void Tavrillon_QuestionViewController_B_4::animatePointer(double progress, double duration) {
  views::Layer& layer = qxs_pointView->layer();
  layer.removeAnimation(kPointerAnimationKey);
  const double angle = bmiPointerAngle(progress);
  auto sweep = views::BasicAnimation::make("transform.rotation.z");
  sweep->fromValue = -kBmiGaugeEnd;
  sweep->toValue = angle;
  sweep->duration = duration;
  sweep->fillMode = views::FillMode::forwards;
  sweep->removedOnCompletion = false;
  // The layer's own transform is set to the final angle at once, while the animation covers it
  // with the moving one. If the animation is ever removed, the pointer therefore stands at its
  // value and does not jump back upright.
  layer.setTransform(gfx::AffineTransform::rotation(angle));
  layer.addAnimation(sweep, kPointerAnimationKey);
}

void Tavrillon_QuestionViewController_B_4::startCountUp() {
  std::weak_ptr<Tavrillon_QuestionViewController_B_4> weak =
      std::static_pointer_cast<Tavrillon_QuestionViewController_B_4>(shared_from_this());
  const double target = qxs_bmiValue;
  // The lambda is mutable because its captures are the state of the count, kept from tick to tick.
  // A step is a sixteenth of the way from 15 to the target: for 25 it is 0.625, so the label goes
  // 15.6, 16.3 and so on. For a target under 15 the step is negative and the number runs down.
  countUp_ = core::Timer::scheduled(kCountUpInterval, true,
                                    [weak, target, remaining = kCountUpTicks, shown = 15.0,
                                     step = (target - 15) * 0.0625](core::Timer& timer) mutable {
                                      auto page = weak.lock();
                                      // A page that is gone has nothing to count: the timer stops
                                      // rather than fire on.
                                      if (!page) {
                                        timer.invalidate();
                                        return;
                                      }
                                      double value = target;
                                      // The last tick shows the target itself and not the running
                                      // sum, so the final number is exact even if the ticks and
                                      // the step size don't add up to the full distance. A tick
                                      // count of 1 or less shows the target on the first tick.
                                      if (--remaining <= 0) {
                                        timer.invalidate();
                                      } else {
                                        shown += step;
                                        value = shown;
                                      }
                                      page->qxs_valueLabel->setText(oneDecimal(value));
                                    });
}

void Tavrillon_QuestionViewController_B_4::qxs_toNextStepClick() {
  if (leaving_) return;
  // Set before the event and the hand-over, so a second tap neither sends the event again nor
  // starts another hand-over.
  leaving_ = true;
  Tavrillon_UploadPoint_QX::track(Tavrillon_UploadPointType_QX::C_guide_7_program_click);
  // The hand-over replaces window 0's root, which releases this page while its button is still
  // sending the action.
  auto keep = shared_from_this();
  goToFirstHeartTest();
}
