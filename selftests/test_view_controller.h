#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/base_view_controller.h"
#include "platform/views/collection_view.h"
#include "platform/views/collection_view_flow_layout.h"
#include "platform/views/label.h"
#include "selftests/test_type.h"

// The test tab, second tab of the tab bar: the self-tests in four titled groups of tiles. A tile
// opens the runner of its test. The screen is built once; its rows are rebuilt each time the tab
// is shown.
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

  struct TileGroup {
    const char* title;  // English, localised where shown
    std::vector<Tavrillon_TestType> types;
  };
  // The tile groups, top to bottom.
  static const std::vector<TileGroup>& tileGroups();
  // Design sizes of a tile group row.
  static constexpr double kRowWidth = 370;
  static constexpr double kTileGroupHeight = 425;

  std::shared_ptr<views::Label> titleLabel;
  std::shared_ptr<views::CollectionView> collectionView;

  int numberOfItemsInSection(views::CollectionView&, int section) override;
  std::shared_ptr<views::CollectionViewCell> cellForItemAt(views::CollectionView&,
                                                           const views::IndexPath&) override;
  std::optional<views::Size> sizeForItemAt(views::CollectionView&, views::CollectionViewLayout&,
                                           const views::IndexPath&) override;

 private:
  // Set by the first navigation tap and cleared when the tab appears again, so that a second
  // quick tap does not queue a second screen behind the first.
  bool navigating_ = false;
};
