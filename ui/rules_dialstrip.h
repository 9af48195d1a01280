#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "platform/graphics/geometry.h"
#include "platform/views/label.h"
#include "platform/views/scroll_view.h"
#include "platform/views/view.h"
#include "ui/rules_dialstrip_scale.h"

// Every field of a ruler's configuration but its two ends, which each ruler names in its own
// unit: the step and how ticks, numbers and indicator are drawn. The defaults are those of the
// whole-number ruler.
struct Tavrillon_RulerMarks {
  std::int64_t step = 1;
  double tickSpacing = 10;
  gfx::Size minorTickSize{2, 18};
  gfx::Size majorTickSize{3, 28};
  gfx::Color minorTickColor = gfx::Color::white(0.78);
  gfx::Color majorTickColor = gfx::Color::white(0.55);
  std::int64_t majorMultiple = 5;
  gfx::Font valueFont = gfx::Font::system(12);
  gfx::Color valueTextColor = gfx::Color::white(0.7);
  double valueLabelTopSpacing = 6;
  bool showValueLabels = true;
  gfx::Color indicatorColor = gfx::Color::systemRed();
  double indicatorWidth = 4;
  double indicatorHeight = 34;
};

// What both ruler pickers draw and how they snap, whatever their configurations call the ends.
struct Tavrillon_RulerLook : Tavrillon_RulerMarks {
  std::int64_t minimum = 0;
  std::int64_t maximum = 100;
};

// The horizontal ruler shared by the two pickers: ticks in one shape layer per kind, numbers
// under the major ticks, a fixed indicator bar, and a scroll view that always comes to rest on a
// tick. Subclasses name the configuration's fields and the numbers' format. Main thread only.
class Tavrillon_RulerStrip : public views::View, public views::ScrollViewDelegate {
 public:
  ~Tavrillon_RulerStrip() override;

  // Called once, synchronously, for every change of the picked value.
  std::function<void(std::int64_t)> onValueChanged;

  std::shared_ptr<views::ScrollView> scrollView;
  std::shared_ptr<views::View> contentView;
  std::shared_ptr<views::View> indicatorView;
  // The numbers placed by the last drawing pass, one per major tick.
  std::vector<std::shared_ptr<views::Label>> valueLabels;
  // The interval count of the last layout pass with a positive width.
  std::int64_t totalSteps = 0;

  void layoutSubviews() override;

  void scrollViewDidScroll(views::ScrollView& scrollView) override;
  void scrollViewWillEndDragging(views::ScrollView& scrollView, gfx::Point velocity,
                                 gfx::Point& targetContentOffset) override;
  void scrollViewDidEndDragging(views::ScrollView& scrollView, bool willDecelerate) override;
  void scrollViewDidEndDecelerating(views::ScrollView& scrollView) override;
  void scrollViewDidEndScrollingAnimation(views::ScrollView& scrollView) override;

 protected:
  Tavrillon_RulerStrip(const gfx::Rect& frame, const Tavrillon_RulerLook& look,
                       std::int64_t initialValue);
  // Builds the views; needs the object to be owned by a shared pointer already.
  void setupViews();
  // Stores the look of a written configuration and redraws.
  void applyLook(const Tavrillon_RulerLook& look);

  std::int64_t pickedValue() const { return value_; }
  void moveToValue(std::int64_t value, bool animated);

  // The number under a major tick.
  virtual std::string labelText(std::int64_t value) const;
  // After the closure has heard of a change.
  virtual void pickedValueDidChange(std::int64_t value) { (void)value; }

 private:
  Tavrillon_RulerScale scale() const;
  std::int64_t valueAtOffset(double offsetX) const;
  double offsetForValue(std::int64_t value) const;
  void setPickedValue(std::int64_t value);
  void applyConfiguration();
  void layoutTicks();
  void drawTicksAndLabels();
  void removeValueLabels();
  void settleOnNearestTick(bool animated);

  Tavrillon_RulerLook look_;
  std::int64_t value_ = 0;
  // Labels of earlier passes, kept for the next drawing pass instead of being rebuilt.
  std::vector<std::shared_ptr<views::Label>> spareLabels_;
  bool inLayoutPass_ = false;
};

// A horizontal ruler for picking a whole number.
class Tavrillon_RulesDialstrip : public Tavrillon_RulerStrip {
 public:
  struct Configuration : Tavrillon_RulerMarks {
    std::int64_t minimumValue = 0;
    std::int64_t maximumValue = 100;

    Configuration() = default;
    // Every field, ends first, then the marks in order; a major multiple below 1 is stored as 1.
    Configuration(std::int64_t minimumValue, std::int64_t maximumValue, std::int64_t step,
                  double tickSpacing, gfx::Size minorTickSize, gfx::Size majorTickSize,
                  gfx::Color minorTickColor, gfx::Color majorTickColor, std::int64_t majorMultiple,
                  gfx::Font valueFont, gfx::Color valueTextColor, double valueLabelTopSpacing,
                  bool showValueLabels, gfx::Color indicatorColor, double indicatorWidth,
                  double indicatorHeight);
  };

  // Screens build it from a configuration; the value starts at its minimum.
  static std::shared_ptr<Tavrillon_RulesDialstrip> make(const Configuration& configuration);
  // The default configuration and the value 0.
  static std::shared_ptr<Tavrillon_RulesDialstrip> make(const gfx::Rect& frame = {});

  struct PassKey {
   private:
    PassKey() = default;
    friend class Tavrillon_RulesDialstrip;
  };
  Tavrillon_RulesDialstrip(PassKey, const gfx::Rect& frame, const Configuration& configuration,
                           std::int64_t initialValue);

  const char* className() const override { return "Tavrillon_RulesDialstrip"; }

  Configuration configuration() const { return configuration_; }
  void setConfiguration(const Configuration& configuration);
  // Changes fields in place, then refreshes once.
  void updateConfiguration(const std::function<void(Configuration&)>& change);

  std::int64_t currentValue() const { return pickedValue(); }
  void setValue(std::int64_t value, bool animated);

 private:
  static Tavrillon_RulerLook lookOf(const Configuration& configuration);
  Configuration configuration_;
};
