/*
 * Checks the script line that opens the result screen for a stored record, given a type and an
 * optional source. The tests fill the standard record cache, run the line and read the screen from
 * the top of the navigation stack. Heart, stress and hrv all show heart records, while pressure,
 * sugar and bmi each have their own. Success returns an empty optional; a refusal returns a
 * message and pushes nothing.
 */
#include "application/open_result_script_line.h"

#include <gtest/gtest.h>

#include "platform/views/navigation_controller.h"
#include "records/record_cache.h"
#include "results/heart_result_view_controller.h"
#include "tests/basics/app_state_fixture.h"

namespace {

using Type = Tavrillon_HealthResultType;

class OpenResultScriptLineTest : public app_testing::AppStateFixture {
 protected:
  OpenResultScriptLineTest() {
    navigation = state()->rootNavigationController();
    main->setRootViewController(navigation);
    advance(0);
  }

  // Waits for the push and then casts the top controller, so the result is null when another kind
  // of screen is on top; callers must check it.
  std::shared_ptr<Tavrillon_HeartResultViewController> shown() {
    advance(1);
    return std::dynamic_pointer_cast<Tavrillon_HeartResultViewController>(
        navigation->topViewController());
  }

  // The defining value of the record the screen shows.
  static double shownValue(const Tavrillon_HeartResultViewController& screen) {
    // The type decides which model is read. Heart, stress and hrv take the default branch, since
    // they share the heart model.
    switch (screen.qxs_type) {
      case Type::pressure:
        return screen.qxs_model_pressure->qxs_sysValue;
      case Type::sugar:
        return screen.qxs_model_sugar->qxs_value;
      case Type::bmi:
        return screen.qxs_model_bmi->qxs_height;
      default:
        return screen.qxs_myHeartModel->qxs_heart_value;
    }
  }

  std::shared_ptr<views::NavigationController> navigation;
};

TEST_F(OpenResultScriptLineTest, OpensTheNewestRecordOfTheKindFromTheSource) {
  auto cache = records::RecordCache::standard();
  // Two heart records tell the newest from the oldest: the cases below expect 62, the one appended
  // last.
  for (int bpm : {61, 62}) {
    Tavrillon_HeartModel_QX heart;
    heart.qxs_heart_value = bpm;
    cache.append(heart);
  }
  Tavrillon_PressureModel_QX pressure;
  pressure.qxs_sysValue = 150;
  cache.append(pressure);
  Tavrillon_SugarModel_QX sugar;
  sugar.qxs_value = 12.3;
  cache.append(sugar);
  Tavrillon_BMIModel_QX bmi;
  bmi.qxs_height = 180;
  cache.append(bmi);

  struct Case {
    const char* line;
    Type type;
    const char* source;
    bool isScore;
    bool isAge;
    double value;
  };
  // The sources "score" and "age" each set a flag on the heart model as well, while "home" and
  // "history" set neither. Extra spaces around and between the words are ignored.
  for (const Case& c : {Case{"heart", Type::heart, "", false, false, 62},
                        Case{"  stress   home ", Type::stress, "home", false, false, 62},
                        Case{"hrv", Type::hrv, "", false, false, 62},
                        Case{"heart score", Type::heart, "score", true, false, 62},
                        Case{"heart age", Type::heart, "age", false, true, 62},
                        Case{"pressure history", Type::pressure, "history", false, false, 150},
                        Case{"sugar", Type::sugar, "", false, false, 12.3},
                        Case{"bmi", Type::bmi, "", false, false, 180}}) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(runOpenResultScriptLine(c.line), std::nullopt);
    auto screen = shown();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->qxs_type, c.type);
    EXPECT_EQ(screen->qxs_source, c.source);
    // Read for every kind, so the heart model has to be present on the pressure, sugar and bmi
    // screens too.
    EXPECT_EQ(screen->qxs_myHeartModel->qxs_isScore, c.isScore);
    EXPECT_EQ(screen->qxs_myHeartModel->qxs_isAge, c.isAge);
    EXPECT_DOUBLE_EQ(shownValue(*screen), c.value);
    // Back to the root, so that the next case cannot find this screen still on top.
    navigation->popToRootViewController(false);
    advance(0.5);
  }
}

TEST_F(OpenResultScriptLineTest, RefusesAnUnknownTypeAndAKindWithoutRecords) {
  struct Case {
    const char* line;
    const char* answer;
  };
  // No record is stored in this test, yet "heart score extra" is answered with the usage text, so
  // the form of the line is checked before the records. "heartAge" is no type here; the age result
  // is asked for as "heart age".
  for (const Case& c : {
           Case{"", "wants TYPE [SOURCE]"},
           Case{"heart score extra", "wants TYPE [SOURCE]"},
           Case{"heartAge",
                "unknown result type \"heartAge\" (heart, stress, hrv, pressure, sugar or bmi)"},
           Case{"hrv", "no stored record for the result type \"hrv\""},
           Case{"pressure", "no stored record for the result type \"pressure\""},
           Case{"bmi score", "no stored record for the result type \"bmi\""},
       }) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(runOpenResultScriptLine(c.line), std::optional<std::string>(c.answer));
    advance(1);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
  }
}

}  // namespace
