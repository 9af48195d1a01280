#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "home/info_web_type.h"
#include "platform/views/collection_view.h"
#include "platform/views/collection_view_flow_layout.h"
#include "platform/views/image_view.h"
#include "platform/views/label.h"
#include "ui/base_view_controller.h"
#include "ui/built_on_first_use.h"

// A section title of the info tab.
class WQ_InfoHeaderView : public Tavrillon_BuiltOnFirstUse<views::CollectionReusableView> {
 public:
  static constexpr const char* kReuseIdentifier = "WQ_InfoHeaderView";

  using Tavrillon_BuiltOnFirstUse::Tavrillon_BuiltOnFirstUse;
  const char* className() const override { return "WQ_InfoHeaderView"; }

  // The title is shown as given.
  void configure(const std::string& title, const gfx::Font& font);

  std::shared_ptr<views::Label> titleLB;

 protected:
  void build() override;
};

// One article of the info tab: its title and summary beside its picture.
class Tavrillon_InfoWeb_SubCell : public Tavrillon_BuiltOnFirstUse<views::CollectionViewCell> {
 public:
  static constexpr const char* kReuseIdentifier = "Tavrillon_InfoWeb_SubCell";

  using Tavrillon_BuiltOnFirstUse::Tavrillon_BuiltOnFirstUse;
  const char* className() const override { return "Tavrillon_InfoWeb_SubCell"; }

  void configure(Tavrillon_InfoWebType type);

  std::shared_ptr<views::ImageView> qxs_imageView;
  std::shared_ptr<views::Label> qxs_titleLabel;
  std::shared_ptr<views::Label> qxs_descLabel;

 protected:
  void build() override;
};

// The info tab, third of the tab bar: the healthy-food strip, then the health articles in four
// sections of three. A tapped article opens its page of the content site in the web page screen.
// Nothing here is stored or changes while the screen lives. Main thread only.
class Tavrillon_InfoViewController : public Tavrillon_BaseViewController,
                                     public views::CollectionViewDataSource,
                                     public views::CollectionViewDelegateFlowLayout {
 public:
  const char* className() const override { return "Tavrillon_InfoViewController"; }

  void viewDidLoad() override;

  // A tapped item: an article opens its page; the food strip's section opens nothing.
  void openArticle(const views::IndexPath& indexPath);

  std::shared_ptr<views::CollectionView> infoCV;
  // Section titles (the localisation's keys) with their articles; the first, "Healthy Foods",
  // has none and shows the food strip.
  std::vector<std::pair<std::string, std::vector<Tavrillon_InfoWebType>>> infoArray;

  int numberOfSections(views::CollectionView&) override;
  int numberOfItemsInSection(views::CollectionView&, int section) override;
  std::shared_ptr<views::CollectionViewCell> cellForItemAt(views::CollectionView&,
                                                           const views::IndexPath&) override;
  std::shared_ptr<views::CollectionReusableView> viewForSupplementaryElementOfKind(
      views::CollectionView&, const std::string& kind, const views::IndexPath&) override;
  std::optional<views::Size> sizeForItemAt(views::CollectionView&, views::CollectionViewLayout&,
                                           const views::IndexPath&) override;
  std::optional<views::Size> referenceSizeForHeaderInSection(views::CollectionView&,
                                                             views::CollectionViewLayout&,
                                                             int section) override;
  std::optional<views::EdgeInsets> insetForSectionAt(views::CollectionView&,
                                                     views::CollectionViewLayout&,
                                                     int section) override;
  void didSelectItemAt(views::CollectionView&, const views::IndexPath&) override;
};
