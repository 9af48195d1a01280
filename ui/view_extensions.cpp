#include "ui/view_extensions.h"

void addSubviews(views::View& view, const std::vector<std::shared_ptr<views::View>>& subviews) {
  for (const auto& s : subviews) {
    if (s) view.addSubview(s);
  }
}

std::shared_ptr<views::TapGestureRecognizer> addTapGesture(
    views::View& view, int tag, views::GestureRecognizer::Action action) {
  if (tag != 0) view.setTag(tag);
  auto tap = views::TapGestureRecognizer::make(std::move(action));
  view.setUserInteractionEnabled(true);
  view.addGestureRecognizer(tap);
  return tap;
}

double x(const views::View& v) {
  return v.frame().x();
}
double y(const views::View& v) {
  return v.frame().y();
}
double width(const views::View& v) {
  return v.frame().width();
}
double height(const views::View& v) {
  return v.frame().height();
}
views::Size size(const views::View& v) {
  return v.frame().size;
}
views::Point origin(const views::View& v) {
  return v.frame().origin;
}
double right(const views::View& v) {
  return v.frame().x() + v.frame().width();
}
double bottom(const views::View& v) {
  return v.frame().y() + v.frame().height();
}
double centerX(const views::View& v) {
  return v.center().x;
}
double centerY(const views::View& v) {
  return v.center().y;
}

void setX(views::View& v, double value) {
  auto f = v.frame();
  f.origin.x = value;
  v.setFrame(f);
}
void setY(views::View& v, double value) {
  auto f = v.frame();
  f.origin.y = value;
  v.setFrame(f);
}
void setWidth(views::View& v, double value) {
  auto f = v.frame();
  f.size.width = value;
  v.setFrame(f);
}
void setHeight(views::View& v, double value) {
  auto f = v.frame();
  f.size.height = value;
  v.setFrame(f);
}
void setSize(views::View& v, views::Size value) {
  auto f = v.frame();
  f.size = value;
  v.setFrame(f);
}
void setOrigin(views::View& v, views::Point value) {
  auto f = v.frame();
  f.origin = value;
  v.setFrame(f);
}
void setRight(views::View& v, double value) {
  setX(v, value - v.frame().width());
}
void setBottom(views::View& v, double value) {
  setY(v, value - v.frame().height());
}
void setCenterX(views::View& v, double value) {
  v.setCenter({value, v.center().y});
}
void setCenterY(views::View& v, double value) {
  v.setCenter({v.center().x, value});
}
