/*
 * Asks for sex and age on one page and then opens the analysing page, whether the questions were
 * answered or skipped. viewDidLoad reads earlier answers from the stored keys, builds the views
 * and then puts those answers back on screen; the views must exist first, because restoring
 * touches the buttons, the label and the ruler. selectSex and ageChanged take the answers, store
 * each at once and enable the continue button as soon as the other answer is there too. The heart
 * record is only handed on to the next page.
 */
#include "measure/add_heart_set_age_view_controller.h"

#include <climits>

#include "basics/design_style.h"
#include "basics/key.h"
#include "basics/localization.h"
#include "basics/screen_metrics.h"
#include "measure/add_heart_analy_ani_view_controller.h"
#include "onboarding/guide_style.h"
#include "platform/system/system_sound.h"
#include "platform/views/animation.h"
#include "platform/views/layout_constraint.h"
#include "platform/views/navigation_controller.h"
#include "services/upload_point.h"

namespace {

using design_style::accent;
using design_style::ink;
using design_style::scaled;

// These texts are also what localized() is given, so rewording one changes the lookup as well as
// the English.
constexpr const char* kTitle = "Personalize your health report";
constexpr const char* kSubtitle = "Your gender and age help to provide more accurate insights.";
constexpr const char* kGender = "Gender";
constexpr const char* kAge = "Age";
constexpr const char* kMale = "Male";
constexpr const char* kFemale = "Female";
constexpr const char* kSkip = "Skip";
constexpr const char* kContinue = "Continue";

// Stored under setGenderKey and compared again on the next visit, so renumbering them would
// misread answers already saved. 0 is kept free for "not answered".
constexpr int kMaleSex = 1;
constexpr int kFemaleSex = 2;
// The space under the card that closes the scrolling content.
constexpr double kContentBottom = 150;

gfx::Color unansweredGrey() {
  return gfx::Color::rgb255(196, 200, 209);
}
gfx::Color headingInk() {
  return gfx::Color::rgb255(53, 53, 53);
}

std::shared_ptr<views::Label> heading(const char* text) {
  auto label = views::Label::make();
  label->setText(localized(text));
  label->setTextColor(headingInk());
  label->setFont(gfx::Font::system(scaled(20), gfx::FontWeight::semibold));
  return label;
}

}  // namespace

// Covers 0 to 150 in steps of 1. Sizes and spacing go through scaled() except where noted, so the
// ruler grows with the rest of the card.
Tavrillon_RulesDialstrip::Configuration
Tavrillon_AddHeartSetAgeViewController::rulerConfiguration() {
  Tavrillon_RulesDialstrip::Configuration c;
  c.minimumValue = 0;
  c.maximumValue = 150;
  c.step = 1;
  c.tickSpacing = scaled(22);
  c.minorTickSize = {scaled(3), scaled(39)};
  c.majorTickSize = {scaled(5), scaled(53)};
  c.minorTickColor = gfx::Color::white(0.78);
  c.majorTickColor = gfx::Color::white(0.55);
  c.majorMultiple = 5;
  c.valueFont = gfx::Font::system(scaled(12), gfx::FontWeight::medium);
  // The same grey as the large number before an answer. ageChanged recolours that number and the
  // marker, not these labels.
  c.valueTextColor = unansweredGrey();
  // Points, not scaled.
  c.valueLabelTopSpacing = 6;
  c.showValueLabels = true;
  // Replaced as soon as the ruler is made: buildViews sets the marker to clear and ageChanged to
  // the accent colour. A new marker colour has to be set there, not here.
  c.indicatorColor = gfx::Color::systemRed();
  c.indicatorWidth = scaled(5);
  c.indicatorHeight = scaled(55);
  return c;
}

void Tavrillon_AddHeartSetAgeViewController::viewDidLoad() {
  views::ViewController::viewDidLoad();
  view()->setBackgroundColor(gfx::Color::rgb255(246, 246, 246));

  // A stored 0 is no answer either.
  if (const std::int64_t age = Tavrillon_Key_QX::setAge(); age > 0) qxs_age = age;
  // The range is checked before the value is narrowed to int; a stored number outside it leaves
  // the field at its initial value.
  if (const std::int64_t sex = Tavrillon_Key_QX::setGender(); sex > 0 && sex <= INT_MAX)
    qxs_sex = static_cast<int>(sex);

  std::weak_ptr<Tavrillon_AddHeartSetAgeViewController> weak =
      std::static_pointer_cast<Tavrillon_AddHeartSetAgeViewController>(shared_from_this());
  // Holds the page weakly, so a page closed within the delay is not kept alive and sends no event.
  views::deferCall(kEventDelay, [weak] {
    if (auto page = weak.lock()) {
      Tavrillon_UploadPoint_QX::track(Tavrillon_UploadPointType_QX::age_sex_select,
                                      core::Value{{"position", page->qxs_source}});
    }
  });

  buildViews();

  // The preset scroll below is reported like any change; it is no answer.
  auto firstReport = std::make_shared<bool>(true);
  // The flag lives on the heap so that every copy of this callback shares it. It swallows exactly
  // one report, which has to be that of the opening scroll to kPresetAge; anything that makes the
  // ruler report earlier would use it up, and the preset would then be stored as an answer. The
  // page is held weakly because it owns the ruler that owns this callback.
  agePickerView->onValueChanged = [weak, firstReport](std::int64_t value) {
    if (*firstReport) {
      *firstReport = false;
      return;
    }
    if (auto page = weak.lock()) page->ageChanged(value);
  };
  presetRuler(kPresetAge);
  // Has to come before the stored answers are restored: selectSex may enable the button again, and
  // disabling it afterwards would lock a user whose two answers are already known.
  qxs_mainBtn->setEnabled(false);

  // Goes through selectSex rather than only checking a button, so the continue button is enabled
  // too when an age was loaded above. The key is simply written again with the same value.
  if (qxs_sex == kFemaleSex) {
    selectSex(kFemaleSex);
  } else if (qxs_sex == kMaleSex) {
    selectSex(kMaleSex);
  }
  // A negative age means no answer. The label is set at once because the ruler follows only after
  // kPresetDelay; until then it would show kPresetAge instead of, say, a stored 42.
  if (qxs_age >= 0) {
    qxs_valuelabel->setText(std::to_string(qxs_age));
    presetRuler(qxs_age);
  }
}

// Scrolls the ruler to a value once the preset delay has passed. viewDidLoad calls it once for
// kPresetAge and, with a stored age, a second time for that age.
void Tavrillon_AddHeartSetAgeViewController::presetRuler(std::int64_t value) {
  std::weak_ptr<Tavrillon_AddHeartSetAgeViewController> weak =
      std::static_pointer_cast<Tavrillon_AddHeartSetAgeViewController>(shared_from_this());
  // The first call takes slot 0 and the second slot 1, so the stored age does not replace the
  // timer of the opening scroll, whose report the callback is waiting to swallow. A third call
  // would overwrite slot 1.
  auto& slot = presetTimers_[presetTimers_[0] ? 1 : 0];
  slot = core::Timer::scheduled(kPresetDelay, false, [weak, value](core::Timer&) {
    auto page = weak.lock();
    if (!page) return;
    // A ruler not laid out yet has no place for the value and would keep its minimum.
    page->view()->layoutIfNeeded();
    page->agePickerView->setValue(value, false);
  });
}

// Builds from top to bottom, each view being constrained to the one above it. A view is added to
// its parent before its constraints are made, and the views used as anchors must already exist.
void Tavrillon_AddHeartSetAgeViewController::buildViews() {
  auto root = view();
  std::weak_ptr<Tavrillon_AddHeartSetAgeViewController> weak =
      std::static_pointer_cast<Tavrillon_AddHeartSetAgeViewController>(shared_from_this());
  // The bar heights are points: the top items keep their place under the status bar.
  const double barHeight = navigationBarHeight();

  skipButton = views::Button::make(views::ButtonType::custom);
  skipButton->setTitle(localized(kSkip));
  skipButton->setTitleColor(gfx::Color::rgb255(169, 150, 157));
  skipButton->addAction(views::control_event::touchUpInside, [weak](views::Control&) {
    if (auto page = weak.lock()) page->qxs_skipBtnClick();
  });
  root->addSubview(skipButton);
  skipButton->makeConstraints([barHeight](views::ConstraintMaker& make) {
    make.trailing.equalToSuperview().offset(-scaled(20));
    // Ends the button exactly where the scroll view begins: with a bar height of 88 it runs from
    // 44 to 88.
    make.top.equalToSuperview().offset(barHeight - 44);
    make.height.equalTo(44);
  });

  scrollView = views::ScrollView::make(root->bounds());
  scrollView->setBounces(false);
  root->addSubview(scrollView);
  scrollView->makeConstraints([barHeight](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(barHeight);
    make.leading.equalToSuperview();
    make.trailing.equalToSuperview();
    make.bottom.equalToSuperview();
  });

  auto title = views::Label::make();
  title->setText(localized(kTitle));
  title->setTextColor(ink());
  title->setFont(gfx::Font::system(scaled(25), gfx::FontWeight::bold));
  title->setTextAlignment(gfx::TextAlignment::center);
  title->setNumberOfLines(0);
  scrollView->addSubview(title);
  title->makeConstraints([](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(scaled(40));
    // Together with the centring this fixes the width, leaving the same inset on both sides, and
    // so gives the unlimited line count a width to wrap at.
    make.leading.equalToSuperview().offset(scaled(16));
    make.centerX.equalToSuperview();
  });

  auto subtitle = views::Label::make();
  subtitle->setText(localized(kSubtitle));
  subtitle->setTextColor(gfx::Color::rgb255(89, 89, 89));
  subtitle->setFont(gfx::Font::system(scaled(15)));
  subtitle->setTextAlignment(gfx::TextAlignment::center);
  subtitle->setNumberOfLines(0);
  scrollView->addSubview(subtitle);
  subtitle->makeConstraints([&title](views::ConstraintMaker& make) {
    make.top.equalTo(title->bottomAnchor()).offset(scaled(30));
    make.leading.equalToSuperview().offset(scaled(16));
    make.centerX.equalToSuperview();
  });

  card_ = views::View::make();
  card_->setBackgroundColor(gfx::Color::white());
  card_->layer().setCornerRadius(scaled(24));
  scrollView->addSubview(card_);
  card_->makeConstraints([&subtitle](views::ConstraintMaker& make) {
    make.top.equalTo(subtitle->bottomAnchor()).offset(scaled(40));
    make.leading.equalToSuperview().offset(scaled(16));
    make.centerX.equalToSuperview();
  });

  auto gender = heading(kGender);
  card_->addSubview(gender);
  gender->makeConstraints([](views::ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(19));
    make.top.equalToSuperview().offset(scaled(20));
  });

  // Pairs each member with its code by pointer, so the loop can fill qxs_manBtn and qxs_womanBtn
  // themselves. The age heading below hangs from qxs_manBtn and therefore has to come after the
  // loop.
  const std::pair<std::shared_ptr<Tavrillon_QuestionBGenderView>*, int> choices[] = {
      {&qxs_manBtn, kMaleSex}, {&qxs_womanBtn, kFemaleSex}};
  for (const auto& [slot, sex] : choices) {
    auto button = Tavrillon_QuestionBGenderView::make();
    button->qxs_titleLabel->setText(localized(sex == kMaleSex ? kMale : kFemale));
    // The code is copied by an init-capture, since a structured binding cannot be captured by name
    // before C++20.
    button->addAction(views::control_event::touchUpInside, [weak, sex = sex](views::Control&) {
      auto page = weak.lock();
      if (!page) return;
      if (sex == kMaleSex) {
        page->qxs_manBtnClick();
      } else {
        page->qxs_womanBtnClick();
      }
    });
    card_->addSubview(button);
    const bool leading = sex == kMaleSex;
    button->makeConstraints([&gender, leading](views::ConstraintMaker& make) {
      if (leading) {
        make.leading.equalToSuperview().offset(scaled(14));
      } else {
        make.trailing.equalToSuperview().offset(-scaled(14));
      }
      make.top.equalTo(gender->bottomAnchor()).offset(scaled(30));
      make.width.equalTo(scaled(165));
      make.height.equalTo(scaled(66));
    });
    *slot = button;
  }

  auto age = heading(kAge);
  card_->addSubview(age);
  age->makeConstraints([this](views::ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(19));
    make.top.equalTo(qxs_manBtn->bottomAnchor()).offset(scaled(60));
  });

  agePickerView = Tavrillon_RulesDialstrip::make(rulerConfiguration());
  // The marker shows only once the user has answered.
  agePickerView->indicatorView->setBackgroundColor(gfx::Color::clear());
  qxs_valuelabel = views::Label::make();
  // A number, not a text to translate.
  qxs_valuelabel->setText(std::to_string(kPresetAge));
  qxs_valuelabel->setTextColor(unansweredGrey());
  qxs_valuelabel->setFont(gfx::Font::system(scaled(24), gfx::FontWeight::bold));
  card_->addSubview(qxs_valuelabel);
  card_->addSubview(agePickerView);
  agePickerView->makeConstraints([&age](views::ConstraintMaker& make) {
    make.top.equalTo(age->bottomAnchor()).offset(scaled(49));
    make.leading.equalToSuperview().offset(scaled(14));
    make.trailing.equalToSuperview().offset(-scaled(14));
    make.height.equalTo(scaled(80));
    // Closes the chain of constraints from the card's top to its bottom, which gives the card its
    // height; viewDidLayoutSubviews relies on that to size the scrolling content.
    make.bottom.equalToSuperview().offset(-scaled(60));
  });
  // The number stands directly on the ruler, inside the gap of 49 left under the age heading. A
  // larger font needs a larger gap there.
  qxs_valuelabel->makeConstraints([this](views::ConstraintMaker& make) {
    make.bottom.equalTo(agePickerView->topAnchor());
    make.centerX.equalTo(agePickerView->centerXAnchor());
  });

  qxs_mainBtn = guide_style::mainButton(kContinue, gfx::FontWeight::bold, [weak] {
    if (auto page = weak.lock()) page->qxs_toNextStepClick();
  });
  // Added to the root after the scroll view, so it stays in place above the scrolling content. It
  // takes up 70 + 54 = 124 scaled points from the bottom, and the 150 of kContentBottom lets the
  // card scroll clear of it.
  root->addSubview(qxs_mainBtn);
  qxs_mainBtn->makeConstraints([](views::ConstraintMaker& make) {
    make.bottom.equalToSuperview().offset(-scaled(70));
    make.leading.equalToSuperview().offset(scaled(24));
    make.trailing.equalToSuperview().offset(-scaled(24));
    make.centerX.equalToSuperview();
    make.height.equalTo(scaled(54));
  });
}

void Tavrillon_AddHeartSetAgeViewController::viewWillAppear(bool animated) {
  views::ViewController::viewWillAppear(animated);
  // Repeated at each appearance, so the bar is hidden again on coming back from a page that showed
  // it. The skip button occupies its place.
  if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true, false);
}

void Tavrillon_AddHeartSetAgeViewController::viewDidLayoutSubviews() {
  views::ViewController::viewDidLayoutSubviews();
  // The content ends a fixed space under the card; the scroll view has no other measure of it.
  if (!scrollView || !card_) return;
  // The card is a direct child of the scroll view, so its frame is already in content coordinates:
  // a card ending at 700 with a scaled space of 150 gives a content height of 850.
  const double bottom = card_->frame().maxY() + scaled(kContentBottom);
  const views::Size size{scrollView->bounds().width(), bottom};
  // Set only on a change, so layout passes with the same geometry leave the scroll view alone.
  if (scrollView->contentSize() != size) scrollView->setContentSize(size);
}

// Shared by the taps and by the restoring in viewDidLoad. It checks one button and unchecks the
// other, and it needs qxs_age loaded beforehand to decide about the continue button.
void Tavrillon_AddHeartSetAgeViewController::selectSex(int sex) {
  qxs_manBtn->setChecked(sex == kMaleSex);
  qxs_womanBtn->setChecked(sex == kFemaleSex);
  qxs_sex = sex;
  if (qxs_age >= 0) qxs_mainBtn->setEnabled(true);
  Tavrillon_Key_QX::setGenderKey.set(qxs_sex);
}

void Tavrillon_AddHeartSetAgeViewController::qxs_manBtnClick() {
  selectSex(kMaleSex);
}

void Tavrillon_AddHeartSetAgeViewController::qxs_womanBtnClick() {
  selectSex(kFemaleSex);
}

// Runs for each ruler report after the swallowed one and turns the grey preset into an answer:
// number and marker take the accent colour and the age is stored.
void Tavrillon_AddHeartSetAgeViewController::ageChanged(std::int64_t value) {
  sys::SystemSound::play(kTapSound);
  qxs_valuelabel->setText(std::to_string(value));
  qxs_valuelabel->setTextColor(accent());
  agePickerView->indicatorView->setBackgroundColor(accent());
  qxs_age = value;
  // The counterpart of the test in selectSex: whichever answer comes second enables the button.
  // Nothing disables it again after viewDidLoad.
  if (value >= 0 && qxs_sex != 0) qxs_mainBtn->setEnabled(true);
  Tavrillon_Key_QX::setAgeKey.set(qxs_age);
}

void Tavrillon_AddHeartSetAgeViewController::qxs_toNextStepClick() {
  sys::SystemSound::play(kTapSound);
  openAnalysingPage();
}

// Skipping discards nothing: an answer given before the tap has already been stored.
void Tavrillon_AddHeartSetAgeViewController::qxs_skipBtnClick() {
  openAnalysingPage();
}

// Passes on the inputs this page was given, with the same record object rather than a copy.
// Without a navigation stack the new page is simply dropped.
void Tavrillon_AddHeartSetAgeViewController::openAnalysingPage() {
  auto next = std::make_shared<Tavrillon_AddHeartAnalyAniViewController>();
  next->qxs_type = qxs_type;
  next->qxs_source = qxs_source;
  next->qxs_myHeartModel = qxs_myHeartModel;
  if (auto navigation = navigationController()) navigation->pushViewController(next, true);
}
