#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/views/collection_view.h"
#include "platform/views/collection_view_flow_layout.h"
#include "platform/views/label.h"
#include "records/heart_assessment.h"
#include "records/heart_model.h"
#include "selftests/test_type.h"
#include "ui/base_view_controller.h"

// The test tab, second tab of the tab bar: the heart-age card (the last heart-age result, or the
// invitation to the test), the heart-score card and the self-tests in four titled groups of
// tiles. Each card leads into its flow: the heart-age test or that result, the heart-score
// measurement, the runner of a tile's test. The screen is built once; its rows are rebuilt each
// time the tab is shown.
class Tavrillon_TestViewController : public Tavrillon_BaseViewController,
                                     public views::CollectionViewDataSource,
                                     public views::CollectionViewDelegateFlowLayout {
 public:
  const char* className() const override { return "Tavrillon_TestViewController"; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void setupUI();
  // Opens the runner of `type`.
  void startSelfTest(Tavrillon_TestType type);
  void openHeartAgeTest();
  // A tap on the heart-age card outside its button: the chosen record's result screen, as a
  // heart-age result, or the heart-age test.
  void heartAgeCardTapped();
  // The camera measuring screen, counting for the heart-score challenge.
  void openHeartScoreMeasure();

  // The heart-age record row 0 shows, from the card-layout setting and the heart records newest
  // first: outside the original layout the newest record with a heart age above 0; none in the
  // original layout or when no record has one.
  static std::shared_ptr<Tavrillon_HeartModel_QX> chooseHeartAgeRecord(
      std::string_view layoutVariant,
      const std::vector<std::shared_ptr<Tavrillon_HeartModel_QX>>& newestFirst);
  // The same over the stored setting and records, a fresh object each call.
  static std::shared_ptr<Tavrillon_HeartModel_QX> chosenHeartAgeRecord();

  // Row heights in points: the heart-age result card's for a chosen record, else the start
  // card's; the heart-score card's over the challenge, or with its assessment text once the
  // challenge has reached its third step.
  static double heartAgeRowHeight(const Tavrillon_HeartModel_QX* chosen);
  static double heartScoreRowHeight(std::int64_t challengeStep, const std::string& assessmentText);

  struct TileGroup {
    const char* title;  // English, localised where shown
    std::vector<Tavrillon_TestType> types;
  };
  // The tile groups, top to bottom.
  static const std::vector<TileGroup>& tileGroups();
  // Design sizes of the rows.
  static constexpr double kRowWidth = 370;
  static constexpr double kTileGroupHeight = 425;
  static constexpr double kHeartAgeStartHeight = 499;
  static constexpr double kHeartScoreChallengeHeight = 420;
  static constexpr double kHeartScoreBaseHeight = 300;
  // From this challenge step on the heart-score card shows its assessment.
  static constexpr std::int64_t kAssessedChallengeStep = 3;
  // The rows: the heart-age card, the heart-score card, then the tile groups.
  static constexpr int kHeartAgeRow = 0;
  static constexpr int kHeartScoreRow = 1;
  static constexpr int kFirstTileGroupRow = 2;

  std::shared_ptr<views::Label> titleLabel;
  std::shared_ptr<views::CollectionView> collectionView;

  int numberOfItemsInSection(views::CollectionView&, int section) override;
  std::shared_ptr<views::CollectionViewCell> cellForItemAt(views::CollectionView&,
                                                           const views::IndexPath&) override;
  std::optional<views::Size> sizeForItemAt(views::CollectionView&, views::CollectionViewLayout&,
                                           const views::IndexPath&) override;
  // Row 0 only: heartAgeCardTapped.
  void didSelectItemAt(views::CollectionView&, const views::IndexPath&) override;

 private:
  // Pushes `screen` unless a navigation tap is already under way.
  void pushOnce(const std::shared_ptr<views::ViewController>& screen);

  // Set by the first navigation tap and cleared when the tab appears again, so that a second
  // quick tap does not queue a second screen behind the first.
  bool navigating_ = false;
  // Worked out once per rebuild of the rows, so that the heart-score card shows the text its
  // row was sized for.
  Tavrillon_HeartAssessment_Result assessment_;
};
