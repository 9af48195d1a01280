#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/system/haptics.h"
#include "ui/rules_dialstrip.h"

// The ruler picker for a length in whole inches, numbered in feet and inches, that gives a light
// tap at every change of the value.
class Tavrillon_RulesDialstrip_FT : public Tavrillon_RulerStrip {
 public:
  struct Configuration : Tavrillon_RulerMarks {
    std::int64_t minimumInches = 48;
    std::int64_t maximumInches = 84;
    bool enableHapticFeedback = true;

    // A major, numbered tick at every whole foot.
    Configuration() { majorMultiple = 12; }
    // Every field: the ends, the marks in order and the haptic switch; a major multiple below 1
    // is stored as 1.
    Configuration(std::int64_t minimumInches, std::int64_t maximumInches, std::int64_t step,
                  double tickSpacing, gfx::Size minorTickSize, gfx::Size majorTickSize,
                  gfx::Color minorTickColor, gfx::Color majorTickColor, std::int64_t majorMultiple,
                  gfx::Font valueFont, gfx::Color valueTextColor, double valueLabelTopSpacing,
                  bool showValueLabels, gfx::Color indicatorColor, double indicatorWidth,
                  double indicatorHeight, bool enableHapticFeedback);
  };

  // The value starts at the configuration's minimum.
  static std::shared_ptr<Tavrillon_RulesDialstrip_FT> make(const Configuration& configuration);
  // The default configuration and 48 inches.
  static std::shared_ptr<Tavrillon_RulesDialstrip_FT> make(const gfx::Rect& frame = {});

  struct PassKey {
   private:
    PassKey() = default;
    friend class Tavrillon_RulesDialstrip_FT;
  };
  Tavrillon_RulesDialstrip_FT(PassKey, const gfx::Rect& frame, const Configuration& configuration,
                              std::int64_t initialInches);

  const char* className() const override { return "Tavrillon_RulesDialstrip_FT"; }

  std::shared_ptr<sys::ImpactFeedbackGenerator> feedbackGenerator;

  Configuration configuration() const { return configuration_; }
  void setConfiguration(const Configuration& configuration);
  void updateConfiguration(const std::function<void(Configuration&)>& change);

  std::int64_t currentTotalInches() const { return pickedValue(); }
  std::int64_t feet() const { return currentTotalInches() / 12; }
  std::int64_t inches() const { return currentTotalInches() % 12; }
  std::string heightText() const { return Tavrillon_feetInchesText(currentTotalInches()); }

  void setValue(std::int64_t totalInches, bool animated);
  void setValue(std::int64_t feet, std::int64_t inches, bool animated);

 protected:
  std::string labelText(std::int64_t value) const override;
  void pickedValueDidChange(std::int64_t value) override;

 private:
  static Tavrillon_RulerLook lookOf(const Configuration& configuration);
  Configuration configuration_;
};
