/*
 * Runs the info tab as one collection view driven by infoArray, where an entry's index is its
 * section number. viewDidLoad fills the array first; the counting, cell, header, inset and tap
 * methods then look sections up in it. Section 0 is the exception throughout: its article list is
 * empty, yet it reports one item, the food strip. In the other sections an item leads to an
 * article type, which gives the cell its picture and texts and a tap its page. Headers and article
 * cells make their subviews in build, which configure asks for before it touches them.
 */
#include "home/info_view_controller.h"

#include "basics/design_style.h"
#include "basics/localization.h"
#include "home/info_food_cell.h"
#include "platform/graphics/image.h"
#include "platform/views/layout_constraint.h"
#include "platform/views/navigation_controller.h"
#include "services/upload_point.h"
#include "ui/web_view_controller.h"

using design_style::scaled;

namespace {

// Stands in a label between build and the first configure, which replaces it.
constexpr const char* kPlaceholder = "--";
// Above the first header, in points on every screen width.
constexpr double kContentTop = 44;
// The widest an article's title and summary may be, in design points.
constexpr double kTextWidth = 206;

gfx::Color secondaryText() {
  return gfx::Color::rgb255(89, 91, 90);
}

}  // namespace

// ---- the section header ----

void WQ_InfoHeaderView::build() {
  setBackgroundColor(gfx::Color::clear());
  titleLB = views::Label::make();
  titleLB->setText(kPlaceholder);
  titleLB->setTextColor(design_style::ink());
  addSubview(titleLB);
  // The title ends 19 + 28 = 47 design points down, which leaves 33 below it in the first header
  // (80 high) and 20 in the others (67 high).
  titleLB->makeConstraints([](views::ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(16));
    make.trailing.equalToSuperview().offset(-scaled(16));
    make.top.equalToSuperview().offset(scaled(19));
    make.height.equalTo(scaled(28));
  });
}

void WQ_InfoHeaderView::configure(const std::string& title, const gfx::Font& font) {
  // Has to come first: titleLB is made in build, so setting its text earlier would go through a
  // null pointer.
  ensureBuilt();
  titleLB->setText(title);
  titleLB->setFont(font);
}

// ---- one article ----

void Tavrillon_InfoWeb_SubCell::build() {
  const auto& content = contentView();
  content->setBackgroundColor(gfx::Color::white());
  content->layer().setCornerRadius(scaled(20));
  content->setClipsToBounds(true);

  qxs_imageView = views::ImageView::make();
  qxs_imageView->setContentMode(views::ContentMode::scaleAspectFill);
  qxs_imageView->layer().setCornerRadius(scaled(16));
  // An aspect-fill picture can be larger than its view, so without clipping it would spill over
  // the text and past the rounded corners.
  qxs_imageView->setClipsToBounds(true);
  content->addSubview(qxs_imageView);
  // In a row 148 high, the centred picture of 124 keeps 12 above and below, the same as its
  // trailing margin.
  qxs_imageView->makeConstraints([](views::ConstraintMaker& make) {
    make.trailing.equalToSuperview().offset(-scaled(12));
    make.centerY.equalToSuperview();
    make.width.equalTo(scaled(120));
    make.height.equalTo(scaled(124));
  });

  qxs_titleLabel = views::Label::make();
  qxs_titleLabel->setText(kPlaceholder);
  qxs_titleLabel->setFont(gfx::Font::system(scaled(18), gfx::FontWeight::bold));
  qxs_titleLabel->setTextColor(design_style::ink());
  qxs_titleLabel->setNumberOfLines(2);
  // Wrapped at the widest the label may be, whatever text a reused row showed before.
  qxs_titleLabel->setPreferredMaxLayoutWidth(scaled(kTextWidth));
  content->addSubview(qxs_titleLabel);
  qxs_titleLabel->makeConstraints([](views::ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(16));
    make.top.equalToSuperview().offset(scaled(14));
    // Text may reach 16 + 206 = 222, and the picture begins at 370 - 12 - 120 = 238, so 16 design
    // points stay free between them. Widening either one eats into that gap.
    make.width.lessThanOrEqualTo(scaled(kTextWidth));
    // The height is fixed for two lines, so the summary's place does not depend on how long the
    // title is.
    make.height.equalTo(scaled(48));
  });

  qxs_descLabel = views::Label::make();
  qxs_descLabel->setText(kPlaceholder);
  qxs_descLabel->setFont(gfx::Font::system(scaled(14), gfx::FontWeight::regular));
  qxs_descLabel->setTextColor(secondaryText());
  qxs_descLabel->setNumberOfLines(3);
  qxs_descLabel->setPreferredMaxLayoutWidth(scaled(kTextWidth));
  content->addSubview(qxs_descLabel);
  qxs_descLabel->makeConstraints([](views::ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(16));
    // The title ends at 14 + 48 = 62, so the summary starts 6 lower. It ends at 68 + 66 = 134,
    // leaving 14 below it in a row of 148, as above the title.
    make.top.equalToSuperview().offset(scaled(68));
    make.width.lessThanOrEqualTo(scaled(kTextWidth));
    make.height.equalTo(scaled(66));
  });
}

// Sets the picture and both texts on every call, so nothing of an earlier article stays in a
// reused row.
void Tavrillon_InfoWeb_SubCell::configure(Tavrillon_InfoWebType type) {
  ensureBuilt();
  // imageName returns a string_view, which does not turn into a std::string by itself, hence the
  // explicit copy.
  qxs_imageView->setImage(gfx::Image::named(std::string(imageName(type))));
  qxs_titleLabel->setText(localized(articleTitle(type)));
  qxs_descLabel->setText(localized(articleSummary(type)));
}

// ---- the screen ----

void Tavrillon_InfoViewController::viewDidLoad() {
  Tavrillon_BaseViewController::viewDidLoad();
  // Counted when the view loads, not each time the tab is shown again.
  Tavrillon_UploadPoint_QX::track(Tavrillon_UploadPointType_QX::info_page_show);

  using T = Tavrillon_InfoWebType;
  // Filled before the data source is set below, so the view's first questions find all five
  // sections. The order here is the order on screen, and the food entry must stay first because
  // the other methods test for section 0.
  infoArray = {
      {"Healthy Foods", {}},
      {"Heart Rate", {T::heart1, T::heart2, T::heart3}},
      {"Blood Pressure", {T::pressure1, T::pressure2, T::pressure3}},
      {"Blood Sugar", {T::sugar1, T::sugar2, T::sugar3}},
      {"BMI", {T::bmi1, T::bmi2, T::bmi3}},
  };

  view()->setBackgroundColor(gfx::Color::rgb255(244, 247, 255));
  auto layout = views::CollectionViewFlowLayout::make();
  layout->setMinimumLineSpacing(scaled(12));
  layout->setMinimumInteritemSpacing(scaled(12));
  infoCV = views::CollectionView::make({}, layout);
  infoCV->setContentInset({kContentTop, 0, 0, 0});
  infoCV->setBackgroundColor(gfx::Color::clear());
  // shared_from_this needs the screen to be owned by a shared_ptr already; otherwise it throws.
  auto self = std::static_pointer_cast<Tavrillon_InfoViewController>(shared_from_this());
  infoCV->setDelegate(std::static_pointer_cast<views::CollectionViewDelegate>(self));
  infoCV->setDataSource(std::static_pointer_cast<views::CollectionViewDataSource>(self));
  // A type must be registered under the same identifier that the dequeue calls use, before the
  // first row or header is asked for.
  infoCV->registerSupplementaryView<WQ_InfoHeaderView>(views::element_kind::sectionHeader,
                                                       WQ_InfoHeaderView::kReuseIdentifier);
  infoCV->registerCell<Tavrillon_InfoFoodCell>(Tavrillon_InfoFoodCell::kReuseIdentifier);
  infoCV->registerCell<Tavrillon_InfoWeb_SubCell>(Tavrillon_InfoWeb_SubCell::kReuseIdentifier);
  // Keeps the view from adding the safe area to its inset, so the first header's place depends on
  // kContentTop alone.
  infoCV->setContentInsetAdjustmentBehavior(views::ContentInsetAdjustmentBehavior::never);
  view()->addSubview(infoCV);
  infoCV->makeConstraints([](views::ConstraintMaker& make) { make.edges.equalToSuperview(); });
}

// Turns an index path into an article. Section 2, item 1 gives pressure2, so "More about Blood
// Pressure" opens. Section 0 and paths outside infoArray return early, with nothing counted or
// opened.
void Tavrillon_InfoViewController::openArticle(const views::IndexPath& indexPath) {
  if (indexPath.section <= 0 || indexPath.section >= static_cast<int>(infoArray.size())) return;
  const auto& articles = infoArray[static_cast<std::size_t>(indexPath.section)].second;
  if (indexPath.item < 0 || indexPath.item >= static_cast<int>(articles.size())) return;
  const Tavrillon_InfoWebType type = articles[static_cast<std::size_t>(indexPath.item)];
  Tavrillon_UploadPoint_QX::track(Tavrillon_UploadPointType_QX::click_news);
  Tavrillon_WebViewController::open(*this, localized(articleTitle(type)), pageURL(type));
}

int Tavrillon_InfoViewController::numberOfSections(views::CollectionView&) {
  return static_cast<int>(infoArray.size());
}

int Tavrillon_InfoViewController::numberOfItemsInSection(views::CollectionView&, int section) {
  // The strip's article list is empty, so its size would give 0 items and the strip would never
  // appear.
  if (section == 0) return 1;
  if (section < 0 || section >= static_cast<int>(infoArray.size())) return 0;
  return static_cast<int>(infoArray[static_cast<std::size_t>(section)].second.size());
}

std::shared_ptr<views::CollectionViewCell> Tavrillon_InfoViewController::cellForItemAt(
    views::CollectionView& collection, const views::IndexPath& indexPath) {
  if (indexPath.section == 0) {
    // The strip takes nothing from infoArray, so it is returned as dequeued.
    return collection.dequeueReusableCell(Tavrillon_InfoFoodCell::kReuseIdentifier, indexPath);
  }
  auto cell = collection.dequeueReusableCell<Tavrillon_InfoWeb_SubCell>(
      Tavrillon_InfoWeb_SubCell::kReuseIdentifier, indexPath);
  // at() throws for a section outside the array; an item outside the section only leaves the cell
  // unfilled.
  const auto& articles = infoArray.at(static_cast<std::size_t>(indexPath.section)).second;
  if (cell && indexPath.item >= 0 && indexPath.item < static_cast<int>(articles.size()))
    cell->configure(articles[static_cast<std::size_t>(indexPath.item)]);
  return cell;
}

std::shared_ptr<views::CollectionReusableView>
Tavrillon_InfoViewController::viewForSupplementaryElementOfKind(views::CollectionView& collection,
                                                                const std::string& kind,
                                                                const views::IndexPath& indexPath) {
  auto view = collection.dequeueReusableSupplementaryView(kind, WQ_InfoHeaderView::kReuseIdentifier,
                                                          indexPath);
  // Gives null both for a missing view and for one of another type; the view is then passed on
  // untouched.
  auto header = std::dynamic_pointer_cast<WQ_InfoHeaderView>(view);
  if (!header || indexPath.section < 0 || indexPath.section >= static_cast<int>(infoArray.size()))
    return view;
  // The font is set on every configuration: a reused header may have shown the other kind.
  header->configure(
      localized(infoArray[static_cast<std::size_t>(indexPath.section)].first),
      gfx::Font::system(scaled(indexPath.section == 0 ? 28 : 22), gfx::FontWeight::bold));
  return view;
}

std::optional<views::Size> Tavrillon_InfoViewController::sizeForItemAt(
    views::CollectionView& collection, views::CollectionViewLayout&,
    const views::IndexPath& indexPath) {
  if (indexPath.section == 0) {
    // The collection's width is already in real points, so only the height is scaled.
    return views::Size{collection.frame().width(), scaled(Tavrillon_InfoFoodCellItem::kHeight)};
  }
  return views::Size{scaled(370), scaled(148)};
}

std::optional<views::Size> Tavrillon_InfoViewController::referenceSizeForHeaderInSection(
    views::CollectionView& collection, views::CollectionViewLayout&, int section) {
  return views::Size{collection.frame().width(), scaled(section == 0 ? 80 : 67)};
}

std::optional<views::EdgeInsets> Tavrillon_InfoViewController::insetForSectionAt(
    views::CollectionView&, views::CollectionViewLayout&, int section) {
  // The size becomes an int before 1 is taken off, so an empty array gives -1, which matches no
  // section, rather than wrapping round. With five sections the last is 4, and its extra space
  // below lets the final article scroll up from the bottom edge.
  const bool last = section == static_cast<int>(infoArray.size()) - 1;
  return views::EdgeInsets{0, 0, last ? scaled(120) : 0, 0};
}

void Tavrillon_InfoViewController::didSelectItemAt(views::CollectionView& collection,
                                                   const views::IndexPath& indexPath) {
  // Done for the strip as well, before openArticle turns it away, so no item stays selected on
  // return from a page.
  collection.deselectItem(indexPath, false);
  openArticle(indexPath);
}
