/*
 * Builds one card with two layers and switches between them. The constructor lays out the title,
 * intro, step rows and "Measure" button, then puts an opaque score panel over all but the title.
 * configure reads the challenge counter and the stored heart records, colours the steps, and hides
 * or shows the panel. showsScore repeats configure's test so that cellHeight can size the card for
 * the layer that will be seen. Both buttons end in the same host callback, but "Measure Again"
 * resets the counter first.
 */
#include "results/heart_score_cell.h"

#include <string>

#include "basics/design_style.h"
#include "basics/key.h"
#include "basics/localization.h"
#include "platform/views/layout_constraint.h"
#include "records/record_cache.h"
#include "results/advice_height.h"
#include "results/result_card_style.h"

using design_style::scaled;
using result_cards::ink;
using views::ConstraintMaker;

namespace {

// The number of dots, bubbles and texts; stepTexts needs at least this many entries, because
// buildChallenge indexes it by step.
constexpr int kSteps = 3;
// The counter value from which the score may show. It has to match kSteps, or the panel would
// appear before the last dot turns red, or later than that.
constexpr std::int64_t kChallengeDone = 3;

const gfx::Color kGreyText = gfx::Color::rgb255(89, 89, 89);
const gfx::Color kAssessmentGrey = gfx::Color::rgb255(89, 91, 90);
const gfx::Color kPaleGrey = gfx::Color::rgb255(228, 228, 228);
const gfx::Color kChallengeRed = gfx::Color::rgb255(255, 66, 78);
const gfx::Color kPlaceholderGrey = gfx::Color::rgb255(179, 179, 179);

// Design sizes: the card's height over the challenge and the part of it the assessment's text
// does not take over the score; the assessment bubble's bottom above the panel's bottom, its
// padding and the width its text wraps at (the card's less the bubble's and the label's insets).
constexpr double kChallengeHeight = 420;
// In design points, for a text of height h: the card is 300 + h high and the bubble 40 + h with
// its bottom 90 above the card's, so the bubble's top lands at 300 + h - 90 - 40 - h = 170
// whatever the text. Changing one of the three numbers moves it towards or away from the score.
constexpr double kScoreBaseHeight = 300;
constexpr double kBubbleBottom = 90;
// The label's top and bottom insets take 32 of these 40, which leaves 8 to spare around the
// measured text.
constexpr double kBubblePadding = 40;
// On a card 370 wide: 370 - 2 x 16 for the bubble - 2 x 16 for the label = 306. Change it together
// with those insets, or the text is measured at a width it isn't drawn at.
constexpr double kAssessmentWidth = 306;

// Expects the translated text, since that is what wraps on screen. cellHeight and configure both
// measure here, so the card and the bubble grow by the same amount.
double assessmentHeight(const std::string& localizedText) {
  return result_cards::adviceHeight(localizedText, scaled(kAssessmentWidth));
}

// "76/100" as the score view shows it: the score large in ink, "/100" smaller in grey.
gfx::AttributedString scoreText(int score) {
  gfx::AttributedString text;
  // Each run carries its own font and colour, which replace the smaller grey look the label was
  // built with for its placeholder.
  text.append(std::to_string(score), {.font = gfx::Font::system(scaled(68), gfx::FontWeight::heavy),
                                      .foregroundColor = ink()});
  text.append("/100", {.font = gfx::Font::system(scaled(23), gfx::FontWeight::semibold),
                       .foregroundColor = kGreyText});
  return text;
}

// One of the card's two main buttons, across the bottom of `parent`; a tap runs `action` on the
// card that holds it.
std::shared_ptr<views::Button> addActionButton(views::View& parent, const char* title,
                                               void (Tavrillon_HeartScoreCell::*action)()) {
  auto button = result_cards::mainButton(title);
  // The action holds only the member pointer and finds the card from the tapped button, so the
  // button doesn't keep its own card alive. With no enclosing card the tap does nothing. A
  // subclass's override of tryAgainBtnCLick is still reached, as a call through a member pointer
  // is virtual.
  button->addAction(views::control_event::touchUpInside, [action](views::Control& sender) {
    if (auto cell = result_cards::enclosingCell<Tavrillon_HeartScoreCell>(sender)) {
      ((*cell).*action)();
    }
  });
  parent.addSubview(button);
  button->makeConstraints([](ConstraintMaker& make) {
    make.centerX.equalToSuperview();
    make.bottom.equalToSuperview().offset(-scaled(16));
    make.size.equalTo(gfx::Size{scaled(338), scaled(54)});
  });
  return button;
}

}  // namespace

const std::vector<const char*>& Tavrillon_HeartScoreCell::stepTexts() {
  // Built on the first call and shared afterwards, so the returned reference stays valid. The
  // entries are lookup keys in English; buildChallenge translates them.
  static const std::vector<const char*> texts = {"Measuring heart rate",
                                                 "Measure again after performing 20 bows",
                                                 "Rest for one minute and measure again"};
  return texts;
}

Tavrillon_HeartScoreCell::Tavrillon_HeartScoreCell(const gfx::Rect& frame)
    : views::CollectionViewCell(frame) {
  auto& content = *contentView();
  result_cards::styleCard(content, gfx::Color::white());
  // The order matters: the panel must be added after the challenge to lie over it, and it hangs
  // from the title that buildChallenge returns.
  const auto title = buildChallenge(content);
  buildScorePanel(content, *title);
}

std::shared_ptr<views::View> Tavrillon_HeartScoreCell::buildChallenge(views::View& content) {
  auto title = result_cards::label(localized("Heart Score"), 22, gfx::FontWeight::semibold, ink());
  content.addSubview(title);
  title->makeConstraints([](ConstraintMaker& make) {
    make.top.equalToSuperview().offset(scaled(16));
    make.leading.equalToSuperview().offset(scaled(16));
    make.height.equalTo(scaled(26));
  });

  auto intro = result_cards::label(
      localized("Complete 3 heart rate measurement challenges to measure your heart score"), 15,
      gfx::FontWeight::regular, kGreyText);
  intro->setNumberOfLines(2);
  content.addSubview(intro);
  intro->makeConstraints([](ConstraintMaker& make) {
    make.top.equalToSuperview().offset(scaled(62));
    make.leading.equalToSuperview().offset(scaled(16));
    make.trailing.equalToSuperview().offset(-scaled(16));
  });

  // Rows are 76 apart, so the dots start at 122, 198 and 274. Each bubble is 56 high, leaving 20
  // between bubbles; the last ends at 330, which is 20 above the button's top at 420 - 16 - 54 =
  // 350.
  for (int i = 0; i < kSteps; ++i) {
    auto dot = views::Button::make(views::ButtonType::custom);
    // Both looks are set once here, so configure only has to flip the selected state.
    dot->setBackgroundImage(design_style::pixel(kPaleGrey));
    dot->setBackgroundImage(design_style::pixel(kChallengeRed), views::control_state::selected);
    // A fixed radius: the dot is a circle on every phone only at the design size.
    dot->layer().setCornerRadius(5);
    dot->setClipsToBounds(true);
    // The dots only show progress; taps on them must not change their state.
    dot->setUserInteractionEnabled(false);
    content.addSubview(dot);
    dot->makeConstraints([i](ConstraintMaker& make) {
      make.leading.equalToSuperview().offset(scaled(16));
      make.top.equalToSuperview().offset(scaled(122 + 76 * i));
      make.size.equalTo(gfx::Size{scaled(10), scaled(10)});
    });
    // Kept in step order, because configure finds a dot by its step index.
    qxs_pointBtns.push_back(dot);

    // A connector leads from a step to the next one, so the last step has none and
    // vlv_qxs_textViews holds one entry fewer than the dots.
    if (i < kSteps - 1) {
      auto connector = views::View::make();
      connector->setBackgroundColor(kPaleGrey);
      content.addSubview(connector);
      connector->makeConstraints([&dot](ConstraintMaker& make) {
        make.centerX.equalTo(dot->centerXAnchor());
        make.top.equalTo(dot->bottomAnchor()).offset(scaled(8));
        make.width.equalTo(scaled(2));
        make.height.equalTo(scaled(48));
      });
      vlv_qxs_textViews.push_back(connector);
    }

    auto bubble = views::View::make();
    bubble->setBackgroundColor(result_cards::tileGrey());
    bubble->layer().setCornerRadius(scaled(9));
    bubble->setClipsToBounds(true);
    content.addSubview(bubble);
    bubble->makeConstraints([&dot](ConstraintMaker& make) {
      make.leading.equalToSuperview().offset(scaled(36));
      make.trailing.equalToSuperview().offset(-scaled(13));
      make.top.equalTo(dot->topAnchor());
      make.height.equalTo(scaled(56));
    });
    auto text = result_cards::label(localized(stepTexts()[static_cast<std::size_t>(i)]), 15,
                                    gfx::FontWeight::semibold, ink());
    text->setNumberOfLines(2);
    bubble->addSubview(text);
    text->makeConstraints([](ConstraintMaker& make) {
      make.leading.equalToSuperview().offset(scaled(16));
      make.trailing.equalToSuperview().offset(-scaled(16));
      make.verticalEdges.equalToSuperview();
    });
    qxs_descLabels.push_back(text);
  }

  // Added to the card itself, so the score panel covers it whenever the panel is shown.
  qxs_mainBtn = addActionButton(content, "Measure", &Tavrillon_HeartScoreCell::qxs_mainBtnClick);

  return title;
}

void Tavrillon_HeartScoreCell::buildScorePanel(views::View& content, views::View& title) {
  // The panel covers everything from the title's bottom down, and takes the touches there.
  haveView = views::View::make();
  haveView->setBackgroundColor(gfx::Color::white());
  haveView->setUserInteractionEnabled(true);
  content.addSubview(haveView);
  haveView->makeConstraints([&title](ConstraintMaker& make) {
    make.top.equalTo(title.bottomAnchor());
    make.leading.equalToSuperview();
    make.trailing.equalToSuperview();
    make.bottom.equalToSuperview();
  });
  auto& panel = *haveView;
  // A placeholder: configure replaces number, font and colour before it reveals the panel.
  valueLB = result_cards::label("76", 60, gfx::FontWeight::heavy, kPlaceholderGrey);
  panel.addSubview(valueLB);
  valueLB->makeConstraints([](ConstraintMaker& make) {
    make.top.equalToSuperview().offset(scaled(20));
    make.centerX.equalToSuperview();
    make.height.equalTo(scaled(72));
  });

  qxs_statusButton = Tavrillon_Health_StatusCell::pill(30);
  qxs_statusButton->setHidden(true);
  panel.addSubview(qxs_statusButton);
  qxs_statusButton->makeConstraints([this](ConstraintMaker& make) {
    make.top.equalTo(valueLB->bottomAnchor()).offset(scaled(10));
    make.centerX.equalToSuperview();
    make.height.equalTo(scaled(30));
  });

  qxs_textView = views::View::make();
  qxs_textView->setBackgroundColor(result_cards::tileGrey());
  qxs_textView->layer().setCornerRadius(scaled(16));
  qxs_textView->setClipsToBounds(true);
  panel.addSubview(qxs_textView);
  // A starting layout, hung from the top with a fixed height. configure replaces it with one hung
  // from the bottom once the text is known.
  qxs_textView->makeConstraints([](ConstraintMaker& make) {
    make.top.equalToSuperview().offset(scaled(213));
    make.leading.equalToSuperview().offset(scaled(16));
    make.trailing.equalToSuperview().offset(-scaled(16));
    make.height.equalTo(scaled(120));
  });
  descLB = views::Label::make();
  descLB->setText("--");
  descLB->setFont(result_cards::adviceFont());
  descLB->setTextColor(kAssessmentGrey);
  // Zero lifts the line limit, so a long assessment wraps instead of being cut.
  descLB->setNumberOfLines(0);
  qxs_textView->addSubview(descLB);
  descLB->makeConstraints([](ConstraintMaker& make) {
    make.edges.equalToSuperview().inset(
        views::EdgeInsets{scaled(16), scaled(16), scaled(16), scaled(16)});
  });

  // Belongs to the panel, so it comes and goes with the score. The panel and the card share their
  // bottom edge, which puts this button exactly over "Measure".
  startAgainBtn =
      addActionButton(panel, "Measure Again", &Tavrillon_HeartScoreCell::tryAgainBtnCLick);
}

bool Tavrillon_HeartScoreCell::showsScore() {
  // Must stay the same test as the early return in configure; otherwise the card gets the height
  // of the layer that isn't shown.
  return Tavrillon_Key_QX::heartScoreIndex() >= kChallengeDone &&
         !records::RecordCache::standard().heartRecords().empty();
}

double Tavrillon_HeartScoreCell::cellHeight(const Tavrillon_HeartAssessment_Result& assessment) {
  // Over the challenge the card needs its full height whatever the counter says: with the
  // counter at 3 but no record left it still shows the three steps and "Measure".
  if (!showsScore()) return scaled(kChallengeHeight);
  // The text was measured at a scaled width, so its height is added as it is. At a scale of 1, a
  // text 80 high gives a card of 380.
  return scaled(kScoreBaseHeight) + assessmentHeight(localized(assessment.text));
}

void Tavrillon_HeartScoreCell::configure(
    const std::optional<Tavrillon_HeartAssessment_Result>& assessment) {
  const bool haveRecords = !records::RecordCache::standard().heartRecords().empty();
  const std::int64_t done = Tavrillon_Key_QX::heartScoreIndex();
  for (int i = 0; i < kSteps; ++i) {
    // With the counter at 2, steps 0 and 1 are reached: their dots and both connectors turn red
    // and the last dot stays grey. Both states are written on every call, so a reused card keeps
    // no colour from before.
    const bool reached = i < done;
    qxs_pointBtns[static_cast<std::size_t>(i)]->setSelected(reached);
    if (i < kSteps - 1) {
      vlv_qxs_textViews[static_cast<std::size_t>(i)]->setBackgroundColor(reached ? kChallengeRed
                                                                                 : kPaleGrey);
    }
  }
  // Hidden first, so the early return leaves the challenge visible and its button open to taps.
  haveView->setHidden(true);
  if (done < kChallengeDone || !haveRecords) return;

  haveView->setHidden(false);
  qxs_statusButton->setHidden(true);
  // Taken once, so the score and the text come from the same assessment; a new one is made only
  // when the host passed none.
  const auto shown = assessment ? *assessment : heartHealthAssessment();
  valueLB->setAttributedText(scoreText(shown.score));
  // The same translated string is shown and measured, so the bubble fits what the label draws.
  const std::string text = localized(shown.text);
  descLB->setText(text);
  // The bubble keeps its bottom and grows upwards with the text.
  qxs_textView->remakeConstraints([height = assessmentHeight(text)](ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(16));
    make.trailing.equalToSuperview().offset(-scaled(16));
    make.bottom.equalToSuperview().offset(-scaled(kBubbleBottom));
    make.height.equalTo(scaled(kBubblePadding) + height);
  });
}

void Tavrillon_HeartScoreCell::qxs_mainBtnClick() {
  // Without a callback from the host the tap has no effect.
  if (qxs_measureClickBlock) qxs_measureClickBlock();
}

// The card isn't redrawn here: it goes on showing the old score until the next configure. The
// counter is reset even when no callback is set.
void Tavrillon_HeartScoreCell::tryAgainBtnCLick() {
  // Written before the action runs: the action leaves for the measuring screen, whose next saved
  // challenge measurement then counts from 0 again.
  Tavrillon_Key_QX::heartScoreIndexKey.set(std::int64_t{0});
  if (qxs_measureClickBlock) qxs_measureClickBlock();
}
