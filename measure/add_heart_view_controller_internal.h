#pragma once

// File-scope helpers shared by the sources of Tavrillon_AddHeartViewController (the views and the
// measuring cycle), and included by those alone.

#include <string>

#include "platform/core/value.h"
#include "platform/views/animation.h"
#include "platform/views/shape_layer.h"

namespace {

constexpr const char* kCalibrating = "Calibrating";
constexpr const char* kEllipsis = "...";

inline void setRingStrokeEnd(views::ShapeLayer& ring, double strokeEnd) {
  // The ring shows exactly the value set; it must not drift there through an implicit action.
  views::Transaction::Scope transaction;
  views::Transaction::setDisableActions(true);
  ring.setStrokeEnd(strokeEnd);
}

inline core::Value position(const std::string& source) {
  return core::Value{{"position", source}};
}

}  // namespace
