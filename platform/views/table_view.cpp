#include "platform/views/table_view.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"

namespace views {
namespace {

double sane(double v) {
  return std::isfinite(v) && v > 0 ? v : 0;
}

// The look of a header or footer made from a title.
std::shared_ptr<View> titleView(const std::string& title, double height) {
  auto view = View::make({0, 0, 0, height});
  view->setBackgroundColor(Color::rgb255(247, 247, 247));
  auto label = Label::make({16, 0, 0, height});
  label->setText(title);
  label->setFont(Font::system(15, FontWeight::semibold));
  label->setTextColor(Color::rgb255(109, 109, 114));
  view->addSubview(label);
  return view;
}

}  // namespace

// ---- cells ----

TableViewCell::TableViewCell(const Rect& frame)
    : View(frame), contentView_(View::make({{0, 0}, frame.size})) {
  setBackgroundColor(Color::white());
}

void TableViewCell::attach() {
  if (weak_from_this().expired()) return;
  if (contentView_->superview().get() != this) addSubview(contentView_);
}

void TableViewCell::didMoveToSuperview() {
  attach();
}

const std::shared_ptr<Label>& TableViewCell::textLabel() {
  if (!textLabel_) {
    textLabel_ = Label::make();
    contentView_->addSubview(textLabel_);
    setNeedsLayout();
  }
  return textLabel_;
}

void TableViewCell::setSelectionStyle(TableViewCellSelectionStyle style) {
  selectionStyle_ = style;
  setSelected(selected_);
}

void TableViewCell::setSelected(bool selected) {
  selected_ = selected;
  bool grey = selected_ && selectionStyle_ == TableViewCellSelectionStyle::gray;
  contentView_->setBackgroundColor(grey ? std::optional<Color>(Color::rgb255(209, 209, 214))
                                        : std::nullopt);
}

void TableViewCell::setSeparator(bool shown, const EdgeInsets& inset, const Color& color) {
  separatorInset_ = inset;
  if (!separator_) {
    separator_ = Layer::make();
    layer().addSublayer(separator_);
  }
  Transaction::Scope scope;
  Transaction::setDisableActions(true);
  separator_->setHidden(!shown);
  separator_->setBackgroundColor(color);
  setNeedsLayout();
}

void TableViewCell::layoutSubviews() {
  attach();
  Rect b = bounds();
  contentView_->setFrame(b);
  if (textLabel_) textLabel_->setFrame({16, 0, std::max(0.0, b.width() - 32), b.height()});
  if (separator_) {
    Transaction::Scope scope;
    Transaction::setDisableActions(true);
    // Above the subviews' layers, so a cell's content never hides it.
    if (separator_ != layer().sublayers().back()) layer().addSublayer(separator_);
    separator_->setFrame({separatorInset_.left, b.height() - 0.5,
                          std::max(0.0, b.width() - separatorInset_.left - separatorInset_.right),
                          0.5});
  }
}

// ---- table view ----

TableView::TableView(const Rect& frame) : ScrollView(frame) {
  setAlwaysBounceVertical(true);
  setBackgroundColor(Color::white());
}

void TableView::setDataSource(std::weak_ptr<TableViewDataSource> dataSource) {
  dataSource_ = std::move(dataSource);
  reloadData();
}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> delegate) {
  delegate_ = delegate;
  ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate.lock()));
  invalidate();
}

void TableView::setRowHeight(double height) {
  rowHeight_ = sane(height);
  invalidate();
}
void TableView::setSectionHeaderHeight(double height) {
  headerHeight_ = sane(height);
  invalidate();
}
void TableView::setSectionFooterHeight(double height) {
  footerHeight_ = sane(height);
  invalidate();
}
void TableView::setSeparatorStyle(TableViewCellSeparatorStyle style) {
  separatorStyle_ = style;
  invalidate();
}
void TableView::setSeparatorColor(const Color& color) {
  separatorColor_ = color;
  invalidate();
}
void TableView::setSeparatorInset(const EdgeInsets& inset) {
  separatorInset_ = inset;
  invalidate();
}

void TableView::setTableHeaderView(std::shared_ptr<View> view) {
  if (tableHeader_) tableHeader_->removeFromSuperview();
  tableHeader_ = std::move(view);
  if (tableHeader_) addSubview(tableHeader_);
  invalidate();
}

void TableView::setTableFooterView(std::shared_ptr<View> view) {
  if (tableFooter_) tableFooter_->removeFromSuperview();
  tableFooter_ = std::move(view);
  if (tableFooter_) addSubview(tableFooter_);
  invalidate();
}

void TableView::invalidate() {
  geometryValid_ = false;
  setNeedsLayout();
}

void TableView::registerCell(const std::string& identifier, CellFactory factory) {
  factories_[identifier] = std::move(factory);
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& identifier,
                                                              const IndexPath& ip) {
  if (auto reused = reuse_.take(identifier)) {
    reused->prepareForReuse();
    return reused;
  }
  Rect frame = building_ ? *building_ : rectForRow(ip);
  std::shared_ptr<TableViewCell> cell;
  auto it = factories_.find(identifier);
  if (it != factories_.end() && it->second) cell = it->second(frame);
  if (!cell) {
    core::log("[TableView] no cell class registered for reuse identifier \"" + identifier + "\"");
    cell = std::make_shared<TableViewCell>(frame);
  }
  cell->reuseIdentifier_ = identifier;
  return cell;
}

void TableView::reloadData() {
  for (auto& [ip, cell] : visible_) {
    cell->removeFromSuperview();
    reuse_.park(cell->reuseIdentifier(), cell);
  }
  visible_.clear();
  for (auto& [key, view] : headers_) view->removeFromSuperview();
  headers_.clear();
  selected_.clear();
  invalidate();
}

void TableView::computeGeometry() {
  if (geometryValid_) return;
  geometryValid_ = true;
  sections_.clear();
  auto ds = dataSource();
  auto d = delegate();
  double y = tableHeader_ ? sane(tableHeader_->frame().height()) : 0;
  int count = ds ? std::max(0, ds->numberOfSections(*this)) : 0;
  sections_.resize(static_cast<std::size_t>(count));
  for (int s = 0; s < count; ++s) {
    Section& sec = sections_[static_cast<std::size_t>(s)];
    sec.top = y;
    std::optional<double> h = d ? d->heightForHeaderInSection(*this, s) : std::nullopt;
    sec.header = h ? sane(*h) : (ds->titleForHeaderInSection(*this, s) ? headerHeight_ : 0);
    y += sec.header;
    int rows = std::max(0, ds->numberOfRowsInSection(*this, s));
    sec.rowTops.reserve(static_cast<std::size_t>(rows) + 1);
    for (int r = 0; r < rows; ++r) {
      sec.rowTops.push_back(y);
      std::optional<double> rh =
          d ? d->heightForRowAt(*this, IndexPath::forRow(r, s)) : std::nullopt;
      y += rh ? sane(*rh) : rowHeight_;
    }
    sec.rowTops.push_back(y);
    std::optional<double> f = d ? d->heightForFooterInSection(*this, s) : std::nullopt;
    sec.footer = f ? sane(*f) : (ds->titleForFooterInSection(*this, s) ? footerHeight_ : 0);
    y += sec.footer;
  }
  rowsEnd_ = y;
  double footer = tableFooter_ ? sane(tableFooter_->frame().height()) : 0;
  setContentSize({bounds().width(), y + footer});
  keepOffsetInRange();
}

int TableView::numberOfSections() {
  computeGeometry();
  return static_cast<int>(sections_.size());
}

int TableView::numberOfRowsInSection(int section) {
  computeGeometry();
  if (section < 0 || section >= static_cast<int>(sections_.size())) return 0;
  return static_cast<int>(sections_[static_cast<std::size_t>(section)].rowTops.size()) - 1;
}

Rect TableView::rectForRow(const IndexPath& ip) {
  if (ip.row() < 0 || ip.row() >= numberOfRowsInSection(ip.section)) return {};
  const Section& sec = sections_[static_cast<std::size_t>(ip.section)];
  auto r = static_cast<std::size_t>(ip.row());
  return {0, sec.rowTops[r], bounds().width(), sec.rowTops[r + 1] - sec.rowTops[r]};
}

Rect TableView::rectForHeaderInSection(int section) {
  if (section < 0 || section >= numberOfSections()) return {};
  const Section& sec = sections_[static_cast<std::size_t>(section)];
  return {0, sec.top, bounds().width(), sec.header};
}

Rect TableView::rectForFooterInSection(int section) {
  if (section < 0 || section >= numberOfSections()) return {};
  const Section& sec = sections_[static_cast<std::size_t>(section)];
  return {0, sec.rowTops.back(), bounds().width(), sec.footer};
}

std::optional<IndexPath> TableView::indexPathForRowAt(Point p) {
  computeGeometry();
  if (p.x < 0 || p.x >= bounds().width()) return std::nullopt;
  for (std::size_t s = 0; s < sections_.size(); ++s) {
    const auto& tops = sections_[s].rowTops;
    if (tops.size() < 2 || p.y < tops.front() || p.y >= tops.back()) continue;
    auto it = std::upper_bound(tops.begin(), tops.end(), p.y);
    return IndexPath::forRow(static_cast<int>(it - tops.begin()) - 1, static_cast<int>(s));
  }
  return std::nullopt;
}

void TableView::boundsSizeDidChange() {
  ScrollView::boundsSizeDidChange();
  setNeedsLayout();
}

void TableView::contentOffsetDidChange() {
  updateVisible();
}

void TableView::attachGestures() {
  if (gestures_ || weak_from_this().expired()) return;
  gestures_ = true;
  auto tap = TapGestureRecognizer::make([](GestureRecognizer& g) {
    if (auto t = std::dynamic_pointer_cast<TableView>(g.view())) t->tapped(g);
  });
  tap->cancelsTouchesInView = false;
  addGestureRecognizer(tap);
  addGestureRecognizer(LongPressGestureRecognizer::make([](GestureRecognizer& g) {
    if (auto t = std::dynamic_pointer_cast<TableView>(g.view())) t->longPressed(g);
  }));
}

void TableView::layoutSubviews() {
  ScrollView::layoutSubviews();
  attachGestures();
  if (bounds().width() != width_) {
    width_ = bounds().width();
    geometryValid_ = false;
  }
  updateVisible();
}

void TableView::placeTableViews() {
  double w = bounds().width();
  if (tableHeader_) tableHeader_->setFrame({0, 0, w, tableHeader_->frame().height()});
  if (tableFooter_) tableFooter_->setFrame({0, rowsEnd_, w, tableFooter_->frame().height()});
}

std::shared_ptr<View> TableView::makeHeaderFooter(int section, bool header) {
  auto d = delegate();
  auto ds = dataSource();
  std::shared_ptr<View> view;
  if (d)
    view = header ? d->viewForHeaderInSection(*this, section)
                  : d->viewForFooterInSection(*this, section);
  if (!view && ds) {
    std::optional<std::string> title = header ? ds->titleForHeaderInSection(*this, section)
                                              : ds->titleForFooterInSection(*this, section);
    if (title) view = titleView(*title, header ? headerHeight_ : footerHeight_);
  }
  return view;
}

void TableView::updateVisible() {
  computeGeometry();
  placeTableViews();
  auto ds = dataSource();
  Rect visible = bounds();
  double w = visible.width();
  std::map<IndexPath, Rect> wanted;
  std::map<std::pair<int, bool>, Rect> wantedHeaders;
  if (ds && visible.height() > 0) {
    for (std::size_t s = 0; s < sections_.size(); ++s) {
      const Section& sec = sections_[s];
      int section = static_cast<int>(s);
      Rect head{0, sec.top, w, sec.header};
      Rect foot{0, sec.rowTops.back(), w, sec.footer};
      if (head.intersects(visible)) wantedHeaders[{section, true}] = head;
      if (foot.intersects(visible)) wantedHeaders[{section, false}] = foot;
      const auto& tops = sec.rowTops;
      if (tops.size() < 2 || tops.back() <= visible.minY() || tops.front() >= visible.maxY())
        continue;
      auto first = std::upper_bound(tops.begin(), tops.end(), visible.minY()) - tops.begin() - 1;
      for (auto r = std::max<std::ptrdiff_t>(0, first);
           r + 1 < static_cast<std::ptrdiff_t>(tops.size()) &&
           tops[static_cast<std::size_t>(r)] < visible.maxY();
           ++r) {
        auto i = static_cast<std::size_t>(r);
        if (tops[i + 1] > tops[i])
          wanted[IndexPath::forRow(static_cast<int>(r), section)] = {0, tops[i], w,
                                                                     tops[i + 1] - tops[i]};
      }
    }
  }
  for (auto it = visible_.begin(); it != visible_.end();) {
    if (wanted.count(it->first) == 0) {
      it->second->removeFromSuperview();
      reuse_.park(it->second->reuseIdentifier(), it->second);
      it = visible_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& [ip, frame] : wanted) {
    auto found = visible_.find(ip);
    std::shared_ptr<TableViewCell> cell;
    if (found != visible_.end()) {
      cell = found->second;
    } else {
      building_ = frame;
      cell = ds->cellForRowAt(*this, ip);
      building_.reset();
      if (!cell) continue;
      insertSubview(cell, 0);
      cell->setSelected(selected_.count(ip) != 0);
      visible_[ip] = cell;
      if (auto d = delegate()) d->willDisplayCell(*this, *cell, ip);
    }
    if (!(cell->frame() == frame)) cell->setFrame(frame);
    bool last = ip.row() + 1 == numberOfRowsInSection(ip.section);
    cell->setSeparator(separatorStyle_ == TableViewCellSeparatorStyle::singleLine && !last,
                       separatorInset_, separatorColor_);
  }
  for (auto it = headers_.begin(); it != headers_.end();) {
    if (wantedHeaders.count(it->first) == 0) {
      it->second->removeFromSuperview();
      it = headers_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& [key, frame] : wantedHeaders) {
    auto found = headers_.find(key);
    std::shared_ptr<View> view;
    if (found != headers_.end()) {
      view = found->second;
    } else {
      view = makeHeaderFooter(key.first, key.second);
      if (!view) continue;
      addSubview(view);
      headers_[key] = view;
    }
    view->setFrame(frame);
    // A title view's label follows the width.
    if (!view->subviews().empty())
      if (auto label = std::dynamic_pointer_cast<Label>(view->subviews().front()))
        label->setFrame({16, 0, std::max(0.0, frame.width() - 32), frame.height()});
  }
}

std::shared_ptr<TableViewCell> TableView::cellForRow(const IndexPath& ip) const {
  auto it = visible_.find(ip);
  return it == visible_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() const {
  std::vector<std::shared_ptr<TableViewCell>> out;
  for (const auto& [ip, cell] : visible_) out.push_back(cell);
  return out;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const {
  std::vector<IndexPath> out;
  for (const auto& [ip, cell] : visible_) out.push_back(ip);
  return out;
}

std::shared_ptr<View> TableView::headerView(int section) const {
  auto it = headers_.find({section, true});
  return it == headers_.end() ? nullptr : it->second;
}

// ---- selection ----

void TableView::applySelection(const IndexPath& ip, bool on) {
  if (auto cell = cellForRow(ip)) cell->setSelected(on);
}

void TableView::selectRow(std::optional<IndexPath> ip, bool animated, ScrollPosition position) {
  selectQuietly(selected_, ip, allowsMultiple_,
                [this](const IndexPath& p, bool on) { applySelection(p, on); });
  if (ip && position != ScrollPosition::none) scrollToRow(*ip, position, animated);
}

void TableView::deselectRow(const IndexPath& ip, bool) {
  selected_.erase(ip);
  applySelection(ip, false);
}

std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
  if (selected_.empty()) return std::nullopt;
  return *selected_.begin();
}

std::vector<IndexPath> TableView::indexPathsForSelectedRows() const {
  return {selected_.begin(), selected_.end()};
}

void TableView::scrollToRow(const IndexPath& ip, ScrollPosition position, bool animated) {
  Rect r = rectForRow(ip);
  if (r.height() > 0) setContentOffset(offsetShowing(r, position), animated);
}

void TableView::tapped(GestureRecognizer& g) {
  if (!allowsSelection_ || touchStoppedMotion()) return;
  std::optional<IndexPath> ip = indexPathForRowAt(g.location(this));
  if (!ip) return;
  auto d = delegate();
  SelectionHooks hooks;
  hooks.shouldSelect = [&] { return !d || d->shouldSelectRowAt(*this, *ip); };
  hooks.apply = [this](const IndexPath& p, bool on) { applySelection(p, on); };
  hooks.didSelect = [&](const IndexPath& p) {
    if (d) d->didSelectRowAt(*this, p);
  };
  hooks.didDeselect = [&](const IndexPath& p) {
    if (d) d->didDeselectRowAt(*this, p);
  };
  tapSelect(selected_, *ip, allowsMultiple_, hooks);
}

void TableView::longPressed(GestureRecognizer& g) {
  if (g.state() != GestureState::began || menu_.lock()) return;
  Point p = g.location(this);
  std::optional<IndexPath> ip = indexPathForRowAt(p);
  auto d = delegate();
  if (!ip || !d) return;
  if (auto config = d->contextMenuConfigurationForRowAt(*this, *ip, p))
    menu_ = ContextMenuView::present(*this, rectForRow(*ip), *config);
}

}  // namespace views
