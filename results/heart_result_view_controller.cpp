#include "results/heart_result_view_controller.h"

#include <cstdio>

#include "app/localization.h"
#include "app/screen_metrics.h"
#include "platform/views/layout_constraint.h"

namespace {

constexpr double kSideInset = 24;
constexpr double kPageTop = 24;
constexpr double kTitleFontSize = 28;
constexpr double kLinesFontSize = 17;
constexpr double kLinesGap = 16;

std::string numberText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::string line(std::string_view name, const std::string& value) {
  return localized(name) + ": " + value;
}

std::string oneDecimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// The level's title and the name of its icon, as the result cards will show them.
void addLevel(std::vector<std::string>& lines, const Tavrillon_LevelInfo_QX& level) {
  lines.push_back(line("Level", localized(level.title)));
  lines.push_back(line("Icon", level.icon));
}

}  // namespace

const char* Tavrillon_HeartResultViewController::resultTitle(Tavrillon_HealthResultType type) {
  switch (type) {
    case Tavrillon_HealthResultType::heart:
      return "Heart Rate";
    case Tavrillon_HealthResultType::heartAge:
      return "Heart Age";
    case Tavrillon_HealthResultType::stress:
      return "Stress";
    case Tavrillon_HealthResultType::hrv:
      return "HRV";
    case Tavrillon_HealthResultType::pressure:
      return "Blood Pressure";
    case Tavrillon_HealthResultType::sugar:
      return "Blood Sugar";
    case Tavrillon_HealthResultType::bmi:
      return "BMI";
  }
  return "";
}

std::vector<std::string> Tavrillon_HeartResultViewController::heartLines(
    const Tavrillon_HeartModel_QX& record) {
  const std::string ms = " ms";
  return {
      line("Heart rate", std::to_string(record.qxs_heart_value) + " " + localized("BPM")),
      line("State", localized(rawValue(record.qxs_state))),
      line("HRV", std::to_string(record.qxs_hrv_value) + ms),
      line("Stress", numberText(record.qxs_stress_value)),
      line("RMSSD", std::to_string(record.qxs_rmssd_value) + ms),
      line("SDNN", std::to_string(record.qxs_sdnn_value) + ms),
  };
}

std::vector<std::string> Tavrillon_HeartResultViewController::pressureLines(
    const Tavrillon_PressureModel_QX& record) {
  std::vector<std::string> lines = {
      line("Systolic", std::to_string(record.qxs_sysValue) + " mmHg"),
      line("Diastolic", std::to_string(record.qxs_diaValue) + " mmHg"),
      line("Pules", std::to_string(record.qxs_pulValue) + " bpm"),
  };
  addLevel(lines, record.qxs_pressure_infoTuples());
  return lines;
}

std::vector<std::string> Tavrillon_HeartResultViewController::sugarLines(
    const Tavrillon_SugarModel_QX& record) {
  std::vector<std::string> lines = {line("Blood sugar", oneDecimal(record.qxs_value) + " mmol/L")};
  addLevel(lines, record.qxs_sugar_infoTuples());
  return lines;
}

std::vector<std::string> Tavrillon_HeartResultViewController::bmiLines(
    const Tavrillon_BMIModel_QX& record) {
  std::vector<std::string> lines = {
      line("BMI", oneDecimal(record.bmiValue())),
      line("Height", numberText(record.qxs_height) + " cm"),
      line("Weight", numberText(record.qxs_weight) + " kg"),
  };
  addLevel(lines, record.qxs_bmi_infoTuples());
  return lines;
}

std::vector<std::string> Tavrillon_HeartResultViewController::recordLines() const {
  switch (qxs_type) {
    case Tavrillon_HealthResultType::heart:
      if (qxs_myHeartModel) return heartLines(*qxs_myHeartModel);
      break;
    case Tavrillon_HealthResultType::pressure:
      if (qxs_model_pressure) return pressureLines(*qxs_model_pressure);
      break;
    case Tavrillon_HealthResultType::sugar:
      if (qxs_model_sugar) return sugarLines(*qxs_model_sugar);
      break;
    case Tavrillon_HealthResultType::bmi:
      if (qxs_model_bmi) return bmiLines(*qxs_model_bmi);
      break;
    case Tavrillon_HealthResultType::heartAge:
    case Tavrillon_HealthResultType::stress:
    case Tavrillon_HealthResultType::hrv:
      break;
  }
  return {};
}

void Tavrillon_HeartResultViewController::viewDidLoad() {
  Tavrillon_BaseViewController::viewDidLoad();
  const double scale = layoutScale();
  const std::string title = localized(resultTitle(qxs_type));
  if (qxs_myNav) qxs_myNav->qxs_titleLabel->setText(title);

  qxs_titleLabel = views::Label::make();
  qxs_titleLabel->setText(qxs_myNav ? std::string() : title);
  qxs_titleLabel->setTextColor(views::Color::rgb255(15, 15, 26));
  qxs_titleLabel->setFont(views::Font::system(kTitleFontSize / scale, views::FontWeight::bold));
  view()->addSubview(qxs_titleLabel);
  qxs_titleLabel->makeConstraints([&](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(navigationBarHeight() + kPageTop / scale);
    make.leading.equalToSuperview().offset(kSideInset / scale);
    make.trailing.equalToSuperview().offset(-kSideInset / scale);
  });

  std::string text;
  for (const auto& l : recordLines()) text += (text.empty() ? "" : "\n") + l;
  qxs_valuesLabel = views::Label::make();
  qxs_valuesLabel->setText(text);
  qxs_valuesLabel->setTextColor(views::Color::rgb255(15, 15, 26));
  qxs_valuesLabel->setFont(views::Font::system(kLinesFontSize / scale));
  qxs_valuesLabel->setNumberOfLines(0);
  view()->addSubview(qxs_valuesLabel);
  qxs_valuesLabel->makeConstraints([&](views::ConstraintMaker& make) {
    make.top.equalTo(qxs_titleLabel->bottomAnchor()).offset(kLinesGap / scale);
    make.leading.equalTo(qxs_titleLabel->leadingAnchor());
    make.trailing.equalTo(qxs_titleLabel->trailingAnchor());
  });
}
