/*
 * Turns a result type into a settings key and the key into an address, then gives the localised
 * texts and that address to the inherited build. A tap later comes back through openSource, which
 * hands the owner's block the type and not the address. A type without a key and a key without a
 * stored value both end as an empty address.
 */
#include "results/question_alert_view.h"

#include "basics/localization.h"
#include "platform/core/settings.h"

namespace {

constexpr const char* kGuidelines =
    "Health data is based on international medical guidelines and for reference only.";
constexpr const char* kHeartAgeResearch =
    "This is informed by published heart-age research; it is not a diagnostic or treatment "
    "threshold.";
constexpr const char* kSource = "Source";

}  // namespace

const char* resultReferenceSetting(Tavrillon_HealthResultType type) {
  switch (type) {
    case Tavrillon_HealthResultType::heart:
      return kHeartRateReferenceSetting;
    case Tavrillon_HealthResultType::heartAge:
      return kHeartAgeReferenceSetting;
    case Tavrillon_HealthResultType::pressure:
      return kBloodPressureReferenceSetting;
    case Tavrillon_HealthResultType::sugar:
      return kBloodSugarReferenceSetting;
    case Tavrillon_HealthResultType::bmi:
      return kBMIReferenceSetting;
    case Tavrillon_HealthResultType::stress:
    case Tavrillon_HealthResultType::hrv:
      break;
  }
  return nullptr;
}

std::string resultReferenceAddress(Tavrillon_HealthResultType type) {
  const char* setting = resultReferenceSetting(type);
  // Types without a key stop here, so the settings are never asked for a null key.
  if (!setting) return {};
  return core::Settings::standard()->stringForKey(setting).value_or("");
}

const char* Tavrillon_QuestionAlertView::statement(Tavrillon_HealthResultType type) {
  // Stress and HRV get the general guideline text too, although they have no reference page.
  return type == Tavrillon_HealthResultType::heartAge ? kHeartAgeResearch : kGuidelines;
}

Tavrillon_QuestionAlertView::Tavrillon_QuestionAlertView(PassKey, Tavrillon_HealthResultType type,
                                                         const views::Rect& frame)
    : Tavrillon_SourcesAlertView(frame), type(type) {}

std::shared_ptr<Tavrillon_QuestionAlertView> Tavrillon_QuestionAlertView::make(
    Tavrillon_HealthResultType type, const views::Rect& frame) {
  auto popUp = std::make_shared<Tavrillon_QuestionAlertView>(PassKey(), type, frame);
  // Text and address are fixed here from the argument; changing the public type afterwards alters
  // what the block receives, not these.
  popUp->build({.statement = localized(statement(type)),
                .statementLines = 0,
                .sourcePrefix = localized(kSource) + ":",
                .address = resultReferenceAddress(type)});
  return popUp;
}

void Tavrillon_QuestionAlertView::openSource() {
  // Calls a copy, so the block may clear or replace the member while it runs; with no block set,
  // the tap does nothing.
  if (auto open = qxs_toSouceBlock) open(type);
}
