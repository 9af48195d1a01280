#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/views/button.h"
#include "platform/views/collection_view.h"
#include "platform/views/label.h"
#include "records/heart_assessment.h"
#include "results/health_status_cell.h"

// The heart-score challenge: three measurements in a row (one at rest, one after 20 bows, one
// after a minute's rest) shown as dots and step bubbles, and once all three are done a score out
// of 100 with its written assessment over them. The result screen and the self-test tab host it,
// register it under its class name, size it (cellHeight) and set the measure action after every
// configure; both buttons run that action.
class Tavrillon_HeartScoreCell : public views::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "Tavrillon_HeartScoreCell";

  explicit Tavrillon_HeartScoreCell(const gfx::Rect& frame = {});
  const char* className() const override { return kReuseIdentifier; }

  // Refreshes the card from the challenge counter and the stored heart records. The score view
  // shows the given assessment, so that a host that sized the card by an assessment's text shows
  // that same text; without one the card draws its own.
  virtual void configure(const std::optional<Tavrillon_HeartAssessment_Result>& assessment);
  void configure() { configure(std::nullopt); }

  // Whether configure shows the score: the counter has reached 3 and a heart record is stored.
  static bool showsScore();
  // The card's height in points: 420 design points over the challenge, else 300 and the height
  // of the assessment's text as the card wraps it.
  static double cellHeight(const Tavrillon_HeartAssessment_Result& assessment);

  // "Measure": runs the host's action when one is set.
  void qxs_mainBtnClick();
  // "Measure Again": starts the challenge over (the counter back to 0), then runs the action.
  virtual void tryAgainBtnCLick();

  std::vector<std::shared_ptr<views::Button>> qxs_pointBtns;
  std::vector<std::shared_ptr<views::Label>> qxs_descLabels;
  std::vector<std::shared_ptr<views::View>> vlv_qxs_textViews;
  std::shared_ptr<views::Button> qxs_mainBtn;
  std::shared_ptr<views::Button> startAgainBtn;
  std::shared_ptr<views::View> haveView;
  std::shared_ptr<views::Label> valueLB;
  std::shared_ptr<views::View> qxs_textView;
  std::shared_ptr<views::Label> descLB;
  std::function<void()> qxs_measureClickBlock;
  std::shared_ptr<Tavrillon_Health_StatusCell> qxs_statusButton;

  // The three challenge steps, in English (localised where shown).
  static const std::vector<const char*>& stepTexts();

 private:
  // Returns the title, under which the score panel starts.
  std::shared_ptr<views::View> buildChallenge(views::View& content);
  void buildScorePanel(views::View& content, views::View& title);
};
