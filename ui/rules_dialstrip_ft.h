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
  struct Configuration {
    std::int64_t minimumInches = 48;
    std::int64_t maximumInches = 84;
    std::int64_t step = 1;
    double tickSpacing = 10;
    gfx::Size minorTickSize{2, 18};
    gfx::Size majorTickSize{3, 28};
    gfx::Color minorTickColor = gfx::Color::white(0.78);
    gfx::Color majorTickColor = gfx::Color::white(0.55);
    std::int64_t majorMultiple = 12;
    gfx::Font valueFont = gfx::Font::system(12);
    gfx::Color valueTextColor = gfx::Color::white(0.7);
    double valueLabelTopSpacing = 6;
    bool showValueLabels = true;
    gfx::Color indicatorColor = gfx::Color::systemRed();
    double indicatorWidth = 4;
    double indicatorHeight = 34;
    bool enableHapticFeedback = true;

    Configuration() = default;
    // Every field, in order; a major multiple below 1 is stored as 1.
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
