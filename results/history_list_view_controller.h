#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "basics/health_vocabulary.h"
#include "platform/views/collection_view.h"
#include "platform/views/collection_view_flow_layout.h"
#include "records/durable_write.h"
#include "records/my_model_protocol.h"
#include "ui/base_view_controller.h"

namespace views {
class AlertController;
}

// Every stored record of one kind, newest first, one row each. A tap opens the record in the
// result screen; a long press offers "Delete", which takes the record out of the health store
// (heart rate, blood pressure and blood sugar, which the application writes there) and then out
// of its record cache. Under the card layout "vip_function_b_115" the pressure, sugar and BMI
// lists begin with the trend card of their kind and a count row. The creator sets qxs_type before
// the screen is shown. Main thread only.
class Tavrillon_HistoryListViewController : public Tavrillon_BaseViewController,
                                            public views::CollectionViewDataSource,
                                            public views::CollectionViewDelegateFlowLayout {
 public:
  const char* className() const override { return "Tavrillon_HistoryListViewController"; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  Tavrillon_HealthResultType qxs_type = Tavrillon_HealthResultType::bmi;
  // The records of the kind, newest first; records of equal time in their stored order. Heart
  // records come without their readings and intervals until their row is opened.
  std::vector<std::shared_ptr<Tavrillon_MyModelProtocol>> qxs_dataSource;
  std::shared_ptr<views::CollectionView> qxs_collectionView;

  // The record behind an item; none for the header items and past the end.
  std::optional<std::size_t> recordIndex(const views::IndexPath& indexPath) const;
  // Reads the records from the cache, takes the header rule anew and reloads the list.
  void loadRecords();
  // Takes the record out of the health store and then out of its cache (BMI records at once);
  // an error of the health store is shown and changes nothing, and so does a deletion that could
  // not be written (a toast says so). A record already on its way out is not sent again.
  void deleteRecord(const std::shared_ptr<Tavrillon_MyModelProtocol>& record);
  // Removes the record's cache entry and reloads: of listed records saved within one second
  // without an id, the entry of this one; for a record not listed, the first matching entry.
  void removeCachedRecord(const Tavrillon_MyModelProtocol& record);
  // The number of header items in front of the records, as the last loadRecords found it.
  int headerCount() const { return headerCount_; }
  // Whether a deletion of the record waits for the health store's answer.
  bool isDeleting(const Tavrillon_MyModelProtocol& record) const;

  // Whether the list of `type` begins with the trend card and the count row under the stored
  // card layout.
  static bool showsHeader(Tavrillon_HealthResultType type);

  int numberOfItemsInSection(views::CollectionView&, int section) override;
  std::shared_ptr<views::CollectionViewCell> cellForItemAt(
      views::CollectionView& collection, const views::IndexPath& indexPath) override;
  std::optional<views::Size> sizeForItemAt(views::CollectionView&, views::CollectionViewLayout&,
                                           const views::IndexPath& indexPath) override;
  void didSelectItemAt(views::CollectionView&, const views::IndexPath& indexPath) override;
  std::optional<views::ContextMenuConfiguration> contextMenuConfigurationForItemAt(
      views::CollectionView&, const views::IndexPath& indexPath, views::Point point) override;

 private:
  // The listed record that is the same stored record as `record`, if any is listed still.
  std::shared_ptr<Tavrillon_MyModelProtocol> listedRecord(
      const std::shared_ptr<Tavrillon_MyModelProtocol>& record) const;
  // How many listed records of the same identity (see the cache's deletion) come before it: its
  // place among their cache entries.
  std::size_t occurrenceOf(const Tavrillon_MyModelProtocol& record) const;
  void deletionAnswered(const std::shared_ptr<Tavrillon_MyModelProtocol>& record,
                        const std::optional<std::string>& error,
                        std::optional<records::WriteFailure> notWritten);
  // Presents the oldest waiting error unless the alert of an earlier one is still up.
  void showNextError();

  // Taken once per load, so that counts, cells, sizes and taps agree until the next one even
  // when the card layout is first stored while the list shows.
  int headerCount_ = 0;
  // The listed heart records whose readings and intervals are not read yet.
  std::unordered_set<const Tavrillon_MyModelProtocol*> withoutReadings_;
  // Identities of the records whose health-store deletion has not been answered yet.
  std::set<std::string> deleting_;
  // Errors of deletions answered while the alert of an earlier one came, showed or went away:
  // the view kit presents nothing over a presentation or during its transition, so each waits
  // for the one before it to close.
  std::deque<std::string> waitingErrors_;
  std::weak_ptr<views::AlertController> errorAlert_;
};
