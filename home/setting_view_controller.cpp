/*
 * Shows the settings list and acts on its taps. dataSouce decides which rows exist and in what
 * order; counting, filling and tapping all go through it, so a row is known by its type and not by
 * its position. The Apple Health row is the one whose look depends on outside state, so the list
 * is reloaded whenever the screen is about to appear. A tap on that row leads to one of three
 * outcomes, depending on how far the connection has got.
 */
#include "home/setting_view_controller.h"

#include <string>

#include "activity/apple_health_authorization_view_controller.h"
#include "activity/apple_health_settings_guide_view_controller.h"
#include "basics/design_style.h"
#include "basics/localization.h"
#include "basics/screen_metrics.h"
#include "health/health_kit_manager.h"
#include "home/apple_health_connection.h"
#include "home/feedback_view_controller.h"
#include "home/setting_list_cell.h"
#include "platform/core/value.h"
#include "platform/graphics/image.h"
#include "platform/views/layout_constraint.h"
#include "platform/views/navigation_controller.h"
#include "services/upload_point.h"
#include "ui/app_routes.h"
#include "ui/content_site_address.h"
#include "ui/evaluate_alert_view.h"
#include "ui/toast.h"
#include "ui/web_view_controller.h"

using design_style::scaled;
using Point = Tavrillon_UploadPointType_QX;
using Type = Tavrillon_SettingViewController::Tavrillon_SettingType;

namespace {

constexpr const char* kTitle = "Setting";
constexpr const char* kPosition = "setting";
// The key carries a left quotation mark for the apostrophe; the table's text corrects it.
constexpr const char* kConnectedToast = "You\u2018re connected.";
constexpr double kToastSeconds = 2;
constexpr const char* kPrivacyPath = "/tavrillon/privacy";

constexpr double kListTop = 30;
constexpr double kRowWidth = 370;
constexpr double kRowHeight = 76;

struct Row {
  const char* icon;
  const char* title;
};

// Gives a row its image name and its title, which is a localisation key and must go through
// localized before it is shown.
Row rowOf(Type type) {
  switch (type) {
    case Type::appleHealth:
      return {"setting_cell_watch", "Apple Health"};
    case Type::rate:
      return {"qxs_set_rate", "Rating us"};
    case Type::feedback:
      return {"qxs_set_feedback", "Feedback"};
    case Type::privacy:
      return {"qxs_set_privacy", "Privacy"};
  }
  // Reached only by a value outside the four cases; empty strings keep the callers from handling
  // null pointers.
  return {"", ""};
}

// The state is sent as the text "1" or "0", not as a boolean. A partial connection counts as "0".
core::Value connectionParams(bool full) {
  return core::Value{{"position", kPosition}, {"is_connected", full ? "1" : "0"}};
}

}  // namespace

void Tavrillon_SettingViewController::viewDidLoad() {
  Tavrillon_BaseViewController::viewDidLoad();
  if (qxs_myNav) qxs_myNav->qxs_titleLabel->setText(localized(kTitle));

  auto layout = views::CollectionViewFlowLayout::make();
  // The list's height below counts rows alone, so any spacing or section inset would push the last
  // row out of view.
  layout->setMinimumLineSpacing(0);
  layout->setMinimumInteritemSpacing(0);
  layout->setSectionInset({0, 0, 0, 0});
  collectionView = views::CollectionView::make({}, layout);
  collectionView->setBackgroundColor(views::Color::white());
  collectionView->layer().setCornerRadius(scaled(20));
  collectionView->setClipsToBounds(true);
  auto self = std::static_pointer_cast<Tavrillon_SettingViewController>(shared_from_this());
  collectionView->setDelegate(std::static_pointer_cast<views::CollectionViewDelegate>(self));
  collectionView->setDataSource(std::static_pointer_cast<views::CollectionViewDataSource>(self));
  collectionView->registerCell<Tavrillon_SettingListCell>(
      Tavrillon_SettingListCell::kReuseIdentifier);
  view()->addSubview(collectionView);
  // The list is exactly as tall as its rows: four of them make 4 x 76 = 304 design points. This is
  // worked out once, so dataSouce must be filled before the view loads, and a later change in its
  // length would need a new height.
  const double height = scaled(kRowHeight) * static_cast<double>(dataSouce.size());
  collectionView->makeConstraints([height](views::ConstraintMaker& make) {
    make.centerX.equalToSuperview();
    make.width.equalTo(scaled(kRowWidth));
    make.top.equalToSuperview().offset(navigationBarHeight() + scaled(kListTop));
    make.height.equalTo(height);
  });
}

void Tavrillon_SettingViewController::viewWillAppear(bool animated) {
  Tavrillon_BaseViewController::viewWillAppear(animated);
  // Also runs on return from a pushed screen, so the badge picks up a connection made there.
  if (collectionView) collectionView->reloadData();
  // Sent on each appearance, with the state as it is at that moment.
  Tavrillon_UploadPoint_QX::track(Point::connect_apple_show,
                                  connectionParams(isAppleHealthFullyConnected()));
}

int Tavrillon_SettingViewController::numberOfItemsInSection(views::CollectionView&, int) {
  return static_cast<int>(dataSouce.size());
}

std::shared_ptr<views::CollectionViewCell> Tavrillon_SettingViewController::cellForItemAt(
    views::CollectionView& collection, const views::IndexPath& indexPath) {
  auto cell = collection.dequeueReusableCell<Tavrillon_SettingListCell>(
      Tavrillon_SettingListCell::kReuseIdentifier, indexPath);
  // A missing cell is replaced by a plain one, so the collection view never gets null; a path out
  // of range returns the dequeued row unfilled.
  if (!cell || indexPath.item < 0 || indexPath.item >= static_cast<int>(dataSouce.size())) {
    return cell ? cell : std::make_shared<views::CollectionViewCell>();
  }
  const Type type = dataSouce[static_cast<std::size_t>(indexPath.item)];
  const Row row = rowOf(type);
  cell->qxs_iconIMG->setImage(gfx::Image::named(row.icon));
  cell->qxs_titleLabel->setText(localized(row.title));
  // The last row has no line under it: with four rows, item 3 gives 3 + 1 = 4 and hides it. It is
  // set either way, since a reused row may come from another place in the list.
  cell->qxs_sepView->setHidden(indexPath.item + 1 == static_cast<int>(dataSouce.size()));
  // The type is tested first, so the connection is looked up for the Apple Health row alone. Other
  // rows hide the badge explicitly, in case the reused cell was showing it.
  cell->qxs_connectedView->setHidden(!(type == Type::appleHealth && isAppleHealthFullyConnected()));
  return cell;
}

std::optional<views::Size> Tavrillon_SettingViewController::sizeForItemAt(
    views::CollectionView&, views::CollectionViewLayout&, const views::IndexPath&) {
  // As wide as the list itself, so there is one row to a line.
  return views::Size{scaled(kRowWidth), scaled(kRowHeight)};
}

void Tavrillon_SettingViewController::didSelectItemAt(views::CollectionView&,
                                                      const views::IndexPath& indexPath) {
  if (indexPath.item < 0 || indexPath.item >= static_cast<int>(dataSouce.size())) return;
  switch (dataSouce[static_cast<std::size_t>(indexPath.item)]) {
    case Type::appleHealth:
      openAppleHealth();
      break;
    case Type::rate:
      showRatingPromptAlways();
      break;
    case Type::feedback:
      push(std::make_shared<Tavrillon_FeedbackViewController>());
      break;
    case Type::privacy:
      // The page's title uses the same key as the row, so the two read alike in every language.
      Tavrillon_WebViewController::open(*this, localized("Privacy"),
                                        contentSiteAddress(kPrivacyPath));
      break;
  }
}

void Tavrillon_SettingViewController::openAppleHealth() {
  // The order of the tests matters. No connection leads to the authorization screen, a partial one
  // to the settings guide, and a full one to a short message. With the second test first, a user
  // who has not connected at all could be sent to the guide.
  if (!Tavrillon_HealthKitManager_QX::isConnected()) {
    Tavrillon_UploadPoint_QX::track(Point::click_connect_apple, connectionParams(false));
    push(std::make_shared<Tavrillon_AppleHealthAuthorizationViewController>());
    return;
  }
  if (!isAppleHealthFullyConnected()) {
    // Reported like the case above, so the two events carry the same parameters although different
    // screens follow.
    Tavrillon_UploadPoint_QX::track(Point::click_connect_apple, connectionParams(false));
    push(std::make_shared<Tavrillon_AppleHealthSettingsGuideViewController>());
    return;
  }
  Tavrillon_UploadPoint_QX::track(Point::click_connect_apple, connectionParams(true));
  showToast(localized(kConnectedToast), view(), kToastSeconds);
}

void Tavrillon_SettingViewController::push(const std::shared_ptr<views::ViewController>& screen) {
  // Without a navigation controller nothing opens, and the new screen is released once the caller
  // lets go of it.
  if (auto navigation = navigationController()) navigation->pushViewController(screen, true);
}

void Tavrillon_SettingViewController::showRatingPromptAlways() {
  // Unlike the prompt offered on its own, a tap here shows it whatever the server's switch and
  // even after the user has rated.
  auto window = appFirstWindow();
  // With no window there is nothing to show the prompt on, so the tap does nothing.
  if (!window) return;
  // Added to the window and sized to the whole screen, so it lies over the navigation bar too, not
  // just over this screen's view.
  window->addSubview(Tavrillon_Evaluate_AlertView::make(screenBounds()));
}
