/*
 * Asks for gender and age on one scrolling form and stores each answer as soon as it is given. Two
 * choice buttons feed selectGender and a ruler feeds ageChanged; each checks the other's answer
 * before enabling Continue, so they may come in either order. The ruler is moved to a preset age
 * shortly after loading, and a shared flag keeps that move from counting as an answer. Continue
 * reports the answers, Skip reports only itself, and both go on through leave().
 */
#include "onboarding/question_view_controller_b_2.h"

#include <string>

#include "basics/key.h"
#include "basics/localization.h"
#include "onboarding/guide_profile_form.h"
#include "onboarding/guide_style.h"
#include "onboarding/question_view_controller_b_3.h"
#include "platform/system/system_sound.h"
#include "platform/views/layout_constraint.h"
#include "platform/views/navigation_controller.h"
#include "services/shushu.h"
#include "services/upload_point.h"

using guide_style::scaled;

namespace {

constexpr double kChoiceWidth = 172;
constexpr double kChoiceHeight = 66;

// The button passes its control to the handler; the wrapper drops it, so callers can give an
// action without parameters.
std::shared_ptr<Tavrillon_QuestionBGenderView> genderChoice(const char* title,
                                                            std::function<void()> action) {
  auto choice = Tavrillon_QuestionBGenderView::make();
  choice->qxs_titleLabel->setText(localized(title));
  choice->addAction(views::control_event::touchUpInside,
                    [action = std::move(action)](views::Control&) { action(); });
  return choice;
}

}  // namespace

// Needs a shared_ptr to own the page already, so it is not for use in a constructor.
std::shared_ptr<Tavrillon_QuestionViewController_B_2> Tavrillon_QuestionViewController_B_2::self() {
  return std::static_pointer_cast<Tavrillon_QuestionViewController_B_2>(shared_from_this());
}

void Tavrillon_QuestionViewController_B_2::viewDidLoad() {
  views::ViewController::viewDidLoad();
  Tavrillon_UploadPoint_QX::track(Tavrillon_UploadPointType_QX::C_guide5_show);
  auto root = view();
  root->setBackgroundColor(gfx::Color::white());
  guide_style::addBackground(*root, "qxs_before_guide_bg");

  // Every callback below captures this weak pointer. The page owns the views that keep them, and a
  // strong one would stop it from being released.
  std::weak_ptr<Tavrillon_QuestionViewController_B_2> weak = self();
  guide_style::addSkipButton(*root, [weak](views::Button& sender) {
    if (auto page = weak.lock()) page->qxs_skipBtnClickWithBtn(sender);
  });
  // The form is built from the top down: the header takes the title, the card the header, and the
  // choices hang from the card, so each part must exist before the next.
  scrollView_ = guide_form::addScrollView(*root);
  auto& form = *scrollView_;
  auto title = guide_form::addTitle(form);
  auto header = guide_form::addHeader(form, *title, "qxs_gudieB_5_top", root->bounds().width());
  auto card =
      guide_form::addInfoCard(form, *header, "Why do we ask for this?",
                              "Your age and gender help us provide more accurate insights.");

  qxs_manBtn = genderChoice("Male", [weak] {
    if (auto page = weak.lock()) page->qxs_manBtnClick();
  });
  qxs_womanBtn = genderChoice("Female", [weak] {
    if (auto page = weak.lock()) page->qxs_womanBtnClick();
  });
  form.addSubview(qxs_manBtn);
  form.addSubview(qxs_womanBtn);
  qxs_manBtn->makeConstraints([&](views::ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(22));
    make.top.equalTo(card->bottomAnchor()).offset(scaled(74));
    make.size.equalTo(views::Size{scaled(kChoiceWidth), scaled(kChoiceHeight)});
  });
  // Same top and size as the male choice, from the opposite edge, so the two stay level.
  qxs_womanBtn->makeConstraints([&](views::ConstraintMaker& make) {
    make.trailing.equalToSuperview().offset(-scaled(22));
    make.top.equalTo(card->bottomAnchor()).offset(scaled(74));
    make.size.equalTo(views::Size{scaled(kChoiceWidth), scaled(kChoiceHeight)});
  });
  // Placed upwards from the choices, not down from the card. Of the 74 points between card and
  // choices 15 lie under this label, which leaves 59 for its text and the space above; a smaller
  // 74 would push it towards the card.
  auto gender = guide_form::addSectionLabel(form, "Gender");
  gender->makeConstraints([this](views::ConstraintMaker& make) {
    make.bottom.equalTo(qxs_manBtn->topAnchor()).offset(-scaled(15));
  });
  auto age = guide_form::addSectionLabel(form, "Age");
  age->makeConstraints([this](views::ConstraintMaker& make) {
    make.top.equalTo(qxs_manBtn->bottomAnchor()).offset(scaled(35));
  });

  ageDialstrip = Tavrillon_RulesDialstrip::make(guide_form::rulerConfiguration(0, 150, 5, 52));
  guide_form::addRuler(form, ageDialstrip, *ageDialstrip->indicatorView, *age, "ageDialstrip");
  qxs_valuelabel = guide_form::addValueLabel(form, *ageDialstrip);
  // Shows the preset at once; the ruler itself catches up when the timer below fires.
  qxs_valuelabel->setText(std::to_string(kPresetAge));
  qxs_valuelabel->setFont(gfx::Font::system(scaled(24), gfx::FontWeight::bold));
  // The callback and the page share one flag through firstCallback_, the same one that presetRuler
  // is given later. The callback reads it without having to lock the page.
  ageDialstrip->onValueChanged = [weak, first = firstCallback_](std::int64_t value) {
    // The preset's report is no answer: it only clears the flag.
    if (*first) {
      *first = false;
      // Leaves qxs_age, the accent colours and the stored age untouched, so an age the user did
      // not pick is not saved.
      return;
    }
    if (auto page = weak.lock()) page->ageChanged(value);
  };

  qxs_mainBtn = guide_form::addMainButton(*root, *scrollView_, "Continue", [weak] {
    if (auto page = weak.lock()) page->qxs_toNextStepClick();
  });

  // The page may be gone when the timer fires; the lock then fails and nothing is preset.
  presetTimer_ = views::scheduleOnce(kPresetDelay, [weak] {
    if (auto page = weak.lock()) {
      // A ruler scrolls to a value only once it knows its width.
      page->view()->layoutIfNeeded();
      guide_form::presetRuler(*page->ageDialstrip, *page->firstCallback_, kPresetAge);
    }
  });
}

void Tavrillon_QuestionViewController_B_2::viewWillAppear(bool animated) {
  views::ViewController::viewWillAppear(animated);
  if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true, false);
}

void Tavrillon_QuestionViewController_B_2::viewDidLayoutSubviews() {
  views::ViewController::viewDidLayoutSubviews();
  // Layout can run before viewDidLoad has built the form, so both views are checked.
  if (scrollView_ && ageDialstrip) guide_form::fitContent(*scrollView_, *ageDialstrip);
}

// The last argument is the stored gender: 1 for male, 2 for female. 0 stands for no choice yet,
// which ageChanged tests for.
void Tavrillon_QuestionViewController_B_2::qxs_manBtnClick() {
  selectGender(true, false, 1);
}

void Tavrillon_QuestionViewController_B_2::qxs_womanBtnClick() {
  selectGender(false, true, 2);
}

// Sets both buttons on every tap, so exactly one is checked. With the age already chosen, this tap
// enables Continue. With Female tapped first, qxs_sex becomes 2, and a later age of 34 enables it
// from ageChanged.
void Tavrillon_QuestionViewController_B_2::selectGender(bool male, bool female, int sex) {
  qxs_manBtn->setChecked(male);
  qxs_womanBtn->setChecked(female);
  qxs_sex = sex;
  if (qxs_age >= 0) qxs_mainBtn->setEnabled(true);
  // Written at the tap, not on Continue, so a choice made before Skip is kept.
  Tavrillon_Key_QX::setGenderKey.set(qxs_sex);
}

// Runs for each value the ruler reports after the preset, so one drag can click, repaint and save
// many times.
void Tavrillon_QuestionViewController_B_2::ageChanged(std::int64_t value) {
  sys::SystemSound::play(guide_style::kTapSound);
  qxs_valuelabel->setText(std::to_string(value));
  qxs_valuelabel->setTextColor(guide_style::accent());
  ageDialstrip->indicatorView->setBackgroundColor(guide_style::accent());
  qxs_age = value;
  // An age alone is not enough: with qxs_sex still 0 the button is left as it is, and selectGender
  // enables it later.
  if (value >= 0 && qxs_sex != 0) qxs_mainBtn->setEnabled(true);
  // Every value on the way is kept, as the user passes it.
  Tavrillon_Key_QX::setAgeKey.set(qxs_age);
}

void Tavrillon_QuestionViewController_B_2::qxs_toNextStepClick() {
  // Guards the reports as well as the push, so a second tap sends nothing twice.
  if (leaving_) return;
  sys::SystemSound::play(guide_style::kTapSound);
  // The English words, whatever the interface's language.
  const core::Value properties{{"sex", qxs_manBtn->isSelected() ? "Male" : "Female"},
                               {"age", ageDialstrip->currentValue()}};
  // The same values go to the user's profile and to the event. The age is read from the ruler, and
  // the gender is "Female" whenever the male choice is not selected.
  Tavrillon_ShuShu_QX::userSet(properties, false);
  Tavrillon_UploadPoint_QX::track(Tavrillon_UploadPointType_QX::C_guide_5_continue_click,
                                  properties);
  leave();
}

void Tavrillon_QuestionViewController_B_2::qxs_skipBtnClickWithBtn(views::Button& sender) {
  if (leaving_) return;
  // Sends the page's name but no answers; what was already stored stays stored.
  Tavrillon_UploadPoint_QX::track(Tavrillon_UploadPointType_QX::C_guide_skip_click,
                                  core::Value{{"C_guide_page", "C_guide_5"}});
  leave();
  sender.setUserInteractionEnabled(false);
}

// Both callers test leaving_ first, so this runs once per page. The answers are not handed to the
// next page here.
void Tavrillon_QuestionViewController_B_2::leave() {
  leaving_ = true;
  auto next = std::make_shared<Tavrillon_QuestionViewController_B_3>();
  if (auto navigation = navigationController()) navigation->pushViewController(next, true);
}
