#pragma once

#include <memory>

#include "platform/views/layout_constraint.h"
#include "platform/views/view.h"

// A thin line along one edge of a view, inset from the view's edges by margins. Setting a margin
// or the thickness moves a line that is already placed.
class QJBorderSite {
 public:
  static std::shared_ptr<QJBorderSite> make() { return std::make_shared<QJBorderSite>(); }

  // True: the thickness is the line's height (top and bottom lines); false: its width.
  bool sizeWithHeight = false;

  // A plain grey (204/255) view, made on first read.
  const std::shared_ptr<views::View>& borderLine();

  double borderSize() const { return borderSize_; }
  void setBorderSize(double size);
  double topMargin() const { return topMargin_; }
  void setTopMargin(double margin);
  double leftMargin() const { return leftMargin_; }
  void setLeftMargin(double margin);
  double bottomMargin() const { return bottomMargin_; }
  void setBottomMargin(double margin);
  double rightMargin() const { return rightMargin_; }
  void setRightMargin(double margin);

  // Bits of the edge mask of showBorderSite.
  enum Edge : unsigned { top = 1, left = 2, bottom = 4, right = 8 };

  // Pins the line (already a subview of `view`) along `edge` of `view`.
  void attach(views::View& view, Edge edge);

 private:
  std::shared_ptr<views::View> line_;
  double borderSize_ = 1.0;
  double topMargin_ = 0;
  double leftMargin_ = 0;
  double bottomMargin_ = 0;
  double rightMargin_ = 0;
  // What attach made, so a later margin or thickness moves the line.
  std::shared_ptr<views::LayoutConstraint> top_, left_, bottom_, right_, size_;
};

// Lines along the edges of `mask` (QJBorderSite::Edge bits): for an edge with no site yet one is
// made, placed and kept; then every edge's line is shown when its bit is set and hidden
// otherwise. A mask of 0 hides every line and makes none.
void showBorderSite(views::View& view, unsigned mask);

// The site of each edge of a view, or none. The sites are kept beside the view, for as long as
// the view lives.
std::shared_ptr<QJBorderSite> topBorder(const views::View& view);
std::shared_ptr<QJBorderSite> leftBorder(const views::View& view);
std::shared_ptr<QJBorderSite> bottomBorder(const views::View& view);
std::shared_ptr<QJBorderSite> rightBorder(const views::View& view);
void setTopBorder(views::View& view, std::shared_ptr<QJBorderSite> site);
void setLeftBorder(views::View& view, std::shared_ptr<QJBorderSite> site);
void setBottomBorder(views::View& view, std::shared_ptr<QJBorderSite> site);
void setRightBorder(views::View& view, std::shared_ptr<QJBorderSite> site);
