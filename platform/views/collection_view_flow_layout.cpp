#include "platform/views/collection_view_flow_layout.h"

#include <algorithm>
#include <cmath>

namespace views {
namespace {

constexpr double kFitSlack = 1e-9;

double sane(double v) {
  return std::isfinite(v) && v > 0 ? v : 0;
}

}  // namespace

void CollectionViewFlowLayout::setScrollDirection(ScrollDirection direction) {
  direction_ = direction;
  invalidateLayout();
}
void CollectionViewFlowLayout::setItemSize(Size size) {
  itemSize_ = size;
  invalidateLayout();
}
void CollectionViewFlowLayout::setMinimumLineSpacing(double spacing) {
  lineSpacing_ = spacing;
  invalidateLayout();
}
void CollectionViewFlowLayout::setMinimumInteritemSpacing(double spacing) {
  interitemSpacing_ = spacing;
  invalidateLayout();
}
void CollectionViewFlowLayout::setSectionInset(const EdgeInsets& inset) {
  sectionInset_ = inset;
  invalidateLayout();
}
void CollectionViewFlowLayout::setHeaderReferenceSize(Size size) {
  headerSize_ = size;
  invalidateLayout();
}
void CollectionViewFlowLayout::setFooterReferenceSize(Size size) {
  footerSize_ = size;
  invalidateLayout();
}

void CollectionViewFlowLayout::prepare() {
  sections_.clear();
  contentSize_ = {};
  CollectionView* cv = collectionView();
  if (cv == nullptr) return;
  auto flow = std::dynamic_pointer_cast<CollectionViewDelegateFlowLayout>(cv->delegate());
  const bool vertical = direction_ == ScrollDirection::vertical;
  // Lines run along u; lines and sections stack along v.
  auto along = [&](Size s) { return sane(vertical ? s.width : s.height); };
  auto across = [&](Size s) { return sane(vertical ? s.height : s.width); };
  auto rect = [&](double u, double v, double lu, double lv) {
    return vertical ? Rect{u, v, lu, lv} : Rect{v, u, lv, lu};
  };
  Rect b = cv->bounds();
  EdgeInsets adj = cv->adjustedContentInset();
  const double extent = std::max(
      0.0, vertical ? b.width() - adj.left - adj.right : b.height() - adj.top - adj.bottom);

  double v = 0;
  int sections = cv->numberOfSections();
  sections_.resize(static_cast<std::size_t>(std::max(0, sections)));
  for (int s = 0; s < sections; ++s) {
    Section& sec = sections_[static_cast<std::size_t>(s)];
    const double start = v;
    auto supplementary = [&](const char* kind, Size size) {
      CollectionViewLayoutAttributes a;
      a.category = CollectionViewLayoutAttributes::Category::supplementaryView;
      a.kind = kind;
      a.indexPath = {s, 0};
      a.frame = rect(0, v, extent, across(size));
      a.zIndex = 10;
      v += across(size);
      return a;
    };
    Size header = headerSize_;
    if (flow)
      if (auto h = flow->referenceSizeForHeaderInSection(*cv, *this, s)) header = *h;
    if (across(header) > 0) sec.header = supplementary(element_kind::sectionHeader, header);

    int n = cv->numberOfItemsInSection(s);
    if (n > 0) {
      EdgeInsets inset = sectionInset_;
      double line = lineSpacing_, inter = interitemSpacing_;
      if (flow) {
        if (auto x = flow->insetForSectionAt(*cv, *this, s)) inset = *x;
        if (auto x = flow->minimumLineSpacingForSectionAt(*cv, *this, s)) line = *x;
        if (auto x = flow->minimumInteritemSpacingForSectionAt(*cv, *this, s)) inter = *x;
      }
      double uStart = vertical ? inset.left : inset.top;
      double uEnd = vertical ? inset.right : inset.bottom;
      double lineLength = std::max(0.0, extent - uStart - uEnd);
      std::vector<Size> sizes(static_cast<std::size_t>(n), itemSize_);
      if (flow)
        for (int i = 0; i < n; ++i)
          if (auto x = flow->sizeForItemAt(*cv, *this, {s, i}))
            sizes[static_cast<std::size_t>(i)] = *x;

      v += vertical ? inset.top : inset.left;
      sec.items.reserve(sizes.size());
      std::size_t i = 0;
      bool first = true;
      while (i < sizes.size()) {
        // As many items as fit, at least one.
        std::size_t j = i;
        double used = 0, sum = 0, height = 0;
        for (; j < sizes.size(); ++j) {
          double a = along(sizes[j]);
          double needed = j == i ? a : used + inter + a;
          if (j > i && needed > lineLength + kFitSlack) break;
          used = needed;
          sum += a;
          height = std::max(height, across(sizes[j]));
        }
        if (!first) v += line;
        first = false;
        std::size_t count = j - i;
        double gap = count > 1 ? (lineLength - sum) / double(count - 1) : 0;
        double u = count > 1 ? uStart : uStart + std::max(0.0, (lineLength - sum) / 2);
        for (std::size_t k = i; k < j; ++k) {
          CollectionViewLayoutAttributes a;
          a.indexPath = {s, static_cast<int>(k)};
          double lu = along(sizes[k]), lv = across(sizes[k]);
          a.frame = rect(u, v + (height - lv) / 2, lu, lv);
          sec.items.push_back(a);
          u += lu + gap;
        }
        v += height;
        i = j;
      }
      v += vertical ? inset.bottom : inset.right;
    }

    Size footer = footerSize_;
    if (flow)
      if (auto f = flow->referenceSizeForFooterInSection(*cv, *this, s)) footer = *f;
    if (across(footer) > 0) sec.footer = supplementary(element_kind::sectionFooter, footer);
    sec.extent = rect(0, start, extent, v - start);
  }
  contentSize_ = vertical ? Size{extent, v} : Size{v, extent};
}

std::vector<CollectionViewLayoutAttributes> CollectionViewFlowLayout::layoutAttributesForElements(
    const Rect& r) const {
  std::vector<CollectionViewLayoutAttributes> out;
  for (const Section& sec : sections_) {
    if (!sec.extent.intersects(r)) continue;
    if (sec.header && sec.header->frame.intersects(r)) out.push_back(*sec.header);
    for (const auto& a : sec.items)
      if (a.frame.intersects(r)) out.push_back(a);
    if (sec.footer && sec.footer->frame.intersects(r)) out.push_back(*sec.footer);
  }
  return out;
}

std::optional<CollectionViewLayoutAttributes> CollectionViewFlowLayout::layoutAttributesForItem(
    const IndexPath& ip) const {
  if (ip.section < 0 || ip.section >= static_cast<int>(sections_.size())) return std::nullopt;
  const Section& sec = sections_[static_cast<std::size_t>(ip.section)];
  if (ip.item < 0 || ip.item >= static_cast<int>(sec.items.size())) return std::nullopt;
  return sec.items[static_cast<std::size_t>(ip.item)];
}

std::optional<CollectionViewLayoutAttributes>
CollectionViewFlowLayout::layoutAttributesForSupplementaryView(const std::string& kind,
                                                               const IndexPath& ip) const {
  if (ip.section < 0 || ip.section >= static_cast<int>(sections_.size())) return std::nullopt;
  const Section& sec = sections_[static_cast<std::size_t>(ip.section)];
  if (kind == element_kind::sectionHeader) return sec.header;
  if (kind == element_kind::sectionFooter) return sec.footer;
  return std::nullopt;
}

}  // namespace views
