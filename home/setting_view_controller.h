#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/views/collection_view.h"
#include "platform/views/collection_view_flow_layout.h"
#include "ui/base_view_controller.h"

// The settings screen the home screen's gear opens: a short white list with the rating prompt,
// the Apple Health connection (its badge while the connection is full), the feedback form and
// the privacy page. It stores nothing; the connection is read afresh at every appearance and
// tap, so a connection made on a screen it opened shows as soon as the list is back. Main thread
// only.
class Tavrillon_SettingViewController : public Tavrillon_BaseViewController,
                                        public views::CollectionViewDataSource,
                                        public views::CollectionViewDelegateFlowLayout {
 public:
  enum class Tavrillon_SettingType : std::uint8_t { appleHealth, rate, feedback, privacy };

  const char* className() const override { return "Tavrillon_SettingViewController"; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // Fully connected: a toast and nothing else; connected short of full access: the settings
  // guide; not connected: the access request. Event 121 in every case.
  void openAppleHealth();

  int numberOfItemsInSection(views::CollectionView&, int section) override;
  std::shared_ptr<views::CollectionViewCell> cellForItemAt(views::CollectionView&,
                                                           const views::IndexPath&) override;
  std::optional<views::Size> sizeForItemAt(views::CollectionView&, views::CollectionViewLayout&,
                                           const views::IndexPath&) override;
  void didSelectItemAt(views::CollectionView&, const views::IndexPath&) override;

  std::shared_ptr<views::CollectionView> collectionView;
  // The rows top to bottom; not in the order of the enumeration.
  const std::vector<Tavrillon_SettingType> dataSouce = {
      Tavrillon_SettingType::rate, Tavrillon_SettingType::appleHealth,
      Tavrillon_SettingType::feedback, Tavrillon_SettingType::privacy};

 private:
  // Pushed, animated, onto the screen's navigation controller; nothing without one.
  void push(const std::shared_ptr<views::ViewController>& screen);
  void showRatingPromptAlways();
};
