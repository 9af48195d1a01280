#pragma once

#include <memory>

#include "platform/views/shape_layer.h"
#include "records/heart_model.h"
#include "tests/activity/berlin_time.h"
#include "tests/results/card_fixture.h"
#include "ui/progress/progress_view.h"

// A heart reading of 08:05 on 24 March 2025 in Berlin with its HRV and stress.
inline std::shared_ptr<Tavrillon_HeartModel_QX> variabilityRecord(int hrv, double stress) {
  auto r = std::make_shared<Tavrillon_HeartModel_QX>();
  r->qxs_hrv_value = hrv;
  r->qxs_stress_value = stress;
  r->qxs_time = static_cast<std::int64_t>(berlinTime(2025, 3, 24, 8, 5).secondsSince1970);
  return r;
}

// A card with a half-ring gauge: the gauges on it and how far the newest one is drawn.
class GaugeCardTest : public CardTest {
 protected:
  // The card's gauges in its content view: the replaceable one and the fixed inner arc.
  static std::size_t gaugesOn(views::View& content) {
    std::size_t count = 0;
    for (const auto& view : content.subviews())
      if (std::dynamic_pointer_cast<VXProgress>(view)) ++count;
    return count;
  }
  // The part of the half ring the gauge shows now.
  static double drawn(VXProgress& gauge) {
    const auto& layer = *gauge.viewCircle()->progressLayer();
    return static_cast<const views::ShapeLayer&>(*layer.presentation()).strokeEnd();
  }
  // The same once its fill has run its two seconds.
  double drawnAfterFill(VXProgress& gauge) {
    tree_.layout();
    tree_.advance(2.5);
    return drawn(gauge);
  }
};
