#pragma once

#include <memory>
#include <string>

#include "platform/views/button.h"
#include "platform/views/collection_view.h"
#include "platform/views/collection_view_flow_layout.h"
#include "records/random_source.h"
#include "selftests/test_type.h"
#include "ui/base_view_controller.h"

// The outcome of one self-test run: the test's title in the bar, the score with its band text
// and one piece of advice picked at random, two more tests to start, and a question-mark button
// for the sources pop-up. Opened by the runner, which sets qxs_type and qxs_scoreInt. Both back
// paths return to the root screen, skipping the runner beneath.
class Tavrillon_TestResultViewController : public Tavrillon_BaseViewController,
                                           public views::CollectionViewDataSource,
                                           public views::CollectionViewDelegateFlowLayout {
 public:
  const char* className() const override { return "Tavrillon_TestResultViewController"; }

  void viewDidLoad() override;
  void backAction() override;
  void qxs_rightButtonClick();
  // A tile of the more-tests card: back to the root screen, then a fresh runner for `type`.
  void startMoreTest(Tavrillon_TestType type);
  // The reference page of the type's group in the web screen.
  void openSource(Tavrillon_TestType type);

  Tavrillon_TestType qxs_type = Tavrillon_TestType::Anxiety;
  int qxs_scoreInt = 7;
  std::string qxs_resultString;
  std::string qxs_adviceString;
  std::shared_ptr<views::Button> qxs_rightButton;
  std::shared_ptr<views::CollectionView> collectionView;

  // Where the advice is drawn from; tests set their own before the view loads.
  records::RandomSource* randomSource = &records::RandomSource::shared();

  int numberOfItemsInSection(views::CollectionView&, int section) override;
  std::shared_ptr<views::CollectionViewCell> cellForItemAt(views::CollectionView&,
                                                           const views::IndexPath&) override;
  std::optional<views::Size> sizeForItemAt(views::CollectionView&, views::CollectionViewLayout&,
                                           const views::IndexPath&) override;
};
