/*
 * Shows one information page of the guide, with all that differs between pages taken from
 * qxs_type. The type is read while the view loads, so it must be set before that. setupUI builds
 * the title, the animation and the button, and each layout pass then sizes the scroll view around
 * them. Continue and Skip send their own event and meet in leave(), which pushes the next page.
 * guide12 has no tap to wait for: the end of its animation leads to finishPlanAnimation.
 */
#include "onboarding/question_view_controller_a_2.h"

#include <iostream>

#include "basics/localization.h"
#include "onboarding/guide_hand_over.h"
#include "onboarding/guide_style.h"
#include "platform/core/dispatch_queue.h"
#include "platform/system/system_sound.h"
#include "platform/views/layout_constraint.h"
#include "platform/views/navigation_controller.h"
#include "services/upload_point.h"

using guide_style::scaled;
using Type = Tavrillon_Question_A_Type;

namespace {

// The animation and its height for one type; the height is in design points and goes through
// scaled() before layout uses it.
struct InformationPage {
  Type type;
  const char* animation;
  double height;
};
constexpr InformationPage kPages[] = {
    {Type::guide3, "qxs_guideA_2", 551},     {Type::guide7, "qxs_guideA_6", 506},
    {Type::guide8, "qxs_guideA_8_wat", 551}, {Type::guide10, "qxs_guideA_8", 551},
    {Type::guide11, "qxs_guideA_9", 404},    {Type::guide12, "qxs_guideA_11", 551},
};

// Finds the row by its type, not its position, so the order of the table is free. Gives null for a
// type with no row, which both callers below must check.
const InformationPage* information(Type type) {
  for (const auto& p : kPages)
    if (p.type == type) return &p;
  return nullptr;
}

constexpr const char* kNote = "Over 97% of users reported real improvements in their health.";
// The page's content ends this far above its button, and this far below its last view.
constexpr double kGapAboveButton = 12;
constexpr double kContentBottom = 20;

}  // namespace

// A type without a row gives an empty name here and a height of 0 below. guide11, which has one,
// gives "qxs_guideA_9" and 404.
const char* Tavrillon_QuestionViewController_A_2::animationName(Type type) {
  const auto* p = information(type);
  return p ? p->animation : "";
}

double Tavrillon_QuestionViewController_A_2::animationHeight(Type type) {
  const auto* p = information(type);
  return p ? p->height : 0;
}

// Works only while a shared_ptr owns the page, as shared_from_this needs one; so it must not be
// called from a constructor.
std::shared_ptr<Tavrillon_QuestionViewController_A_2> Tavrillon_QuestionViewController_A_2::self() {
  return std::static_pointer_cast<Tavrillon_QuestionViewController_A_2>(shared_from_this());
}

void Tavrillon_QuestionViewController_A_2::viewDidLoad() {
  views::ViewController::viewDidLoad();
  setupUI();
}

void Tavrillon_QuestionViewController_A_2::viewWillAppear(bool animated) {
  views::ViewController::viewWillAppear(animated);
  if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true, false);
}

void Tavrillon_QuestionViewController_A_2::setupUI() {
  trackShow(qxs_type);
  auto root = view();
  const bool last = qxs_type == Type::guide12;
  root->setBackgroundColor(gfx::Color::white());
  guide_style::addBackground(*root, backgroundImageName(qxs_type));

  // The callbacks below hold the page weakly. The page owns its views, so a strong pointer kept in
  // one of them would form a cycle and the page would never be released.
  std::weak_ptr<Tavrillon_QuestionViewController_A_2> weak = self();
  qxs_progress = Tavrillon_QuestionAProgress::add(*root, qxs_type, [weak](views::Button& sender) {
    if (auto page = weak.lock()) page->qxs_skipBtnClickWithBtn(sender);
  });
  qxs_progress.setHidden(last);

  qxs_scrollView = views::ScrollView::make(root->bounds());
  // Off until viewDidLayoutSubviews has real frames to compare.
  qxs_scrollView->setScrollEnabled(false);
  root->addSubview(qxs_scrollView);
  qxs_scrollView->makeConstraints([last](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(navigationBarHeight() + scaled(4));
    make.leading.equalToSuperview();
    make.trailing.equalToSuperview();
    // guide12 shows no button, so its content may run to the bottom edge. The other pages get
    // their bottom constraint further down, once the button exists to pin to.
    if (last) make.bottom.equalToSuperview();
  });

  qxs_titleLabel = guide_style::titleLabel(attributedTitle(qxs_type), 28);
  qxs_scrollView->addSubview(qxs_titleLabel);
  qxs_titleLabel->makeConstraints([](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(scaled(20));
    make.leading.equalToSuperview().offset(scaled(20));
    make.trailing.equalToSuperview().offset(-scaled(20));
  });

  // Empty on these pages, so hidden and of no height; the animation hangs from it.
  auto subtitleLabel = views::Label::make();
  subtitleLabel->setText(subtitle(qxs_type));
  subtitleLabel->setHidden(true);
  qxs_scrollView->addSubview(subtitleLabel);
  subtitleLabel->makeConstraints([this](views::ConstraintMaker& make) {
    make.top.equalTo(qxs_titleLabel->bottomAnchor()).offset(scaled(14));
    make.leading.equalToSuperview().offset(scaled(30));
    make.trailing.equalToSuperview().offset(-scaled(30));
  });

  qxs_app_myLogoAnimationView = views::LottieView::make(animationName(qxs_type));
  qxs_app_myLogoAnimationView->setContentMode(views::ContentMode::scaleAspectFit);
  // The completion callback must outlive a trip to the background, since guide12 and guide10 move
  // on from it. pauseAndRestore pauses the animation there and picks it up again on return.
  qxs_app_myLogoAnimationView->setBackgroundBehavior(
      views::LottieBackgroundBehavior::pauseAndRestore);
  qxs_app_myLogoAnimationView->setLoopMode(views::LottieLoopMode::playOnce);
  qxs_scrollView->addSubview(qxs_app_myLogoAnimationView);
  qxs_app_myLogoAnimationView->makeConstraints([&](views::ConstraintMaker& make) {
    make.top.equalTo(subtitleLabel->bottomAnchor()).offset(scaled(18));
    make.leading.equalToSuperview();
    // The width is given as a number because edges pinned inside a scroll view follow its content
    // and do not fix a width.
    make.width.equalTo(root->bounds().width());
    make.height.equalTo(scaled(animationHeight(qxs_type)));
  });

  if (qxs_type == Type::guide11) {
    qxs_noteLabel = views::Label::make();
    qxs_noteLabel->setText(localized(kNote));
    qxs_noteLabel->setTextColor(gfx::Color::rgb255(34, 34, 34));
    qxs_noteLabel->setFont(gfx::Font::system(scaled(15), gfx::FontWeight::medium));
    qxs_noteLabel->setTextAlignment(views::TextAlignment::center);
    qxs_noteLabel->setNumberOfLines(0);
    qxs_scrollView->addSubview(qxs_noteLabel);
    // Only the leading edge and the centre are set: together they leave the same 38 points at the
    // trailing side, and the text wraps within that width.
    qxs_noteLabel->makeConstraints([this](views::ConstraintMaker& make) {
      make.top.equalTo(qxs_app_myLogoAnimationView->bottomAnchor()).offset(scaled(12));
      make.leading.equalToSuperview().offset(scaled(38));
      make.centerX.equalToSuperview();
    });
  }

  const bool plan = qxs_type == Type::guide11;
  qxs_mainBtn =
      guide_style::mainButton(plan ? "Get My Plan" : "Continue", gfx::FontWeight::bold, [weak] {
        if (auto page = weak.lock()) page->qxs_toNextStepClick();
      });
  if (plan) qxs_mainBtn->setBackgroundImage(gfx::Image::named("qxs_guideA_11_btn"));
  // The button is built and pinned on guide12 as well, just hidden, so qxs_mainBtn is not null on
  // any page after setupUI.
  qxs_mainBtn->setHidden(last);
  root->addSubview(qxs_mainBtn);
  guide_style::pinAcrossBottom(*qxs_mainBtn, 38);
  // Above the button: what does not fit scrolls there rather than running under it.
  if (!last) {
    qxs_scrollView->makeConstraints([this](views::ConstraintMaker& make) {
      make.bottom.equalTo(qxs_mainBtn->topAnchor()).offset(-scaled(kGapAboveButton));
    });
  }

  // Comes last, when every view is in place. On guide12 the callback ignores its flag, so an
  // interrupted animation ends the guide too.
  if (last) {
    qxs_app_myLogoAnimationView->setAnimationSpeed(1);
    qxs_app_myLogoAnimationView->play([weak](bool) {
      if (auto page = weak.lock()) page->finishPlanAnimation();
    });
  } else {
    qxs_app_myLogoAnimationView->play();
  }
}

void Tavrillon_QuestionViewController_A_2::viewDidLayoutSubviews() {
  views::ViewController::viewDidLayoutSubviews();
  // A layout pass can come before setupUI has made these views.
  if (!qxs_scrollView || !qxs_app_myLogoAnimationView) return;
  // The lowest view sets the content height: the note where there is one, otherwise the animation.
  // Both are direct subviews of the scroll view, so their frames are already in its content
  // coordinates.
  const views::View& end =
      qxs_noteLabel ? static_cast<views::View&>(*qxs_noteLabel) : *qxs_app_myLogoAnimationView;
  const double height = end.frame().maxY() + scaled(kContentBottom);
  qxs_scrollView->setContentSize({qxs_scrollView->bounds().width(), height});
  // Scrolls only when the page is taller than its room.
  qxs_scrollView->setScrollEnabled(height > qxs_scrollView->bounds().height() + 0.5);
}

void Tavrillon_QuestionViewController_A_2::qxs_toNextStepClick() {
  // Checked before tracking, so a second tap while the page is leaving sends no second event.
  if (leaving_) return;
  trackContinue(qxs_type, std::nullopt);
  leave();
}

void Tavrillon_QuestionViewController_A_2::qxs_skipBtnClickWithBtn(views::Button& sender) {
  if (leaving_) return;
  std::cout << "qxs_skipBtnClick" << std::endl;
  sender.setUserInteractionEnabled(false);
  Tavrillon_UploadPoint_QX::track(Tavrillon_UploadPointType_QX::B_guide_skip_click,
                                  core::Value{{"B_guide_page", pageName(qxs_type)}});
  leave();
}

void Tavrillon_QuestionViewController_A_2::leave() {
  const std::optional<Type> next = nextType(qxs_type);
  // With no next type the page stays as it is: leaving_ is still false and no sound plays.
  if (!next) return;
  // Set before anything else happens, because on guide10 the page stays on screen until its
  // animation ends and could be tapped meanwhile.
  leaving_ = true;
  auto page = nextViewController(*next);
  sys::SystemSound::play(guide_style::kTapSound);
  if (!isQuestionPage(*next) && qxs_type == Type::guide10) {
    std::weak_ptr<Tavrillon_QuestionViewController_A_2> weak = self();
    // Plays on to the end (progress 1) and pushes from the callback. The callback owns the next
    // page, which nothing else holds yet, but only watches this one: if this page is gone by then,
    // nothing is pushed. The navigation controller is looked up at that moment, not at the tap.
    qxs_app_myLogoAnimationView->play(1, [weak, page, type = *next](bool) {
      if (auto self = weak.lock()) pushNextPage(page, type, self->navigationController());
    });
    return;
  }
  pushNextPage(page, *next, navigationController());
}

void Tavrillon_QuestionViewController_A_2::finishPlanAnimation() {
  std::weak_ptr<Tavrillon_QuestionViewController_A_2> weak = self();
  // If the page has been released before this turn comes, the lock fails and goToFirstHeartTest is
  // not called.
  core::DispatchQueue::main()->async([weak] {
    // The hand-over replaces window 0's root, which releases this page: hold it till the end.
    if (auto page = weak.lock()) goToFirstHeartTest();
  });
}
