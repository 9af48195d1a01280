#pragma once

#include <memory>

#include "platform/graphics/geometry.h"
#include "platform/views/label.h"
#include "platform/views/view.h"

// A rounded card with one value and its caption, under the trend chart and the history list.
// It builds its labels with placeholder texts; the owner writes the real ones into them.
class Tavrillon_AverageValueView : public views::View {
 public:
  static std::shared_ptr<Tavrillon_AverageValueView> make(const gfx::Rect& frame);

  struct PassKey {
   private:
    PassKey() = default;
    friend class Tavrillon_AverageValueView;
  };
  Tavrillon_AverageValueView(PassKey, const gfx::Rect& frame) : views::View(frame) {}
  const char* className() const override { return "Tavrillon_AverageValueView"; }

  // The caption, centred at the top.
  std::shared_ptr<views::Label> qxs_titleLabel;
  // The value with its unit, as attributed text: a large bold number and a small unit.
  std::shared_ptr<views::Label> qxs_valueLabel;

 private:
  void build();
};

// A rounded card with a blood-pressure series name, its unit, and its maximum and minimum side
// by side under localised captions. The owner writes the series name and the values.
class Tavrillon_AveragePressureValueView : public views::View {
 public:
  static std::shared_ptr<Tavrillon_AveragePressureValueView> make(const gfx::Rect& frame);

  struct PassKey {
   private:
    PassKey() = default;
    friend class Tavrillon_AveragePressureValueView;
  };
  Tavrillon_AveragePressureValueView(PassKey, const gfx::Rect& frame) : views::View(frame) {}
  const char* className() const override { return "Tavrillon_AveragePressureValueView"; }

  std::shared_ptr<views::Label> qxs_titleLabel;
  std::shared_ptr<views::Label> qxs_maxValueLabel;
  std::shared_ptr<views::Label> qxs_minValueLabel;

 private:
  void build();
};
