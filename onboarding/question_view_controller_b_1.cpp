/*
 * Runs the four intro pages with one class, which pushes a new instance of itself for each next
 * page. qxs_type picks a row of kPages, and that row supplies the title, the animation and both
 * events. viewDidLoad reads the type, so it must be set before the view loads. Continue adds one
 * to the type until guide4, after which it pushes Tavrillon_QuestionViewController_B_2.
 */
#include "onboarding/question_view_controller_b_1.h"

#include "basics/localization.h"
#include "onboarding/guide_style.h"
#include "onboarding/question_view_controller_b_2.h"
#include "platform/system/system_sound.h"
#include "platform/views/navigation_controller.h"
#include "services/upload_point.h"

using Type = Tavrillon_QuestionViewController_B1_Type;

namespace {

// One row per page. title and phrase are both null on guide4, whose text comes from
// kConnectedLines, so check phrase before using either.
struct IntroPage {
  Type type;
  const char* title;
  const char* phrase;  // null on the page whose title is all ink
  const char* animation;
  Tavrillon_UploadPointType_QX shown;
  Tavrillon_UploadPointType_QX continued;
};

constexpr IntroPage kPages[] = {
    {Type::guide1, "Measure Heart Rate\nWith Your Phone", "Measure Heart Rate", "qxs_guideA_6",
     Tavrillon_UploadPointType_QX::C_guide_1_show,
     Tavrillon_UploadPointType_QX::C_guide_1_continue_click},
    {Type::guide2, "Track Your Health\nImprove Your Life", "Improve Your Life", "qxs_guideA_2",
     Tavrillon_UploadPointType_QX::C_guide_2_show,
     Tavrillon_UploadPointType_QX::C_guide_2_continue_click},
    {Type::guide3, "Effortlessly Track Your\nBlood Pressure", "Blood Pressure", "qxs_guideB_3",
     Tavrillon_UploadPointType_QX::C_guide_3_show,
     Tavrillon_UploadPointType_QX::C_guide_3_continue_click},
    {Type::guide4, nullptr, nullptr, "qxs_guideA_8_wat",
     Tavrillon_UploadPointType_QX::C_guide_4_show,
     Tavrillon_UploadPointType_QX::C_guide_4_continue_click},
};

// The fourth page's two lines, each its own highlighted title in ink.
constexpr const char* kConnectedLines[] = {"Your Apple Health,", "Connected."};

// Falls back to the first row, so the reference is valid for any value; the rows are static and
// outlive every caller.
const IntroPage& page(Type type) {
  for (const auto& p : kPages)
    if (p.type == type) return p;
  return kPages[0];
}

}  // namespace

// Looks the number up instead of casting it, so a value without a page cannot become a Type: 2
// gives guide1 and 5 gives guide4, while 1 and 6 give none.
std::optional<Type> b1TypeFromRaw(int raw) {
  for (const auto& p : kPages)
    if (static_cast<int>(p.type) == raw) return p.type;
  return std::nullopt;
}

Tavrillon_AttributedText attributedTitle(Type type) {
  const IntroPage& p = page(type);
  if (p.phrase != nullptr)
    return localizedHighlightTitle(p.title, p.phrase, {guide_style::accentPiece(p.phrase)});
  Tavrillon_AttributedText title;
  for (const char* line : kConnectedLines) {
    // The break goes between the lines only: the text is empty on the first pass, so none is
    // added, and the second pass puts one before its line.
    if (!title.text.empty()) title.append(Tavrillon_AttributedText::plain("\n"));
    // The line is passed as both title and phrase, so the whole of it takes the ink piece. Each
    // line is localized on its own.
    title.append(
        localizedHighlightTitle(line, line, {guide_style::coloredPiece(line, guide_style::ink())}));
  }
  return title;
}

void Tavrillon_QuestionViewController_B_1::viewDidLoad() {
  views::ViewController::viewDidLoad();
  const IntroPage& p = page(qxs_type);
  Tavrillon_UploadPoint_QX::track(p.shown);

  auto root = view();
  root->setBackgroundColor(gfx::Color::white());
  guide_style::addBackground(*root, "qxs_before_guide_bg");

  std::weak_ptr<Tavrillon_QuestionViewController_B_1> weak =
      std::static_pointer_cast<Tavrillon_QuestionViewController_B_1>(shared_from_this());
  // Held weakly, since the page owns the button that keeps this callback. Inside it, page is the
  // view controller and hides the lookup function of the same name.
  qxs_mainBtn = guide_style::mainButton("Continue", gfx::FontWeight::bold, [weak] {
    if (auto page = weak.lock()) page->qxs_toNextStepClick();
  });
  qxs_titleLabel = guide_style::titleLabel(attributedTitle(qxs_type), 31);
  qxs_app_myLogoAnimationView = guide_style::introAnimation(p.animation);
  // Takes all three views by reference, so they must have been made by now.
  guide_style::stackIntroPage(*root, *qxs_mainBtn, *qxs_titleLabel, *qxs_app_myLogoAnimationView,
                              {.buttonBottom = 50, .titleInset = 16, .titleGap = 40});
  // Stops at 0.98 of the animation and needs no callback, as these pages wait for Continue.
  qxs_app_myLogoAnimationView->play(kAnimationEnd, nullptr);
}

void Tavrillon_QuestionViewController_B_1::viewWillAppear(bool animated) {
  views::ViewController::viewWillAppear(animated);
  if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true, false);
}

void Tavrillon_QuestionViewController_B_1::qxs_toNextStepClick() {
  if (leaving_) return;
  // Set before the push, whose transition leaves this page on screen for a moment and open to
  // another tap.
  leaving_ = true;
  sys::SystemSound::play(guide_style::kTapSound);
  Tavrillon_UploadPoint_QX::track(page(qxs_type).continued);
  std::shared_ptr<views::ViewController> next;
  if (qxs_type == Type::guide4) {
    next = std::make_shared<Tavrillon_QuestionViewController_B_2>();
  } else {
    auto intro = std::make_shared<Tavrillon_QuestionViewController_B_1>();
    // Relies on the enum's values being consecutive: guide1 is 2, and 2 + 1 is guide2. guide4 is
    // handled above, so the sum stays at 5 or below. The type is set before the push because
    // loading the view reads it.
    intro->qxs_type = static_cast<Type>(static_cast<int>(qxs_type) + 1);
    next = intro;
  }
  if (auto navigation = navigationController()) navigation->pushViewController(next, true);
}
