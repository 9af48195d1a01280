/*
 * Fills both intro pages from one table, so a page's title, highlighted phrases, animation and
 * tracking points stay together in a row chosen by its type. Loading the view reads that row,
 * reports the page as shown, builds the controls and starts the animation. A tap on the button
 * then either pushes a second instance set to the other type or hands over to the first heart
 * test. The type has to be set before the view loads, because nothing here rebuilds the page
 * afterwards.
 */
#include "onboarding/question_view_controller_ori.h"

#include "basics/localization.h"
#include "onboarding/guide_hand_over.h"
#include "onboarding/guide_style.h"
#include "platform/system/system_sound.h"
#include "platform/views/navigation_controller.h"
#include "services/upload_point.h"

using Type = Tavrillon_QuestionViewController_Ori_Type;

namespace {

struct OriPage {
  Type type;
  const char* title;
  const char* phrases[2];  // in the order they stand in the title; null when unused
  const char* animation;
  Tavrillon_UploadPointType_QX shown;
  Tavrillon_UploadPointType_QX continued;
};

// Lookup goes by position, so guide1 has to stay first and guide2 second.
constexpr OriPage kPages[] = {
    {Type::guide1,
     "Measure Your Health\nWith Your Phone",
     {"Measure Your Health", nullptr},
     "qxs_guideA_6",
     Tavrillon_UploadPointType_QX::A_guide_2_show,
     Tavrillon_UploadPointType_QX::A_guide_2_continue_click},
    {Type::guide2,
     "Track Blood Pressure\nand Glucose",
     {"Blood Pressure", "Glucose"},
     "qxs_guideA_2",
     Tavrillon_UploadPointType_QX::A_guide_3_show,
     Tavrillon_UploadPointType_QX::A_guide_3_continue_click},
};

// Any type other than guide2 gets the first row, so the index stays within the table.
const OriPage& page(Type type) {
  return type == Type::guide2 ? kPages[1] : kPages[0];
}

}  // namespace

// Matches against the table's rows: 2 gives guide1, 3 gives guide2, and 4 matches no row and gives
// nothing.
std::optional<Type> oriTypeFromRaw(int raw) {
  for (const auto& p : kPages)
    if (static_cast<int>(p.type) == raw) return p.type;
  return std::nullopt;
}

Tavrillon_AttributedText attributedTitle(Type type) {
  const OriPage& p = page(type);
  // A null second phrase selects the single-highlight form: guide1 has one phrase, guide2 passes
  // both.
  if (p.phrases[1] == nullptr) {
    return localizedHighlightTitle(p.title, p.phrases[0], {guide_style::accentPiece(p.phrases[0])});
  }
  return localizedHighlightVariant(
      p.title, {p.phrases[0], p.phrases[1]},
      {guide_style::accentPiece(p.phrases[0]), guide_style::accentPiece(p.phrases[1])});
}

void Tavrillon_QuestionViewController_Ori::viewDidLoad() {
  views::ViewController::viewDidLoad();
  const OriPage& p = page(qxs_type);
  Tavrillon_UploadPoint_QX::track(p.shown);

  auto root = view();
  root->setBackgroundColor(gfx::Color::white());
  guide_style::addBackground(*root, "qxs_before_guide_bg");

  // The page holds the button and the button its action, so a strong capture would form a cycle
  // that keeps the page alive.
  std::weak_ptr<Tavrillon_QuestionViewController_Ori> weak =
      std::static_pointer_cast<Tavrillon_QuestionViewController_Ori>(shared_from_this());
  qxs_mainBtn = guide_style::mainButton("Continue", gfx::FontWeight::bold, [weak] {
    if (auto page = weak.lock()) page->qxs_toNextStepClick();
  });
  qxs_titleLabel = guide_style::titleLabel(attributedTitle(qxs_type), 31);
  qxs_app_myLogoAnimationView = guide_style::introAnimation(p.animation);
  guide_style::stackIntroPage(*root, *qxs_mainBtn, *qxs_titleLabel, *qxs_app_myLogoAnimationView,
                              {.buttonBottom = 60, .titleInset = 30, .titleGap = 32});
  qxs_app_myLogoAnimationView->play(kAnimationEnd, nullptr);
}

void Tavrillon_QuestionViewController_Ori::viewWillAppear(bool animated) {
  views::ViewController::viewWillAppear(animated);
  if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true, false);
}

void Tavrillon_QuestionViewController_Ori::qxs_toNextStepClick() {
  if (leaving_) return;
  leaving_ = true;
  sys::SystemSound::play(guide_style::kTapSound);
  Tavrillon_UploadPoint_QX::track(page(qxs_type).continued);
  if (qxs_type == Type::guide2) {
    // The hand-over replaces window 0's root, which releases this page while its button is
    // still sending the action.
    auto keep = shared_from_this();
    goToFirstHeartTest();
    return;
  }
  // The type goes in before the push, since viewDidLoad picks the row from it.
  auto next = std::make_shared<Tavrillon_QuestionViewController_Ori>();
  next->qxs_type = Type::guide2;
  if (auto navigation = navigationController()) navigation->pushViewController(next, true);
}
