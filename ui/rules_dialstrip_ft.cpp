#include "ui/rules_dialstrip_ft.h"

#include <algorithm>
#include <utility>

Tavrillon_RulesDialstrip_FT::Configuration::Configuration(
    std::int64_t minimumInches, std::int64_t maximumInches, std::int64_t step, double tickSpacing,
    gfx::Size minorTickSize, gfx::Size majorTickSize, gfx::Color minorTickColor,
    gfx::Color majorTickColor, std::int64_t majorMultiple, gfx::Font valueFont,
    gfx::Color valueTextColor, double valueLabelTopSpacing, bool showValueLabels,
    gfx::Color indicatorColor, double indicatorWidth, double indicatorHeight,
    bool enableHapticFeedback)
    // The marks as the whole-number ruler's initialiser stores them.
    : Tavrillon_RulerMarks(Tavrillon_RulesDialstrip::Configuration(
          minimumInches, maximumInches, step, tickSpacing, minorTickSize, majorTickSize,
          minorTickColor, majorTickColor, majorMultiple, std::move(valueFont), valueTextColor,
          valueLabelTopSpacing, showValueLabels, indicatorColor, indicatorWidth, indicatorHeight)),
      minimumInches(minimumInches),
      maximumInches(maximumInches),
      enableHapticFeedback(enableHapticFeedback) {}

Tavrillon_RulerLook Tavrillon_RulesDialstrip_FT::lookOf(const Configuration& c) {
  return {c, c.minimumInches, c.maximumInches};
}

Tavrillon_RulesDialstrip_FT::Tavrillon_RulesDialstrip_FT(PassKey, const gfx::Rect& frame,
                                                         const Configuration& configuration,
                                                         std::int64_t initialInches)
    : Tavrillon_RulerStrip(frame, lookOf(configuration), initialInches),
      // Prepared before the scroll view exists, so the first tap of a drag comes without delay.
      feedbackGenerator(
          std::make_shared<sys::ImpactFeedbackGenerator>(sys::ImpactFeedbackStyle::light)),
      configuration_(configuration) {
  feedbackGenerator->prepare();
}

std::shared_ptr<Tavrillon_RulesDialstrip_FT> Tavrillon_RulesDialstrip_FT::make(
    const Configuration& configuration) {
  auto picker = std::make_shared<Tavrillon_RulesDialstrip_FT>(PassKey(), gfx::Rect{}, configuration,
                                                              configuration.minimumInches);
  picker->setupViews();
  return picker;
}

std::shared_ptr<Tavrillon_RulesDialstrip_FT> Tavrillon_RulesDialstrip_FT::make(
    const gfx::Rect& frame) {
  auto picker =
      std::make_shared<Tavrillon_RulesDialstrip_FT>(PassKey(), frame, Configuration(), 48);
  picker->setupViews();
  return picker;
}

void Tavrillon_RulesDialstrip_FT::setConfiguration(const Configuration& configuration) {
  configuration_ = configuration;
  configuration_.step = std::max<std::int64_t>(1, configuration_.step);
  applyLook(lookOf(configuration_));
}

void Tavrillon_RulesDialstrip_FT::updateConfiguration(
    const std::function<void(Configuration&)>& change) {
  Configuration next = configuration_;
  change(next);
  setConfiguration(next);
}

void Tavrillon_RulesDialstrip_FT::setValue(std::int64_t totalInches, bool animated) {
  moveToValue(totalInches, animated);
}

void Tavrillon_RulesDialstrip_FT::setValue(std::int64_t feet, std::int64_t inches, bool animated) {
  moveToValue(feet * 12 + inches, animated);
}

std::string Tavrillon_RulesDialstrip_FT::labelText(std::int64_t value) const {
  return Tavrillon_feetInchesText(value);
}

void Tavrillon_RulesDialstrip_FT::pickedValueDidChange(std::int64_t) {
  if (configuration_.enableHapticFeedback && feedbackGenerator) feedbackGenerator->impactOccurred();
}
