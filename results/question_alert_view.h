#pragma once

#include <functional>
#include <memory>
#include <string>

#include "basics/health_vocabulary.h"
#include "platform/views/view.h"
#include "ui/sources_alert_view.h"

// The settings (settings.json) that hold the whole address of each result type's reference page;
// stress and HRV have none. None is compiled in.
inline constexpr const char* kHeartRateReferenceSetting = "heartRateReferenceURL";
inline constexpr const char* kHeartAgeReferenceSetting = "heartAgeReferenceURL";
inline constexpr const char* kBloodPressureReferenceSetting = "bloodPressureReferenceURL";
inline constexpr const char* kBloodSugarReferenceSetting = "bloodSugarReferenceURL";
inline constexpr const char* kBMIReferenceSetting = "bmiReferenceURL";

// The setting of the type's reference page; null for stress and HRV.
const char* resultReferenceSetting(Tavrillon_HealthResultType type);
// The address of the type's reference page; empty for stress and HRV, and while its setting is
// missing.
std::string resultReferenceAddress(Tavrillon_HealthResultType type);

// The result screen's sources pop-up: where the classification of a result type comes from and
// the type's reference page as the address, whose tap runs qxs_toSouceBlock with `type`.
class Tavrillon_QuestionAlertView : public Tavrillon_SourcesAlertView {
 public:
  // Builds the pop-up over `frame` and starts the panel's slide-in.
  static std::shared_ptr<Tavrillon_QuestionAlertView> make(Tavrillon_HealthResultType type,
                                                           const views::Rect& frame);

  struct PassKey {
   private:
    PassKey() = default;
    friend class Tavrillon_QuestionAlertView;
  };
  Tavrillon_QuestionAlertView(PassKey, Tavrillon_HealthResultType type, const views::Rect& frame);
  const char* className() const override { return "Tavrillon_QuestionAlertView"; }

  // The statement's English text (its localisation key) for a type.
  static const char* statement(Tavrillon_HealthResultType type);

  Tavrillon_HealthResultType type = Tavrillon_HealthResultType::heart;
  std::function<void(Tavrillon_HealthResultType)> qxs_toSouceBlock;

 protected:
  void openSource() override;
};
