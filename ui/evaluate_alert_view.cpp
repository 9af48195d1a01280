#include "ui/evaluate_alert_view.h"

#include <string>
#include <utility>

#include "basics/key.h"
#include "basics/localization.h"
#include "basics/screen_metrics.h"
#include "platform/core/dispatch_queue.h"
#include "platform/graphics/image.h"
#include "platform/system/review_request.h"
#include "platform/views/gesture_recognizer.h"
#include "platform/views/label.h"
#include "platform/views/layout_constraint.h"
#include "services/network.h"
#include "ui/layout_scale.h"

namespace {

constexpr int kFirstStarTag = 10;
constexpr int kStarCount = 5;
// A rating below this star index (one to three stars) asks for feedback instead of a review.
constexpr std::int64_t kFirstReviewStar = 3;
constexpr double kRouteDelay = 0.1;

constexpr const char* kTitle = "Rating us";
constexpr const char* kText =
    "If you like our app,please give us a comment and think you for your support.";
constexpr const char* kOK = "OK";

const gfx::Color kInk = gfx::Color::rgb255(15, 15, 26);
const gfx::Color kTextGrey = gfx::Color::rgb255(89, 89, 89);
const gfx::Color kRed = gfx::Color::rgb255(255, 66, 78);

double s(double designSize) {
  return designSize / uiLayoutScale();
}

Tavrillon_Evaluate_Routes& routes() {
  static Tavrillon_Evaluate_Routes r;
  return r;
}

}  // namespace

void setRatingPromptRoutes(Tavrillon_Evaluate_Routes r) {
  routes() = std::move(r);
}

std::shared_ptr<Tavrillon_Evaluate_AlertView> Tavrillon_Evaluate_AlertView::make(
    const views::Rect& frame) {
  auto view = std::make_shared<Tavrillon_Evaluate_AlertView>(PassKey{}, frame);
  view->setupUI();
  return view;
}

void Tavrillon_Evaluate_AlertView::setupUI() {
  setBackgroundColor(gfx::Color::black().withAlpha(0.2));
  std::weak_ptr<Tavrillon_Evaluate_AlertView> weak =
      std::static_pointer_cast<Tavrillon_Evaluate_AlertView>(self());

  qxs_alertContentView = views::View::make();
  qxs_alertContentView->setBackgroundColor(gfx::Color::white());
  qxs_alertContentView->layer().setCornerRadius(s(24));
  qxs_alertContentView->setClipsToBounds(true);
  addSubview(qxs_alertContentView);
  qxs_alertContentView->makeConstraints([](views::ConstraintMaker& make) {
    make.horizontalEdges.equalToSuperview();
    make.height.equalTo(s(394));
    make.bottom.equalToSuperview().offset(s(24));
  });

  auto clear = views::View::make();
  clear->setBackgroundColor(gfx::Color::clear());
  clear->setAccessibilityIdentifier("qxs_closeClearView");
  clear->addGestureRecognizer(views::TapGestureRecognizer::make([weak](views::GestureRecognizer&) {
    if (auto me = weak.lock()) me->qxs_closeClearViewClick();
  }));
  addSubview(clear);
  clear->makeConstraints([this](views::ConstraintMaker& make) {
    make.top.equalToSuperview();
    make.horizontalEdges.equalToSuperview();
    make.bottom.equalTo(qxs_alertContentView->topAnchor());
  });

  auto title = views::Label::make();
  title->setText(localized(kTitle));
  title->setTextColor(kInk);
  title->setFont(gfx::Font::system(s(22), gfx::FontWeight::semibold));
  qxs_alertContentView->addSubview(title);
  title->makeConstraints([](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(s(30));
    make.centerX.equalToSuperview();
    make.height.equalTo(s(28));
  });

  auto text = views::Label::make();
  text->setText(localized(kText));
  text->setTextColor(kTextGrey);
  text->setFont(gfx::Font::system(s(16), gfx::FontWeight::medium));
  text->setTextAlignment(gfx::TextAlignment::center);
  text->setNumberOfLines(0);
  qxs_alertContentView->addSubview(text);
  text->makeConstraints([&title](views::ConstraintMaker& make) {
    make.top.equalTo(title->bottomAnchor()).offset(s(25));
    make.centerX.equalToSuperview();
    make.width.lessThanOrEqualTo(s(354));
  });

  const std::int64_t stored = Tavrillon_Key_QX::starIndex();
  for (int i = 0; i < kStarCount; ++i) {
    auto star = views::Button::make(views::ButtonType::custom);
    star->setImage(gfx::Image::named("qxs_set_rate_d" + std::to_string(i + 1)));
    star->setImage(gfx::Image::named("qxs_set_rate_" + std::to_string(i + 1)),
                   views::control_state::selected);
    star->setTag(kFirstStarTag + i);
    star->addAction(views::control_event::touchUpInside, [weak](views::Control& sender) {
      if (auto me = weak.lock()) me->qxs_star_buttonClick(static_cast<views::Button&>(sender));
    });
    qxs_alertContentView->addSubview(star);
    star->makeConstraints([&text, i](views::ConstraintMaker& make) {
      make.top.equalTo(text->bottomAnchor()).offset(s(39));
      make.left.equalToSuperview().offset(s(34 + 70 * i));
      make.width.equalTo(s(54));
      make.height.equalTo(s(59));
    });
    star->setSelected(stored >= 0 && stored >= i);
    qxs_star_buttons.push_back(star);
  }

  qxs_mainBtn = views::Button::make(views::ButtonType::custom);
  qxs_mainBtn->setTitle(localized(kOK));
  qxs_mainBtn->setTitleColor(gfx::Color::white());
  qxs_mainBtn->titleLabel()->setFont(gfx::Font::system(s(20), gfx::FontWeight::semibold));
  qxs_mainBtn->setBackgroundImage(gfx::Image::withColor(kRed));
  qxs_mainBtn->setBackgroundImage(gfx::Image::withColor(gfx::Color::black().withAlpha(0.3)),
                                  views::control_state::disabled);
  qxs_mainBtn->layer().setCornerRadius(s(16));
  qxs_mainBtn->setClipsToBounds(true);
  qxs_mainBtn->addAction(views::control_event::touchUpInside, [weak](views::Control&) {
    if (auto me = weak.lock()) me->qxs_mainBtnClick();
  });
  qxs_alertContentView->addSubview(qxs_mainBtn);
  qxs_mainBtn->makeConstraints([&text](views::ConstraintMaker& make) {
    make.top.equalTo(text->bottomAnchor()).offset(s(138));
    make.centerX.equalToSuperview();
    make.width.equalTo(s(354));
    make.height.equalTo(s(54));
  });
  qxs_mainBtn->setEnabled(stored != -1);

  // The sheet slides up from below the screen.
  layoutIfNeeded();
  qxs_alertContentView->setTransform(gfx::AffineTransform::translation(0, s(474)));
  views::View::animate(0.3, [sheet = qxs_alertContentView] {
    sheet->setTransform(gfx::AffineTransform::identity());
  });
}

void Tavrillon_Evaluate_AlertView::qxs_star_buttonClick(views::Button& sender) {
  Tavrillon_Key_QX::isAppScoreKey.set(true);
  const int chosen = sender.tag() - kFirstStarTag;
  for (auto& star : qxs_star_buttons) star->setSelected(false);
  for (int i = 0; i <= chosen && i < static_cast<int>(qxs_star_buttons.size()); ++i) {
    qxs_star_buttons[static_cast<std::size_t>(i)]->setSelected(true);
  }
  Tavrillon_Key_QX::starIndexKey.set(chosen);
  qxs_mainBtn->setEnabled(true);
}

void Tavrillon_Evaluate_AlertView::qxs_mainBtnClick() {
  // The window held the prompt; keep it alive until this handler returns.
  auto keep = self();
  removeFromSuperview();
  if (Tavrillon_Key_QX::starIndex() == -1) return;
  core::DispatchQueue::main()->asyncAfter(kRouteDelay, [] {
    if (Tavrillon_Key_QX::starIndex() < kFirstReviewStar) {
      if (routes().openFeedback) routes().openFeedback();
    } else {
      Tavrillon_Key_QX::isAppScoreKey.set(true);
      sys::ReviewRequest::requestReview();
    }
  });
}

void Tavrillon_Evaluate_AlertView::qxs_closeClearViewClick() {
  auto keep = self();
  removeFromSuperview();
  if (complete) complete(0);
}

void showRatingPrompt() {
  const auto& global = Tavrillon_Network_QX::shared()->qxs_model_global;
  if (global && !global->rate_d) return;
  if (Tavrillon_Key_QX::isAppScore()) return;
  auto window = routes().firstWindow ? routes().firstWindow() : nullptr;
  if (!window) return;
  window->addSubview(Tavrillon_Evaluate_AlertView::make(screenBounds()));
}
