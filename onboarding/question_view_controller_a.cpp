/*
 * Shows one question page of arm b, lets the user answer and moves on to the next page. The type
 * has to be set before the view loads, since setupUI builds everything from it. On guide2 taps
 * toggle several goals and Continue submits them; on the other question pages one tap answers and
 * leaves at once. Both ways, and Skip, end in leave, which slides the options out and pushes the
 * next page from a timer. From then on leaving_ makes further taps do nothing.
 */
#include "onboarding/question_view_controller_a.h"

#include <iostream>
#include <string>

#include "basics/localization.h"
#include "onboarding/guide_style.h"
#include "platform/system/system_sound.h"
#include "platform/views/image_view.h"
#include "platform/views/layout_constraint.h"
#include "platform/views/navigation_controller.h"
#include "services/upload_point.h"

using guide_style::scaled;
using Type = Tavrillon_Question_A_Type;

namespace {

constexpr double kOptionWidth = 362;
// Below the last option, within the list; the list ends this far above Continue.
constexpr double kListBottomRoom = 20;
constexpr double kListGapAboveButton = 12;
constexpr double kSlide = 0.5;
constexpr double kStagger = 0.05;

struct OptionLayout {
  double height;
  double gap;
};
// At scale 1 the six goals end 20 + 6 * 66 + 5 * 16 = 496 below the list's top, and four choices
// end at 20 + 4 * 60 + 3 * 14 = 302.
constexpr OptionLayout kGoalLayout{66, 16};
constexpr OptionLayout kChoiceLayout{60, 14};

views::AnimationOptions easeOut() {
  views::AnimationOptions options;
  options.curve = views::AnimationCurve::easeOut;
  return options;
}

}  // namespace

// shared_from_this needs a shared owner, so this works only on a page held by a shared_ptr, never
// from its constructor.
std::shared_ptr<Tavrillon_QuestionViewController_A> Tavrillon_QuestionViewController_A::self() {
  return std::static_pointer_cast<Tavrillon_QuestionViewController_A>(shared_from_this());
}

void Tavrillon_QuestionViewController_A::viewDidLoad() {
  views::ViewController::viewDidLoad();
  setupUI();
}

// Repeated at each appearance rather than once at load, so the bar is hidden again if another page
// has shown it meanwhile. Skip sits in the band that the bar would cover.
void Tavrillon_QuestionViewController_A::viewWillAppear(bool animated) {
  views::ViewController::viewWillAppear(animated);
  if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true, false);
}

// The order matters twice. The background goes in first so that it lies behind the rest, and each
// view is added before another is constrained to it: title, subtitle, list, options, Continue. The
// options slide in only once they are all in the list.
void Tavrillon_QuestionViewController_A::setupUI() {
  trackShow(qxs_type);
  auto root = view();
  const bool goals = qxs_type == Type::guide2;
  root->setBackgroundColor(gfx::Color::white());
  guide_style::addBackground(*root, backgroundImageName(qxs_type));

  // The button actions below are kept by views that the page owns. Capturing the page strongly
  // would form a cycle and keep it alive for good, so each action locks this weak pointer and does
  // nothing once the page is gone.
  std::weak_ptr<Tavrillon_QuestionViewController_A> weak = self();
  qxs_progress = Tavrillon_QuestionAProgress::add(*root, qxs_type, [weak](views::Button& sender) {
    if (auto page = weak.lock()) page->qxs_skipBtnClickWithBtn(sender);
  });

  qxs_titleLabel = guide_style::titleLabel(attributedTitle(qxs_type), 28);
  root->addSubview(qxs_titleLabel);
  qxs_titleLabel->makeConstraints([](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(navigationBarHeight() + scaled(24));
    make.leading.equalToSuperview().offset(scaled(30));
    make.trailing.equalToSuperview().offset(-scaled(30));
  });

  qxs_subtitleLabel = views::Label::make();
  qxs_subtitleLabel->setTextColor(gfx::Color::rgb255(74, 66, 66, 0.6));
  qxs_subtitleLabel->setFont(gfx::Font::system(scaled(18), gfx::FontWeight::medium));
  qxs_subtitleLabel->setTextAlignment(views::TextAlignment::center);
  qxs_subtitleLabel->setNumberOfLines(0);
  qxs_subtitleLabel->setText(subtitle(qxs_type));
  // Hidden but still laid out: the list's top is tied to this label on every question page, so
  // removing it elsewhere would leave the list without a top.
  qxs_subtitleLabel->setHidden(!goals);
  root->addSubview(qxs_subtitleLabel);
  qxs_subtitleLabel->makeConstraints([this](views::ConstraintMaker& make) {
    make.top.equalTo(qxs_titleLabel->bottomAnchor()).offset(scaled(10));
    make.leading.equalToSuperview().offset(scaled(30));
    make.trailing.equalToSuperview().offset(-scaled(30));
  });

  // Starts with the page's bounds because animateOptionsIn reads the list's width during setup,
  // without waiting for a layout pass.
  qxs_scrollView = views::ScrollView::make(root->bounds());
  qxs_scrollView->setBackgroundColor(gfx::Color::clear());
  qxs_scrollView->layer().setCornerRadius(scaled(20));
  qxs_scrollView->setClipsToBounds(true);
  root->addSubview(qxs_scrollView);
  qxs_scrollView->makeConstraints([this, goals](views::ConstraintMaker& make) {
    make.top.equalTo(qxs_subtitleLabel->bottomAnchor()).offset(scaled(11));
    make.leading.equalToSuperview();
    make.trailing.equalToSuperview();
    // The list runs 20 past the page's bottom, as much as its corner radius, so the lower rounded
    // corners stay out of sight. The goals list gets its bottom further down, once Continue exists
    // to tie it to.
    if (!goals) make.bottom.equalToSuperview().offset(scaled(20));
  });

  const OptionLayout layout = goals ? kGoalLayout : kChoiceLayout;
  const auto texts = options(qxs_type);
  for (std::size_t k = 0; k < texts.size(); ++k) {
    auto button = views::Button::make(views::ButtonType::custom);
    button->setTitle(localized(texts[k]));
    button->titleLabel()->setFont(gfx::Font::system(scaled(18), gfx::FontWeight::bold));
    button->setTitleColor(guide_style::ink());
    const auto grey = guide_style::pixel(gfx::Color::rgb255(246, 246, 246));
    button->setBackgroundImage(grey, views::control_state::normal);
    // The same grey for both states keeps an option from changing its look while a finger is on
    // it; the border shows the choice instead.
    button->setBackgroundImage(grey, views::control_state::highlighted);
    button->addAction(views::control_event::touchUpInside, [weak](views::Control& sender) {
      if (auto page = weak.lock()) page->yk_centerBtnClick(static_cast<views::Button&>(sender));
    });
    // The tag carries the option's position: yk_centerBtnClick subtracts kFirstOptionTag to get k
    // back.
    button->setTag(kFirstOptionTag + static_cast<int>(k));
    button->layer().setCornerRadius(scaled(12));
    button->setClipsToBounds(true);
    if (goals) {
      button->setContentHorizontalAlignment(views::ContentHorizontalAlignment::leading);
      button->setContentEdgeInsets({0, scaled(16), 0, 0});
      button->setTitleEdgeInsets({0, scaled(12), 0, 0});
      const auto icon = gfx::Image::named("guide_mul_icon_" + std::to_string(k));
      button->setImage(icon, views::control_state::normal);
      button->setImage(icon, views::control_state::highlighted);
      auto check = views::ImageView::make(gfx::Image::named("guide_mul_select_0"));
      // yk_centerBtnClick finds the mark by this tag to swap its picture; options of the other
      // pages have no such view.
      check->setTag(kCheckMarkTag);
      button->addSubview(check);
      check->makeConstraints([](views::ConstraintMaker& make) {
        make.size.equalTo(views::Size{scaled(20), scaled(20)});
        make.centerY.equalToSuperview();
        make.trailing.equalToSuperview().offset(-scaled(16));
      });
    }
    qxs_scrollView->addSubview(button);
    const std::shared_ptr<views::Button> above =
        qxs_optionViews.empty() ? nullptr : qxs_optionViews.back();
    button->makeConstraints([&](views::ConstraintMaker& make) {
      if (above) {
        make.top.equalTo(above->bottomAnchor()).offset(scaled(layout.gap));
      } else {
        make.top.equalToSuperview().offset(scaled(20));
      }
      make.centerX.equalToSuperview();
      make.width.equalTo(scaled(kOptionWidth));
      make.height.equalTo(scaled(layout.height));
    });
    // Moved only now, after the constraints have used the button; the pointer is empty afterwards.
    // The stored button is the next one's anchor.
    qxs_optionViews.push_back(std::move(button));
  }

  qxs_mainBtn = guide_style::mainButton("Continue", gfx::FontWeight::bold, [weak] {
    if (auto page = weak.lock()) page->qxs_toNextStepClick();
  });
  // Nothing is chosen yet. Single-choice pages create the button too but keep it hidden, and
  // yk_centerBtnClick still enables it there.
  qxs_mainBtn->setEnabled(false);
  qxs_mainBtn->setHidden(!goals);
  root->addSubview(qxs_mainBtn);
  guide_style::pinAcrossBottom(*qxs_mainBtn, 38);
  // The goals list ends above Continue and scrolls there: no option lies under the button.
  if (goals) {
    qxs_scrollView->makeConstraints([this](views::ConstraintMaker& make) {
      make.bottom.equalTo(qxs_mainBtn->topAnchor()).offset(-scaled(kListGapAboveButton));
    });
  }

  animateOptionsIn();
}

// The options' frames are known only after layout, so the content height is set here and again
// after each new layout. At scale 1 the goals end at 496 and the content is 516 high. The slide
// moves options only sideways, so it does not disturb their lower edges.
void Tavrillon_QuestionViewController_A::viewDidLayoutSubviews() {
  views::ViewController::viewDidLayoutSubviews();
  if (!qxs_scrollView || qxs_optionViews.empty()) return;
  // The list scrolls far enough to show its last option whole.
  const double bottom = qxs_optionViews.back()->frame().maxY() + scaled(kListBottomRoom);
  qxs_scrollView->setContentSize({qxs_scrollView->bounds().width(), bottom});
}

// Puts the options one width to the right and lets each glide back to its place, top to bottom.
// With no options it stops before starting an animation.
void Tavrillon_QuestionViewController_A::animateOptionsIn() {
  const double pageWidth = view()->bounds().width();
  for (const auto& button : qxs_optionViews)
    button->setTransform(gfx::AffineTransform::translation(pageWidth, 0));
  if (qxs_optionViews.empty() || qxs_optionViews.front()->superview() != qxs_scrollView) return;
  const double width = qxs_scrollView->bounds().width();
  for (std::size_t k = 0; k < qxs_optionViews.size(); ++k) {
    std::shared_ptr<views::Button> button = qxs_optionViews[k];
    button->setTransform(gfx::AffineTransform::translation(width, 0));
    views::View::animate(kSlide, kStagger * static_cast<double>(k), easeOut(),
                         [button] { button->setTransform(gfx::AffineTransform::identity()); });
  }
}

// On guide2 a tap toggles its option; on the other pages it marks the option and moves on without
// Continue.
void Tavrillon_QuestionViewController_A::yk_centerBtnClick(views::Button& sender) {
  if (leaving_) return;
  const int k = sender.tag() - kFirstOptionTag;
  qxs_isIndex = k;
  if (qxs_type != Type::guide2) {
    // Clears the border of each option before marking the tapped one, so that only one is
    // outlined.
    for (const auto& button : qxs_optionViews) {
      button->layer().setBorderWidth(0);
      button->layer().setBorderColor(guide_style::accent());
    }
    sender.layer().setBorderWidth(3);
    sender.layer().setBorderColor(guide_style::accent());
    qxs_mainBtn->setEnabled(true);
    qxs_toNextStepClick();
    return;
  }
  auto check = std::dynamic_pointer_cast<views::ImageView>(sender.viewWithTag(kCheckMarkTag));
  // The list keeps the order of the taps: choosing 0, 3 and 1 gives 0, 3, 1, and tapping 0 twice
  // more removes it and puts it back at the end.
  const auto chosen = std::find(qxs_isIndexs.begin(), qxs_isIndexs.end(), k);
  const bool choose = chosen == qxs_isIndexs.end();
  if (choose) {
    qxs_isIndexs.push_back(k);
  } else {
    qxs_isIndexs.erase(chosen);
  }
  sender.layer().setBorderWidth(choose ? 3 : 0);
  sender.layer().setBorderColor(guide_style::accent());
  if (check)
    check->setImage(gfx::Image::named(choose ? "guide_mul_select_1" : "guide_mul_select_0"));
  // Taking back the last goal disables Continue again, so it cannot submit an empty list.
  qxs_mainBtn->setEnabled(!qxs_isIndexs.empty());
}

void Tavrillon_QuestionViewController_A::qxs_toNextStepClick() {
  if (leaving_) return;
  const auto texts = options(qxs_type);
  // An index outside the options, such as one from before any choice, gives an empty text instead
  // of reading past the end.
  auto text = [&](int k) -> std::string {
    return k >= 0 && static_cast<std::size_t>(k) < texts.size() ? texts[k] : "";
  };
  if (qxs_type == Type::guide2) {
    std::string goals;
    // Walks the choices backwards, so the latest comes first. Taps on 0, 3 and 1 report "Blood
    // pressure", "Stress & Sleep" and "Heart health", in the untranslated wording, with a line
    // break between them and none at the ends.
    for (auto it = qxs_isIndexs.rbegin(); it != qxs_isIndexs.rend(); ++it) {
      if (!goals.empty()) goals += "\n";
      goals += text(*it);
    }
    trackContinue(qxs_type, std::map<std::string, std::string>{{"goals", goals}});
  } else if (isQuestionPage(qxs_type)) {
    trackContinue(qxs_type, std::map<std::string, std::string>{{"option", text(qxs_isIndex)}});
  } else {
    trackContinue(qxs_type, std::nullopt);
  }
  // Comes after the event, because leave sets leaving_ and this method then returns at its first
  // line.
  leave();
}

// Reports which page was skipped, not what was chosen on it, and leaves the same way an answer
// does.
void Tavrillon_QuestionViewController_A::qxs_skipBtnClickWithBtn(views::Button& sender) {
  if (leaving_) return;
  std::cout << "qxs_skipBtnClick" << std::endl;
  Tavrillon_UploadPoint_QX::track(Tavrillon_UploadPointType_QX::B_guide_skip_click,
                                  core::Value{{"B_guide_page", pageName(qxs_type)}});
  leave();
  sender.setUserInteractionEnabled(false);
}

// The flag goes up before anything else, so a second tap during the slide can neither report again
// nor schedule a second push. Without a next type it stops there, with no sound, slide or push.
void Tavrillon_QuestionViewController_A::leave() {
  leaving_ = true;
  const std::optional<Type> next = nextType(qxs_type);
  if (!next) return;
  auto page = nextViewController(*next);
  sys::SystemSound::play(guide_style::kTapSound);

  if (!qxs_optionViews.empty() && qxs_optionViews.front()->superview() == qxs_scrollView) {
    const double width = qxs_scrollView->bounds().width();
    const std::size_t count = qxs_optionViews.size();
    for (std::size_t k = 0; k < count; ++k) {
      // Counts from the end, so the bottom option goes first: of four, option 3 starts at once and
      // option 0 after 0.15 seconds. They leave to the left, opposite the side they came from.
      std::shared_ptr<views::Button> button = qxs_optionViews[count - 1 - k];
      views::View::animate(kSlide, kStagger * static_cast<double>(k), easeOut(), [button, width] {
        button->setTransform(gfx::AffineTransform::translation(-width, 0));
      });
    }
  }

  std::weak_ptr<Tavrillon_QuestionViewController_A> weak = self();
  // The timer holds the next page strongly and this one weakly: if this page is gone when it
  // fires, nothing is pushed. The navigation controller is asked for only then, and if there is
  // none pushWithFade does nothing.
  pushTimer_ = views::scheduleOnce(kPushDelay, [weak, page, type = *next] {
    if (auto self = weak.lock()) pushNextPage(page, type, self->navigationController());
  });
}
