#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/views/context_menu.h"
#include "platform/views/index_path.h"
#include "platform/views/reuse_queue.h"
#include "platform/views/scroll_view.h"
#include "platform/views/selection.h"

namespace views {

class TableView;

enum class TableViewCellSelectionStyle { none, gray };
enum class TableViewCellSeparatorStyle { none, singleLine };

// A row of a table view: its own views go into contentView; textLabel is made on first use.
// A thin separator line runs along its bottom unless it is the last row of its section.
class TableViewCell : public View {
 public:
  explicit TableViewCell(const Rect& frame = {});
  const char* className() const override { return "TableViewCell"; }

  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  virtual void prepareForReuse() {}
  const std::shared_ptr<View>& contentView() const { return contentView_; }
  const std::shared_ptr<Label>& textLabel();
  TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
  void setSelectionStyle(TableViewCellSelectionStyle style);
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected);

  void layoutSubviews() override;
  void didMoveToSuperview() override;

 private:
  friend class TableView;
  void attach();
  void setSeparator(bool shown, const EdgeInsets& inset, const Color& color);
  std::string reuseIdentifier_;
  std::shared_ptr<View> contentView_;
  std::shared_ptr<Label> textLabel_;
  std::shared_ptr<Layer> separator_;
  EdgeInsets separatorInset_;
  TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::gray;
  bool selected_ = false;
};

class TableViewDataSource {
 public:
  virtual ~TableViewDataSource() = default;
  virtual int numberOfSections(TableView&) { return 1; }
  virtual int numberOfRowsInSection(TableView&, int section) = 0;
  virtual std::shared_ptr<TableViewCell> cellForRowAt(TableView&, const IndexPath& indexPath) = 0;
  // A plain header (footer) showing the title, when no view is given for it.
  virtual std::optional<std::string> titleForHeaderInSection(TableView&, int section) {
    (void)section;
    return std::nullopt;
  }
  virtual std::optional<std::string> titleForFooterInSection(TableView&, int section) {
    (void)section;
    return std::nullopt;
  }
};

// Also the table view's scroll view delegate; nullopt keeps the table's own value.
class TableViewDelegate : public ScrollViewDelegate {
 public:
  virtual std::optional<double> heightForRowAt(TableView&, const IndexPath&) {
    return std::nullopt;
  }
  virtual std::optional<double> heightForHeaderInSection(TableView&, int section) {
    (void)section;
    return std::nullopt;
  }
  virtual std::optional<double> heightForFooterInSection(TableView&, int section) {
    (void)section;
    return std::nullopt;
  }
  virtual std::shared_ptr<View> viewForHeaderInSection(TableView&, int section) {
    (void)section;
    return nullptr;
  }
  virtual std::shared_ptr<View> viewForFooterInSection(TableView&, int section) {
    (void)section;
    return nullptr;
  }
  virtual bool shouldSelectRowAt(TableView&, const IndexPath&) { return true; }
  virtual void didSelectRowAt(TableView&, const IndexPath&) {}
  virtual void didDeselectRowAt(TableView&, const IndexPath&) {}
  virtual void willDisplayCell(TableView&, TableViewCell&, const IndexPath&) {}
  virtual std::optional<ContextMenuConfiguration> contextMenuConfigurationForRowAt(TableView&,
                                                                                   const IndexPath&,
                                                                                   Point point) {
    (void)point;
    return std::nullopt;
  }
};

// The phone's plain table view: sections of full-width rows stacked top to bottom, each section
// under its header and over its footer, with an optional table header and footer view. As with
// the collection view, only rows on screen exist; the others wait in reuse queues.
class TableView : public ScrollView {
 public:
  using CellFactory = std::function<std::shared_ptr<TableViewCell>(const Rect&)>;

  static std::shared_ptr<TableView> make(const Rect& frame = {}) {
    return std::make_shared<TableView>(frame);
  }
  explicit TableView(const Rect& frame = {});
  const char* className() const override { return "TableView"; }

  static constexpr double kDefaultRowHeight = 44;
  static constexpr double kDefaultHeaderHeight = 28;

  std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(std::weak_ptr<TableViewDataSource> dataSource);
  std::shared_ptr<TableViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<TableViewDelegate> delegate);

  double rowHeight() const { return rowHeight_; }
  void setRowHeight(double height);
  // Used for sections that have a title or a view and no height from the delegate.
  double sectionHeaderHeight() const { return headerHeight_; }
  void setSectionHeaderHeight(double height);
  double sectionFooterHeight() const { return footerHeight_; }
  void setSectionFooterHeight(double height);
  TableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
  void setSeparatorStyle(TableViewCellSeparatorStyle style);
  Color separatorColor() const { return separatorColor_; }
  void setSeparatorColor(const Color& color);
  EdgeInsets separatorInset() const { return separatorInset_; }
  void setSeparatorInset(const EdgeInsets& inset);
  // Above the first section and below the last, at their own heights and the table's width.
  const std::shared_ptr<View>& tableHeaderView() const { return tableHeader_; }
  void setTableHeaderView(std::shared_ptr<View> view);
  const std::shared_ptr<View>& tableFooterView() const { return tableFooter_; }
  void setTableFooterView(std::shared_ptr<View> view);

  void registerCell(const std::string& identifier, CellFactory factory);
  template <class T>
  void registerCell(const std::string& identifier) {
    registerCell(identifier, [](const Rect& f) { return std::make_shared<T>(f); });
  }
  // Never null: an unregistered identifier is logged and gets a plain cell.
  std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& identifier,
                                                     const IndexPath& indexPath);
  template <class T>
  std::shared_ptr<T> dequeueReusableCell(const std::string& identifier,
                                         const IndexPath& indexPath) {
    return std::dynamic_pointer_cast<T>(dequeueReusableCell(identifier, indexPath));
  }

  void reloadData();
  int numberOfSections();
  int numberOfRowsInSection(int section);
  Rect rectForRow(const IndexPath& indexPath);
  Rect rectForHeaderInSection(int section);
  Rect rectForFooterInSection(int section);
  std::optional<IndexPath> indexPathForRowAt(Point point);
  std::shared_ptr<TableViewCell> cellForRow(const IndexPath& indexPath) const;
  std::vector<std::shared_ptr<TableViewCell>> visibleCells() const;
  std::vector<IndexPath> indexPathsForVisibleRows() const;
  std::shared_ptr<View> headerView(int section) const;

  bool allowsSelection() const { return allowsSelection_; }
  void setAllowsSelection(bool allows) { allowsSelection_ = allows; }
  bool allowsMultipleSelection() const { return allowsMultiple_; }
  void setAllowsMultipleSelection(bool allows) { allowsMultiple_ = allows; }
  void selectRow(std::optional<IndexPath> indexPath, bool animated, ScrollPosition position);
  void deselectRow(const IndexPath& indexPath, bool animated);
  std::optional<IndexPath> indexPathForSelectedRow() const;
  std::vector<IndexPath> indexPathsForSelectedRows() const;
  void scrollToRow(const IndexPath& indexPath, ScrollPosition position, bool animated);

  std::shared_ptr<ContextMenuView> presentedContextMenu() const { return menu_.lock(); }

  void layoutSubviews() override;

 protected:
  void contentOffsetDidChange() override;
  void boundsSizeDidChange() override;

 private:
  struct Section {
    double top = 0;  // header top
    double header = 0, footer = 0;
    std::vector<double> rowTops;  // each row's top; one more entry for the end of the last row
  };
  void attachGestures();
  void computeGeometry();
  void invalidate();
  void updateVisible();
  void placeTableViews();
  std::shared_ptr<View> makeHeaderFooter(int section, bool header);
  void tapped(GestureRecognizer& g);
  void longPressed(GestureRecognizer& g);
  void applySelection(const IndexPath& ip, bool on);

  std::weak_ptr<TableViewDataSource> dataSource_;
  std::weak_ptr<TableViewDelegate> delegate_;
  double rowHeight_ = kDefaultRowHeight;
  double headerHeight_ = kDefaultHeaderHeight;
  double footerHeight_ = kDefaultHeaderHeight;
  TableViewCellSeparatorStyle separatorStyle_ = TableViewCellSeparatorStyle::singleLine;
  Color separatorColor_ = Color::rgb255(198, 198, 200);
  EdgeInsets separatorInset_{0, 16, 0, 0};
  std::shared_ptr<View> tableHeader_, tableFooter_;

  std::map<std::string, CellFactory> factories_;
  ReuseQueue<TableViewCell> reuse_;
  std::map<IndexPath, std::shared_ptr<TableViewCell>> visible_;
  std::map<std::pair<int, bool>, std::shared_ptr<View>> headers_;  // (section, is header)
  std::optional<Rect> building_;

  bool geometryValid_ = false;
  std::vector<Section> sections_;
  double rowsEnd_ = 0;
  double width_ = -1;
  bool gestures_ = false;

  bool allowsSelection_ = true;
  bool allowsMultiple_ = false;
  std::set<IndexPath> selected_;
  std::weak_ptr<ContextMenuView> menu_;
};

}  // namespace views
