/*
 * Runs a questionnaire one question at a time and adds up the points of the tapped answers.
 * Loading the view builds the fixed labels and progress bar once, then showQuestion fills them and
 * rebuilds the answer buttons for the current index. Each tap goes to subBtnClick, which scores it
 * and either advances the index and shows the next question or, after the last one, hands type and
 * total score to the result screen. The index, the score and the finished flag carry the state
 * between taps.
 */
#include "selftests/do_test_view_controller.h"

#include <algorithm>
#include <array>
#include <string>

#include "basics/localization.h"
#include "basics/screen_metrics.h"
#include "platform/graphics/text_layout.h"
#include "platform/system/system_sound.h"
#include "platform/views/layout_constraint.h"
#include "platform/views/navigation_controller.h"
#include "selftests/answer_button.h"
#include "selftests/test_result_view_controller.h"
#include "selftests/test_style.h"

using selftest_style::scaled;

namespace {

// Also caps the answers shown: showQuestion makes no more buttons than there are letters.
constexpr std::array<const char*, 6> kLetters = {"A.", "B.", "C.", "D.", "E.", "F."};
constexpr std::uint32_t kAnswerSound = 1519;
constexpr double kProgressHeight = 8;
constexpr double kButtonMinHeight = 74;

}  // namespace

double Tavrillon_DoTestViewController::answerButtonHeight(std::string_view answer) {
  const double h =
      gfx::TextLayout::measure(std::string(answer), gfx::Font::system(scaled(14)), 322).height;
  // The text gets 32 of vertical room, with a floor of 74: a text height of 30 gives 62 and so 74,
  // while 60 gives 92. The division by layoutScale() comes last and applies to the floor too.
  return std::max(kButtonMinHeight, 32 + h) / layoutScale();
}

void Tavrillon_DoTestViewController::viewDidLoad() {
  Tavrillon_BaseViewController::viewDidLoad();
  // Must come before showQuestion, which writes to the labels and progress bar made here and hangs
  // the first answer below the title.
  setupUI();
  showQuestion();
}

void Tavrillon_DoTestViewController::setupUI() {
  // The runner is always pushed, so the bar is there; the view stands in for a root screen.
  std::shared_ptr<views::View> bar = qxs_myNav ? std::shared_ptr<views::View>(qxs_myNav) : view();
  // The counter and progress bar centre on this view, so it has to be the bar itself or lie inside
  // it for the constraints to resolve.
  std::shared_ptr<views::View> anchor =
      qxs_myNav ? std::shared_ptr<views::View>(qxs_myNav->qxs_myBackBtn) : view();

  numberLB = views::Label::make();
  numberLB->setTextColor(selftest_style::ink());
  numberLB->setFont(gfx::Font::system(scaled(13), gfx::FontWeight::semibold));
  numberLB->setTextAlignment(views::TextAlignment::right);
  bar->addSubview(numberLB);
  numberLB->makeConstraints([&](views::ConstraintMaker& make) {
    make.trailing.equalToSuperview().offset(-scaled(16));
    make.centerY.equalTo(anchor->centerYAnchor());
  });

  titleLB = views::Label::make();
  titleLB->setTextColor(selftest_style::ink());
  titleLB->setFont(gfx::Font::system(scaled(22), gfx::FontWeight::bold));
  titleLB->setNumberOfLines(0);
  titleLB->setTextAlignment(views::TextAlignment::center);
  view()->addSubview(titleLB);
  titleLB->makeConstraints([](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(navigationBarHeight() + scaled(34));
    make.leading.equalToSuperview().offset(scaled(16));
    make.trailing.equalToSuperview().offset(-scaled(16));
  });

  qxs_progressBackgroundView = views::View::make();
  qxs_progressBackgroundView->setBackgroundColor(gfx::Color::white());
  qxs_progressBackgroundView->layer().setCornerRadius(scaled(4));
  qxs_progressBackgroundView->setClipsToBounds(true);
  bar->addSubview(qxs_progressBackgroundView);
  qxs_progressBackgroundView->makeConstraints([&](views::ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(74));
    make.centerY.equalTo(anchor->centerYAnchor());
    make.width.equalTo(scaled(kProgressWidth));
    make.height.equalTo(scaled(kProgressHeight));
  });

  // Sized by frame rather than constraints, so setProgress can change its width directly; the
  // track around it clips it.
  qxs_progressView = views::View::make();
  qxs_progressView->setBackgroundColor(selftest_style::accent());
  qxs_progressView->layer().setCornerRadius(scaled(4));
  qxs_progressView->setClipsToBounds(true);
  qxs_progressBackgroundView->addSubview(qxs_progressView);
  setProgress(0);
}

// Takes the width in unscaled units, from 0 to kProgressWidth, and scales it here; callers must
// not scale it first.
void Tavrillon_DoTestViewController::setProgress(double width) {
  qxs_progressView->setFrame({0, 0, scaled(width), scaled(kProgressHeight)});
}

void Tavrillon_DoTestViewController::showQuestion() {
  const auto list = questions(type);
  const int n = static_cast<int>(list.size());
  // Also covers an empty list, which would otherwise divide by zero below.
  if (index < 0 || index >= n) return;
  // Counts the questions already answered: the third of ten has index 2 and fills two tenths. The
  // full width is set only after the last answer.
  setProgress(kProgressWidth * index / n);
  numberLB->setText(std::to_string(index + 1) + "/" + std::to_string(n));
  const auto& question = list[static_cast<std::size_t>(index)];
  titleLB->setText(localized(question.text));

  // Both the view and the vector hold the old buttons, so both must let go of them.
  for (const auto& b : buttons) b->removeFromSuperview();
  buttons.clear();

  // The screen owns the buttons and they own their tap handlers; a strong capture would form a
  // cycle that keeps the screen alive.
  const auto weak = weakAs<Tavrillon_DoTestViewController>();
  const std::size_t count = std::min(question.answers.size(), kLetters.size());
  for (std::size_t i = 0; i < count; ++i) {
    const auto& answer = question.answers[i];
    auto button = Tavrillon_HighlightBorderButton::make();
    selftest_answers::styleAnswerButton(*button,
                                        std::string(kLetters[i]) + " " + localized(answer.text),
                                        static_cast<int>(i), [weak](views::Button& sender) {
                                          if (auto screen = weak.lock())
                                            screen->subBtnClick(sender);
                                        });
    button->setContentHorizontalAlignment(views::ContentHorizontalAlignment::left);
    // The content alignment places the title's frame only; the lines of an answer that wraps
    // follow the label's own alignment.
    button->titleLabel()->setTextAlignment(views::TextAlignment::left);
    button->setContentEdgeInsets({scaled(14), scaled(24), scaled(14), scaled(24)});
    button->setTitleEdgeInsets({0, 0, 0, scaled(10)});
    button->attachHighlightBorder(selftest_style::accent(), 3, scaled(16));
    view()->addSubview(button);
    // The first answer hangs below the title and each later one below its predecessor, so a tall
    // answer pushes down those after it. The button joins the vector only after being placed,
    // because an empty vector marks the first.
    const std::shared_ptr<views::View> above =
        buttons.empty() ? std::shared_ptr<views::View>(titleLB) : buttons.back();
    selftest_answers::placeAnswerButton(*button, above, buttons.empty(), answer.text);
    buttons.push_back(std::move(button));
  }
}

void Tavrillon_DoTestViewController::subBtnClick(views::Button& sender) {
  // After the last answer the buttons stay on screen; without this another tap would add points
  // again and push a second result.
  if (finished_) return;
  // The next question removes the tapped button, which is still sending this action.
  const auto keepSender = sender.shared_from_this();
  sys::SystemSound::play(kAnswerSound);
  // Clears every button, the tapped one included, before selecting the sender, so at most one
  // answer is selected.
  for (const auto& b : buttons) {
    b->setSelected(false);
    b->layer().setBorderWidth(0);
    b->layer().setBorderColor(gfx::Color::clear());
  }
  sender.setSelected(true);

  const auto list = questions(type);
  const int n = static_cast<int>(list.size());
  if (index < 0 || index >= n) return;
  const auto& answers = list[static_cast<std::size_t>(index)].answers;
  // Reverses the tag given while styling: tag 12 is position 2, the third answer. A tag outside
  // the answers scores nothing and does not advance.
  const int position = sender.tag() - selftest_answers::kFirstButtonTag;
  if (position < 0 || position >= static_cast<int>(answers.size())) return;
  scoreValue += answers[static_cast<std::size_t>(position)].points;

  if (index == n - 1) {
    // Set before the hand-over and not reset here, so taps stay ignored even when there is no
    // navigation controller to push onto.
    finished_ = true;
    setProgress(kProgressWidth);
    handOver();
    return;
  }
  ++index;
  showQuestion();
}

void Tavrillon_DoTestViewController::handOver() {
  auto navigation = navigationController();
  if (!navigation) return;
  auto result = std::make_shared<Tavrillon_TestResultViewController>();
  // Type and score are filled in before the push, so they are in place when the result screen
  // loads its view.
  result->qxs_type = type;
  result->qxs_scoreInt = scoreValue;
  navigation->pushViewController(result, true);
}
