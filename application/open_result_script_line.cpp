/*
 * Turns a script line into a pushed result screen: the words are split and counted, the first is
 * matched against a fixed table, and the screen is filled from the app state's stored records.
 * Each of these steps can refuse with a message before the navigation controller is touched, so a
 * refused line at most discards a screen that was never shown. Heart, stress and hrv share one
 * record list, while pressure, sugar and bmi each read their own.
 */
#include "application/open_result_script_line.h"

#include <memory>
#include <sstream>
#include <vector>

#include "application/all_state.h"
#include "basics/health_vocabulary.h"
#include "results/heart_result_view_controller.h"

namespace {

using Type = Tavrillon_HealthResultType;

struct TypeName {
  const char* name;
  Type type;
};

// Names match exactly, letter case included. Type::heartAge has no entry, so a script line cannot
// choose it.
constexpr TypeName kTypes[] = {{"heart", Type::heart}, {"stress", Type::stress},
                               {"hrv", Type::hrv},     {"pressure", Type::pressure},
                               {"sugar", Type::sugar}, {"bmi", Type::bmi}};

// Gives the screen the newest record of its kind; false when none is stored.
bool giveNewestRecord(Tavrillon_HeartResultViewController& screen, const std::string& source) {
  const auto state = Tavrillon_All_QX::shared();
  // Taking the front record as the newest relies on the state's lists being ordered newest first.
  switch (screen.qxs_type) {
    case Type::heart:
    case Type::stress:
    case Type::hrv: {
      const auto records = state->heartRecords();
      if (records.empty()) return false;
      screen.qxs_myHeartModel = records.front();
      // Only heart records take a flag from the source; another word, or none, sets neither.
      if (source == "score") screen.qxs_myHeartModel->qxs_isScore = true;
      if (source == "age") screen.qxs_myHeartModel->qxs_isAge = true;
      return true;
    }
    case Type::pressure: {
      const auto records = state->pressureRecords();
      if (records.empty()) return false;
      screen.qxs_model_pressure = records.front();
      return true;
    }
    case Type::sugar: {
      const auto records = state->sugarRecords();
      if (records.empty()) return false;
      screen.qxs_model_sugar = records.front();
      return true;
    }
    case Type::bmi: {
      const auto records = state->bmiRecords();
      if (records.empty()) return false;
      screen.qxs_model_bmi = records.front();
      return true;
    }
    case Type::heartAge:
      break;
  }
  return false;
}

}  // namespace

std::optional<std::string> runOpenResultScriptLine(std::string_view arguments) {
  std::istringstream in{std::string(arguments)};
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  if (words.empty() || words.size() > 2) return "wants TYPE [SOURCE]";

  const TypeName* chosen = nullptr;
  for (const auto& t : kTypes)
    if (words[0] == t.name) chosen = &t;
  if (!chosen)
    return "unknown result type \"" + words[0] + "\" (heart, stress, hrv, pressure, sugar or bmi)";

  auto screen = std::make_shared<Tavrillon_HeartResultViewController>();
  screen->qxs_type = chosen->type;
  screen->qxs_source = words.size() == 2 ? words[1] : std::string();
  // The type and source must be set by now, because the lookup reads both.
  if (!giveNewestRecord(*screen, screen->qxs_source))
    return std::string("no stored record for the result type \"") + chosen->name + "\"";
  Tavrillon_All_QX::shared()->rootNavigationController()->pushViewController(screen, true);
  return std::nullopt;
}
