#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/views/label.h"
#include "platform/views/scroll_view.h"
#include "platform/views/turnable_rows.h"
#include "platform/views/view.h"

// The scrolling picker: a wheel of rows per component. It lives in its own shared library
// (libtav_picker.so), which the program links and the dynamic loader brings in at start.
namespace picker {

using views::AttributedString;
using views::Color;
using views::Label;
using views::Point;
using views::Rect;
using views::Size;
using views::View;

class PickerView;

class PickerViewDataSource {
 public:
  virtual ~PickerViewDataSource() = default;
  virtual int numberOfComponents(PickerView&) { return 1; }
  virtual int numberOfRowsInComponent(PickerView&, int component) = 0;
};

// Every call is optional; nullopt or null keeps the picker's own choice.
class PickerViewDelegate {
 public:
  virtual ~PickerViewDelegate() = default;
  virtual std::optional<double> rowHeightForComponent(PickerView&, int component) {
    (void)component;
    return std::nullopt;
  }
  virtual std::optional<double> widthForComponent(PickerView&, int component) {
    (void)component;
    return std::nullopt;
  }
  // A row shows the delegate's view when it gives one, else a label with the attributed title,
  // else with the plain title.
  virtual std::shared_ptr<View> viewForRow(PickerView&, int row, int component,
                                           std::shared_ptr<View> reusing) {
    (void)row, (void)component, (void)reusing;
    return nullptr;
  }
  virtual std::optional<AttributedString> attributedTitleForRow(PickerView&, int row,
                                                                int component) {
    (void)row, (void)component;
    return std::nullopt;
  }
  virtual std::optional<std::string> titleForRow(PickerView&, int row, int component) {
    (void)row, (void)component;
    return std::nullopt;
  }
  // Styles a row's label; `highlighted` is true for the row in the centre band. Called again
  // for the rows whose state changes as the wheel turns.
  virtual void styleLabel(PickerView&, Label& label, int row, int component, bool highlighted) {
    (void)label, (void)row, (void)component, (void)highlighted;
  }
  // The wheel came to rest on another row after the user turned or tapped it, and once for the
  // selected row when a component first loads its rows; after turnToRow, for the row it rests
  // on even when that did not change. Not for selectRow.
  virtual void didSelectRow(PickerView&, int row, int component) { (void)row, (void)component; }
};

// The phone's picker view. Each component is a vertical wheel whose selected row sits in the
// centre band; dragging or flicking it comes to rest exactly on a row, and a tap on a row turns
// the wheel to it. Rows are made only while they are on screen. Main thread only.
class PickerView : public View, public views::TurnableRows {
 public:
  static std::shared_ptr<PickerView> make(const Rect& frame = {}) {
    return std::make_shared<PickerView>(frame);
  }
  explicit PickerView(const Rect& frame = {});
  ~PickerView() override;
  const char* className() const override { return "PickerView"; }

  static constexpr double kDefaultRowHeight = 32;

  std::shared_ptr<PickerViewDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(std::weak_ptr<PickerViewDataSource> dataSource);
  std::shared_ptr<PickerViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<PickerViewDelegate> delegate);

  // Asks the data source and delegate again; a component loading rows for the first time
  // reports its selected row.
  void reloadAllComponents();
  void reloadComponent(int component);
  int numberOfComponents() const { return static_cast<int>(components_.size()); }
  int numberOfRowsInComponent(int component) const;
  Size rowSizeForComponent(int component) const;

  // Before the rows are loaded the row is kept and applied when they are (kept in range).
  void selectRow(int row, int component, bool animated);
  // -1 when the component has no rows.
  int selectedRowInComponent(int component) const;
  // The view showing a row, while it is on screen.
  std::shared_ptr<View> viewForRow(int row, int component) const;

  // The rounded band behind the selected rows.
  bool showsSelectionIndicator() const { return showsBand_; }
  void setShowsSelectionIndicator(bool shows);
  Color selectionIndicatorColor() const { return bandColor_; }
  void setSelectionIndicatorColor(const Color& color);
  Rect selectionIndicatorFrame() const;

  // The first component, turned as a user's tap on a row turns it; out-of-range rows are
  // clamped.
  int turnableRowCount() const override { return numberOfRowsInComponent(0); }
  void turnToRow(int row) override;
  bool isTurning() const override;

  void layoutSubviews() override;
  void didMoveToSuperview() override;

  class Wheel;

 private:
  friend class Wheel;
  struct Component;
  void build();
  void load(int component);
  void placeWheels();
  double rowHeight(int component) const;

  std::weak_ptr<PickerViewDataSource> dataSource_;
  std::weak_ptr<PickerViewDelegate> delegate_;
  std::vector<std::unique_ptr<Component>> components_;
  std::map<int, int> pending_;  // selections made before a component loaded
  std::shared_ptr<View> band_;
  bool showsBand_ = true;
  Color bandColor_ = Color::rgb255(118, 118, 128).withAlpha(0.12);
  bool loaded_ = false;
};

}  // namespace picker
