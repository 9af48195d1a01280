/*
 * Shows a picker as side-by-side wheels, each a scroll view whose rows rest centred on a shared
 * band. load() copies row counts from the data source and heights from the delegate into a
 * component, and placeWheels() turns them into frames, insets and offsets. A wheel reads its
 * component back through a weak pointer to the picker and refills its rows whenever its offset
 * changes. Drags, taps and animated moves end in settle(), which stores the resting row and
 * reports it only for moves marked as the user's. Loading waits until a shared_ptr owns the
 * picker.
 */
#include "platform/picker/picker_view.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/views/gesture_recognizer.h"

namespace picker {
namespace {

constexpr double kBandMargin = 8;
constexpr double kBandRadius = 8;
// Rows far from the centre fade towards this.
constexpr double kFarthestAlpha = 0.35;

}  // namespace

// What the picker knows of one wheel. With rows above zero, load() and selectRow() keep selected
// within 0 to rows - 1; with no rows it is 0 and callers are told -1.
struct PickerView::Component {
  std::shared_ptr<Wheel> wheel;
  int rows = 0;
  double rowHeight = kDefaultRowHeight;
  int selected = 0;
  // Set once the first selection has been reported, so later reloads do not report it again.
  bool reported = false;
};

// One component's wheel: a scroll view that is its own delegate and keeps only the rows on
// screen.
class PickerView::Wheel : public views::ScrollView, public views::ScrollViewDelegate {
 public:
  Wheel(std::weak_ptr<PickerView> owner, int component)
      : owner_(std::move(owner)), component_(component) {
    setShowsVerticalScrollIndicator(false);
    setShowsHorizontalScrollIndicator(false);
    setAlwaysBounceVertical(true);
    // placeWheels() sets the insets that decide where a row rests; an automatic addition would
    // push rows off the band.
    setContentInsetAdjustmentBehavior(views::ContentInsetAdjustmentBehavior::never);
  }
  const char* className() const override { return "PickerWheel"; }

  // Separate from the constructor because self() has to hand out a shared_ptr to this wheel, which
  // exists only after make_shared returns. The tap handler holds a weak pointer, so the wheel does
  // not keep itself alive through its own recognizer.
  void attach() {
    if (attached_) return;
    attached_ = true;
    std::shared_ptr<Wheel> me = std::static_pointer_cast<Wheel>(self());
    setDelegate(std::weak_ptr<views::ScrollViewDelegate>(me));
    std::weak_ptr<Wheel> weak = me;
    addGestureRecognizer(views::TapGestureRecognizer::make([weak](views::GestureRecognizer& g) {
      if (auto w = weak.lock()) w->tapped(g.location(w.get()));
    }));
  }

  // The gap that lets row 0 reach the centre: a wheel 200 high with rows of 40 gives 80, so row 0
  // rests at offset -80 and row 3 at 40.
  double top() const { return std::max(0.0, (bounds().height() - rowHeight()) / 2); }
  double rowHeight() const {
    const Component* c = component();
    return c != nullptr ? c->rowHeight : kDefaultRowHeight;
  }
  int rows() const {
    const Component* c = component();
    return c != nullptr ? c->rows : 0;
  }
  double offsetForRow(int row) const { return -top() + row * rowHeight(); }
  // Nearest row to the centre for an offset, or -1 without rows. With a gap of 80 and rows of 40,
  // offset 55 gives 135 / 40 = 3.375, so row 3; offsets past either end clamp to the end row.
  int rowAt(double offsetY) const {
    if (rows() <= 0 || rowHeight() <= 0) return -1;
    double r = std::round((offsetY + top()) / rowHeight());
    return static_cast<int>(std::clamp(r, 0.0, double(rows() - 1)));
  }

  // Drops every row view, so the next refresh asks for titles and styles again.
  void clearRows() {
    for (auto& [row, view] : shown_) {
      view->removeFromSuperview();
      spare_.push_back(view);
    }
    shown_.clear();
  }

  // Runs on every offset change and layout: retires rows that left the screen, creates those that
  // came in, then places, fades and styles what is visible.
  void refreshRows() {
    auto owner = owner_.lock();
    if (!owner) return;
    auto d = owner->delegate();
    double rh = rowHeight();
    Rect b = bounds();
    int count = rows();
    int centre = rowAt(b.y());
    int first = 0, last = -1;
    if (count > 0 && rh > 0) {
      first = std::max(0, static_cast<int>(std::floor(b.minY() / rh)));
      // The small subtraction leaves out a row that only touches the bottom edge. With rows of 40
      // and bounds from 40 to 240, rows 1 to 5 are shown, not 6.
      last = std::min(count - 1, static_cast<int>(std::floor((b.maxY() - 1e-9) / rh)));
    }
    for (auto it = shown_.begin(); it != shown_.end();) {
      if (it->first < first || it->first > last) {
        it->second->removeFromSuperview();
        spare_.push_back(it->second);
        it = shown_.erase(it);
      } else {
        ++it;
      }
    }
    for (int r = first; r <= last; ++r) {
      bool highlighted = r == centre;
      auto found = shown_.find(r);
      std::shared_ptr<View> view;
      bool fresh = found == shown_.end();
      if (fresh) {
        view = makeRow(*owner, d.get(), r);
        if (!view) continue;
        shown_[r] = view;
        addSubview(view);
      } else {
        view = found->second;
      }
      view->setFrame({0, r * rh, b.width(), rh});
      // Rows fade with their distance from the centre, as on a turning drum.
      double distance = std::abs((r + 0.5) * rh - (b.y() + b.height() / 2));
      double half = std::max(1.0, b.height() / 2);
      // Opaque at the centre, falling evenly to the minimum at the edge: 80 away in a wheel 200
      // high gives 1 - 0.65 * 0.8 = 0.48.
      view->setAlpha(std::max(kFarthestAlpha, 1 - (1 - kFarthestAlpha) * distance / half));
      auto label = std::dynamic_pointer_cast<Label>(view);
      bool wasHighlighted = highlightedRows_.count(r) != 0;
      // Restyles only new labels and those that gained or lost the centre, so the delegate is not
      // asked again at each step of a scroll.
      if (label && d && (fresh || wasHighlighted != highlighted))
        d->styleLabel(*owner, *label, r, component_, highlighted);
      if (highlighted)
        highlightedRows_.insert(r);
      else
        highlightedRows_.erase(r);
    }
    for (auto it = highlightedRows_.begin(); it != highlightedRows_.end();)
      it = shown_.count(*it) == 0 ? highlightedRows_.erase(it) : std::next(it);
  }

  // Takes the row at rest as the selection. Both flags are cleared before the early return, so
  // they cannot leak into the next move, and the selection is stored before the delegate hears of
  // it.
  void settle() {
    auto owner = owner_.lock();
    Component* c = component();
    if (!owner || c == nullptr) return;
    int row = rowAt(contentOffset().y);
    bool user = std::exchange(userMove_, false);
    bool turned = std::exchange(turning_, false);
    if (row < 0 || (row == c->selected && !turned)) return;
    c->selected = row;
    if (user)
      if (auto d = owner->delegate()) d->didSelectRow(*owner, row, component_);
  }

  void moveTo(int row, bool animated, bool byUser) {
    userMove_ = byUser;
    double y = offsetForRow(row);
    // An animated move settles when its animation ends. If the wheel is already there, it settles
    // directly instead of waiting for an animation with no distance to cover.
    if (animated && std::abs(contentOffset().y - y) > 1e-9) {
      setContentOffset({0, y}, true);
      return;
    }
    setContentOffset({0, y});
    settle();
  }

  // A turn to a row that reports the row when it rests there, also when it did not change.
  void turnTo(int row) {
    turning_ = true;
    moveTo(row, true, true);
  }
  bool isTurning() const { return turning_ || isDragging() || isDecelerating(); }

  void scrollViewWillBeginDragging(ScrollView&) override { userMove_ = true; }
  // Moves the predicted stopping point onto a row, so that deceleration ends centred.
  void scrollViewWillEndDragging(ScrollView&, Point, Point& target) override {
    int row = rowAt(target.y);
    if (row >= 0) target.y = offsetForRow(row);
  }
  // A release without momentum can leave the wheel between rows, so it glides to the nearest one;
  // otherwise the end of deceleration settles it.
  void scrollViewDidEndDragging(ScrollView&, bool decelerate) override {
    if (decelerate) return;
    int row = rowAt(contentOffset().y);
    if (row < 0) return;
    moveTo(row, true, true);
  }
  void scrollViewDidEndDecelerating(ScrollView&) override { settle(); }
  void scrollViewDidEndScrollingAnimation(ScrollView&) override { settle(); }

  void layoutSubviews() override {
    ScrollView::layoutSubviews();
    refreshRows();
  }

 protected:
  void contentOffsetDidChange() override { refreshRows(); }

 private:
  // Looked up on each use, so a wheel that outlives its picker or its place in it gets null and
  // acts as if it had no rows.
  Component* component() const {
    auto owner = owner_.lock();
    if (!owner || component_ >= owner->numberOfComponents()) return nullptr;
    return owner->components_[static_cast<std::size_t>(component_)].get();
  }

  // Offers the delegate the latest spare view, and falls back to a label with the attributed
  // title, else the plain one.
  std::shared_ptr<View> makeRow(PickerView& owner, PickerViewDelegate* d, int row) {
    std::shared_ptr<View> reusing = spare_.empty() ? nullptr : spare_.back();
    if (d) {
      if (auto v = d->viewForRow(owner, row, component_, reusing)) {
        // The spare leaves the pool only if the delegate returned it; any other view leaves it for
        // later rows.
        if (v == reusing) spare_.pop_back();
        return v;
      }
    }
    std::shared_ptr<Label> label;
    for (auto it = spare_.rbegin(); it != spare_.rend(); ++it) {
      if ((label = std::dynamic_pointer_cast<Label>(*it))) {
        // Turns the reverse iterator into a forward one to the same element, as erase() requires.
        spare_.erase(std::next(it).base());
        break;
      }
    }
    if (!label) label = Label::make();
    // A reused label may still carry the styling and text of its former row, so everything set
    // here is reset.
    label->setFont(views::Font::system(21));
    label->setTextColor(Color::black());
    label->setTextAlignment(views::TextAlignment::center);
    label->setText("");
    if (d) {
      if (auto a = d->attributedTitleForRow(owner, row, component_))
        label->setAttributedText(std::move(a));
      else if (auto t = d->titleForRow(owner, row, component_))
        label->setText(*t);
    }
    return label;
  }

  // Rows start at y = 0 in the content, so the gap above them is not added: y = 190 with rows of
  // 40 is row 4. Tapping the row already at rest does nothing.
  void tapped(Point p) {
    double rh = rowHeight();
    if (rows() <= 0 || rh <= 0 || isDragging() || isDecelerating()) return;
    int row = static_cast<int>(std::clamp(std::floor(p.y / rh), 0.0, double(rows() - 1)));
    if (row == rowAt(contentOffset().y) && std::abs(contentOffset().y - offsetForRow(row)) < 1e-9)
      return;
    moveTo(row, true, true);
  }

  std::weak_ptr<PickerView> owner_;
  int component_;
  bool attached_ = false;
  bool userMove_ = false;
  // Makes settle() report even an unchanged row.
  bool turning_ = false;
  std::map<int, std::shared_ptr<View>> shown_;
  // Retired row views awaiting reuse by makeRow().
  std::vector<std::shared_ptr<View>> spare_;
  std::set<int> highlightedRows_;
};

PickerView::PickerView(const Rect& frame) : View(frame) {
  band_ = View::make();
  band_->setUserInteractionEnabled(false);
  band_->setBackgroundColor(bandColor_);
  band_->layer().setCornerRadius(kBandRadius);
}

// Defined here because destroying the components needs the complete Component type.
PickerView::~PickerView() = default;

// Can be called repeatedly. The band goes in at index 0 to stay behind the wheels.
void PickerView::build() {
  if (weak_from_this().expired()) return;
  if (band_->superview().get() != this) insertSubview(band_, 0);
}

void PickerView::didMoveToSuperview() {
  build();
  setNeedsLayout();
}

// Loads nothing by itself; a loaded picker keeps its row counts until the next reload.
void PickerView::setDataSource(std::weak_ptr<PickerViewDataSource> dataSource) {
  dataSource_ = std::move(dataSource);
}

void PickerView::setDelegate(std::weak_ptr<PickerViewDelegate> delegate) {
  delegate_ = std::move(delegate);
}

// A missing, non-finite, zero or negative height becomes the default, so later divisions by it are
// sound.
double PickerView::rowHeight(int component) const {
  auto d = delegate();
  std::optional<double> h =
      d ? d->rowHeightForComponent(const_cast<PickerView&>(*this), component) : std::nullopt;
  return h && std::isfinite(*h) && *h > 0 ? *h : kDefaultRowHeight;
}

void PickerView::reloadAllComponents() {
  if (weak_from_this().expired()) return;
  build();
  // Set before the data source and delegate are called, so a reloadComponent() from one of them
  // does not start a full reload.
  loaded_ = true;
  auto ds = dataSource();
  int count = ds ? std::max(0, ds->numberOfComponents(*this)) : 0;
  // Trimming and adding at the back keeps each surviving wheel's index valid, along with its
  // selection.
  while (static_cast<int>(components_.size()) > count) {
    components_.back()->wheel->removeFromSuperview();
    components_.pop_back();
  }
  std::weak_ptr<PickerView> weak = std::static_pointer_cast<PickerView>(self());
  while (static_cast<int>(components_.size()) < count) {
    auto c = std::make_unique<Component>();
    c->wheel = std::make_shared<Wheel>(weak, static_cast<int>(components_.size()));
    addSubview(c->wheel);
    c->wheel->attach();
    components_.push_back(std::move(c));
  }
  for (int i = 0; i < count; ++i) load(i);
}

void PickerView::reloadComponent(int component) {
  if (!loaded_) {
    reloadAllComponents();
    return;
  }
  if (component >= 0 && component < numberOfComponents()) load(component);
}

void PickerView::load(int index) {
  Component& c = *components_[static_cast<std::size_t>(index)];
  auto ds = dataSource();
  c.rows = ds ? std::max(0, ds->numberOfRowsInComponent(*this, index)) : 0;
  c.rowHeight = rowHeight(index);
  // A row requested before loading replaces the current one and is then clamped: 9 among 5 rows
  // becomes 4.
  if (auto it = pending_.find(index); it != pending_.end()) {
    c.selected = it->second;
    pending_.erase(it);
  }
  c.selected = c.rows > 0 ? std::clamp(c.selected, 0, c.rows - 1) : 0;
  // Must come before placeWheels(), whose refresh would otherwise keep the old row views and their
  // titles.
  c.wheel->clearRows();
  placeWheels();
  if (c.rows > 0 && !c.reported) {
    c.reported = true;
    if (auto d = delegate()) d->didSelectRow(*this, c.selected, index);
  }
}

void PickerView::placeWheels() {
  Rect b = bounds();
  auto d = delegate();
  int n = numberOfComponents();
  std::vector<double> widths(static_cast<std::size_t>(n), -1);
  double given = 0;
  int open = 0;
  for (int i = 0; i < n; ++i) {
    std::optional<double> w = d ? d->widthForComponent(*this, i) : std::nullopt;
    if (w && std::isfinite(*w) && *w >= 0) {
      widths[static_cast<std::size_t>(i)] = *w;
      given += *w;
    } else {
      ++open;
    }
  }
  // Components without a usable width share what is left: 320 wide with one of 100 and two open
  // gives 110 each.
  double share = open > 0 ? std::max(0.0, b.width() - given) / open : 0;
  double total = 0;
  for (double& w : widths) {
    if (w < 0) w = share;
    total += w;
  }
  // Components narrower than the picker stand in its middle.
  double x = std::max(0.0, (b.width() - total) / 2);
  double band = n > 0 ? components_[0]->rowHeight : kDefaultRowHeight;
  band_->setFrame(
      {kBandMargin, (b.height() - band) / 2, std::max(0.0, b.width() - 2 * kBandMargin), band});
  band_->setHidden(!showsBand_ || n == 0);
  for (int i = 0; i < n; ++i) {
    Component& c = *components_[static_cast<std::size_t>(i)];
    Wheel& w = *c.wheel;
    double width = widths[static_cast<std::size_t>(i)];
    w.setFrame({x, 0, width, b.height()});
    x += width;
    double top = std::max(0.0, (b.height() - c.rowHeight) / 2);
    w.setContentSize({width, c.rows * c.rowHeight});
    w.setContentInset({top, 0, top, 0});
    // The frame is set first because the offset depends on the wheel's height. A wheel under the
    // finger or still coasting is not pulled back to its stored row.
    if (!w.isDragging() && !w.isDecelerating()) w.setContentOffset({0, w.offsetForRow(c.selected)});
    w.refreshRows();
  }
}

void PickerView::layoutSubviews() {
  build();
  if (!loaded_)
    reloadAllComponents();
  else
    placeWheels();
}

int PickerView::numberOfRowsInComponent(int component) const {
  if (component < 0 || component >= numberOfComponents()) return 0;
  return components_[static_cast<std::size_t>(component)]->rows;
}

Size PickerView::rowSizeForComponent(int component) const {
  if (component < 0 || component >= numberOfComponents()) return {};
  const Component& c = *components_[static_cast<std::size_t>(component)];
  return {c.wheel->bounds().width(), c.rowHeight};
}

// Rows for components not loaded yet, or still empty, wait in pending_ until load().
void PickerView::selectRow(int row, int component, bool animated) {
  if (component < 0) return;
  if (!loaded_ || component >= numberOfComponents()) {
    pending_[component] = row;
    return;
  }
  Component& c = *components_[static_cast<std::size_t>(component)];
  if (c.rows <= 0) {
    pending_[component] = row;
    return;
  }
  // Stored before the move, so selectedRowInComponent() gives the target at once and settle()
  // finds no change to report.
  c.selected = std::clamp(row, 0, c.rows - 1);
  c.wheel->moveTo(c.selected, animated, false);
}

int PickerView::selectedRowInComponent(int component) const {
  if (component < 0 || component >= numberOfComponents()) {
    auto it = pending_.find(component);
    return it != pending_.end() ? it->second : -1;
  }
  const Component& c = *components_[static_cast<std::size_t>(component)];
  return c.rows > 0 ? c.selected : -1;
}

// Row views carry no index, so they are matched by position; a row off screen gives null.
std::shared_ptr<View> PickerView::viewForRow(int row, int component) const {
  if (component < 0 || component >= numberOfComponents()) return nullptr;
  const Wheel& w = *components_[static_cast<std::size_t>(component)]->wheel;
  for (const auto& v : w.subviews())
    if (std::abs(v->frame().y() - row * w.rowHeight()) < 1e-9 && !v->isHidden()) return v;
  return nullptr;
}

// Leaves the stored selection alone until the wheel rests, when settle() updates and reports it.
// Only the first component turns.
void PickerView::turnToRow(int row) {
  if (numberOfComponents() == 0) return;
  Component& c = *components_.front();
  if (c.rows <= 0) return;
  c.wheel->turnTo(std::clamp(row, 0, c.rows - 1));
}

bool PickerView::isTurning() const {
  return numberOfComponents() > 0 && components_.front()->wheel->isTurning();
}

void PickerView::setShowsSelectionIndicator(bool shows) {
  showsBand_ = shows;
  band_->setHidden(!shows || components_.empty());
}

void PickerView::setSelectionIndicatorColor(const Color& color) {
  bandColor_ = color;
  band_->setBackgroundColor(color);
}

Rect PickerView::selectionIndicatorFrame() const {
  return band_->frame();
}

}  // namespace picker
