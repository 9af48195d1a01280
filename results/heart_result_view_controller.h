#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/base_view_controller.h"
#include "app/health_vocabulary.h"
#include "measure/bmi_model.h"
#include "measure/heart_model.h"
#include "measure/pressure_model.h"
#include "measure/sugar_model.h"
#include "platform/views/label.h"

// The result screen of one reading. For now it shows the kind's title and the record's values
// as lines of text (for pressure, sugar and BMI also its level's icon and title); it writes no
// store. The opener sets qxs_type, qxs_source and the record of that kind before pushing it.
class Tavrillon_HeartResultViewController : public Tavrillon_BaseViewController {
 public:
  const char* className() const override { return "Tavrillon_HeartResultViewController"; }

  void viewDidLoad() override;

  Tavrillon_HealthResultType qxs_type = Tavrillon_HealthResultType::heart;
  std::string qxs_source;
  std::shared_ptr<Tavrillon_HeartModel_QX> qxs_myHeartModel;
  std::shared_ptr<Tavrillon_PressureModel_QX> qxs_model_pressure;
  std::shared_ptr<Tavrillon_SugarModel_QX> qxs_model_sugar;
  std::shared_ptr<Tavrillon_BMIModel_QX> qxs_model_bmi;

  // The title on a screen without a navigation bar (on a pushed one it is the bar's).
  std::shared_ptr<views::Label> qxs_titleLabel;
  std::shared_ptr<views::Label> qxs_valuesLabel;

  // The English title of a result kind, before localisation.
  static const char* resultTitle(Tavrillon_HealthResultType type);
  // The lines shown for a heart record, localised.
  static std::vector<std::string> heartLines(const Tavrillon_HeartModel_QX& record);
  static std::vector<std::string> pressureLines(const Tavrillon_PressureModel_QX& record);
  static std::vector<std::string> sugarLines(const Tavrillon_SugarModel_QX& record);
  static std::vector<std::string> bmiLines(const Tavrillon_BMIModel_QX& record);
  // The lines of the record the screen was given for its kind; none without one.
  std::vector<std::string> recordLines() const;
};
