#include "ui/border_site.h"

#include <array>
#include <map>

namespace {

// The views kit keeps nothing extra on a view, so the sites live here, keyed by the view's
// address and dropped once that view is gone (an address may be reused by a later view).
struct Sites {
  std::weak_ptr<views::View> owner;
  std::array<std::shared_ptr<QJBorderSite>, 4> edges;
};

std::map<const views::View*, Sites>& siteTable() {
  // The lines kept here may go only at the end of the process, and a view that goes needs the
  // layout engine: the engine is made first so that it is torn down after the table.
  static std::map<const views::View*, Sites> table = [] {
    views::View::make()->widthAnchor().constraintEqualToConstant(0)->setActive(true);
    return std::map<const views::View*, Sites>();
  }();
  return table;
}

enum Slot : std::size_t { kTop, kLeft, kBottom, kRight };

std::shared_ptr<QJBorderSite> siteOf(const views::View& view, Slot slot) {
  auto& table = siteTable();
  auto it = table.find(&view);
  if (it == table.end()) return nullptr;
  if (it->second.owner.expired()) {
    table.erase(it);
    return nullptr;
  }
  return it->second.edges[slot];
}

void setSite(views::View& view, Slot slot, std::shared_ptr<QJBorderSite> site) {
  auto& table = siteTable();
  std::erase_if(table, [](const auto& entry) { return entry.second.owner.expired(); });
  auto& entry = table[&view];
  entry.owner = view.weakSelf();
  entry.edges[slot] = std::move(site);
}

}  // namespace

const std::shared_ptr<views::View>& QJBorderSite::borderLine() {
  if (!line_) {
    line_ = views::View::make();
    line_->setBackgroundColor(views::Color::white(0.8, 1));
  }
  return line_;
}

void QJBorderSite::attach(views::View& view, Edge edge) {
  auto& line = borderLine();
  line->setTranslatesAutoresizingMaskIntoConstraints(false);
  for (auto* made : {&top_, &left_, &bottom_, &right_, &size_}) {
    if (*made) (*made)->setActive(false);
    made->reset();
  }
  // Every line is pinned on three sides; the fourth follows from its thickness.
  if (edge != Edge::bottom)
    top_ = line->topAnchor().constraintEqualTo(view.topAnchor(), topMargin_);
  if (edge != Edge::right)
    left_ = line->leftAnchor().constraintEqualTo(view.leftAnchor(), leftMargin_);
  if (edge != Edge::top) {
    bottom_ = line->bottomAnchor().constraintEqualTo(view.bottomAnchor(), -bottomMargin_);
  }
  if (edge != Edge::left) {
    right_ = line->rightAnchor().constraintEqualTo(view.rightAnchor(), -rightMargin_);
  }
  const bool horizontal = edge == Edge::top || edge == Edge::bottom;
  size_ = (horizontal ? line->heightAnchor() : line->widthAnchor())
              .constraintEqualToConstant(borderSize_);
  for (auto* made : {&top_, &left_, &bottom_, &right_, &size_}) {
    if (*made) (*made)->setActive(true);
  }
}

void QJBorderSite::setBorderSize(double size) {
  borderSize_ = size;
  if (size_) size_->setConstant(size);
}

void QJBorderSite::setTopMargin(double margin) {
  topMargin_ = margin;
  if (top_) top_->setConstant(margin);
}

void QJBorderSite::setLeftMargin(double margin) {
  leftMargin_ = margin;
  if (left_) left_->setConstant(margin);
}

void QJBorderSite::setBottomMargin(double margin) {
  bottomMargin_ = margin;
  if (bottom_) bottom_->setConstant(-margin);
}

void QJBorderSite::setRightMargin(double margin) {
  rightMargin_ = margin;
  if (right_) right_->setConstant(-margin);
}

void showBorderSite(views::View& view, unsigned mask) {
  struct EdgeSlot {
    QJBorderSite::Edge edge;
    Slot slot;
  };
  static constexpr std::array<EdgeSlot, 4> kEdges{{{QJBorderSite::top, kTop},
                                                   {QJBorderSite::left, kLeft},
                                                   {QJBorderSite::bottom, kBottom},
                                                   {QJBorderSite::right, kRight}}};
  for (const auto& [edge, slot] : kEdges) {
    auto site = siteOf(view, slot);
    if ((mask & edge) && !site) {
      site = QJBorderSite::make();
      view.addSubview(site->borderLine());
      site->sizeWithHeight = edge == QJBorderSite::top || edge == QJBorderSite::bottom;
      site->attach(view, edge);
      setSite(view, slot, site);
    }
    if (site) site->borderLine()->setHidden(!(mask & edge));
  }
}

std::shared_ptr<QJBorderSite> topBorder(const views::View& view) {
  return siteOf(view, kTop);
}
std::shared_ptr<QJBorderSite> leftBorder(const views::View& view) {
  return siteOf(view, kLeft);
}
std::shared_ptr<QJBorderSite> bottomBorder(const views::View& view) {
  return siteOf(view, kBottom);
}
std::shared_ptr<QJBorderSite> rightBorder(const views::View& view) {
  return siteOf(view, kRight);
}
void setTopBorder(views::View& view, std::shared_ptr<QJBorderSite> site) {
  setSite(view, kTop, std::move(site));
}
void setLeftBorder(views::View& view, std::shared_ptr<QJBorderSite> site) {
  setSite(view, kLeft, std::move(site));
}
void setBottomBorder(views::View& view, std::shared_ptr<QJBorderSite> site) {
  setSite(view, kBottom, std::move(site));
}
void setRightBorder(views::View& view, std::shared_ptr<QJBorderSite> site) {
  setSite(view, kRight, std::move(site));
}
