#pragma once

#include <memory>
#include <vector>

#include "platform/views/gesture_recognizer.h"
#include "platform/views/view.h"

// Layout shorthands over a view's frame and centre, and two builders.
void addSubviews(views::View& view, const std::vector<std::shared_ptr<views::View>>& subviews);
// Sets the tag unless it is 0, turns interaction on and adds a tap recogniser with `action`.
std::shared_ptr<views::TapGestureRecognizer> addTapGesture(views::View& view, int tag,
                                                           views::GestureRecognizer::Action action);

double x(const views::View& v);
double y(const views::View& v);
double width(const views::View& v);
double height(const views::View& v);
views::Size size(const views::View& v);
views::Point origin(const views::View& v);
double right(const views::View& v);
double bottom(const views::View& v);
double centerX(const views::View& v);
double centerY(const views::View& v);
inline double left(const views::View& v) {
  return x(v);
}
inline double top(const views::View& v) {
  return y(v);
}

void setX(views::View& v, double value);
void setY(views::View& v, double value);
void setWidth(views::View& v, double value);
void setHeight(views::View& v, double value);
void setSize(views::View& v, views::Size value);
void setOrigin(views::View& v, views::Point value);
// Moves the view so its right or bottom edge lies at `value`; its size stays.
void setRight(views::View& v, double value);
void setBottom(views::View& v, double value);
void setCenterX(views::View& v, double value);
void setCenterY(views::View& v, double value);
inline void setLeft(views::View& v, double value) {
  setX(v, value);
}
inline void setTop(views::View& v, double value) {
  setY(v, value);
}
