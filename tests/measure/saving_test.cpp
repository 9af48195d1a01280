/*
 * Drives a measuring screen to the moment its status question is answered, then checks what that
 * answer produces. Most tests plant collected bpm values, beat intervals and engine figures
 * through measured(), while others feed frames so that the screen collects them itself.
 * handleStatusChoice() or a tap on the sheet then completes the record, and the tests compare it
 * with the cached copy, the next screen's model, the stored keys and the health store. Loops that
 * save repeatedly pop to the root and advance the clock before the next case, because the cache,
 * the keys and the navigation stack last for the whole test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <functional>
#include <numeric>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "basics/key.h"
#include "measure/add_heart_alert_view.h"
#include "measure/add_heart_analy_ani_view_controller.h"
#include "measure/add_heart_set_age_view_controller.h"
#include "measure/add_heart_view_controller.h"
#include "platform/core/notification_center.h"
#include "platform/healthstore/control.h"
#include "platform/views/application.h"
#include "records/random_source.h"
#include "results/heart_result_view_controller.h"
#include "tests/measure/saving_fixture.h"
#include "tests/records/write_faults.h"

namespace {

using measure_testing::EngineFigures;
using Screen = Tavrillon_AddHeartViewController;
using State = Tavrillon_StatusModel_HealthType_QX;

// Builds `count` values starting at `from`: run(59, 30) climbs from 59 to 88, and a step of 0
// repeats one value, as a steady pulse would.
std::vector<int> run(int from, int count, int step = 1) {
  std::vector<int> out;
  for (int i = 0; i < count; ++i) out.push_back(from + i * step);
  return out;
}

// The mean with its fraction cut off, not rounded: 71 and 72 average 71.5 and give 71. The list
// must not be empty, since 0/0 has no int value; the caller passes a saved list already checked to
// hold at least 102 entries.
int truncatedMean(const std::vector<int>& values) {
  const double sum = std::accumulate(values.begin(), values.end(), 0.0);
  return static_cast<int>(std::trunc(sum / static_cast<double>(values.size())));
}

// Every number of a stored form is finite: JSON has no other kind, and a reader gets 0 back.
bool allFinite(const core::Value& value) {
  // Only floating-point numbers can be infinite or NaN, so integers, strings, booleans and nulls
  // fall through to true. Arrays and objects are searched recursively, and one bad number at any
  // depth fails the whole form.
  if (value.is_number_float()) return std::isfinite(value.get<double>());
  if (value.is_structured()) {
    for (const auto& element : value)
      if (!allFinite(element)) return false;
  }
  return true;
}

// Adds one lookup to the saving fixture: whichever of the three possible next screens is on top,
// its record is returned through one call, so a test need not know the route taken.
class SavingTest : public measure_testing::SavingFixture {
 protected:
  // The record the screen handed on, once the next screen is on top.
  std::shared_ptr<Tavrillon_HeartModel_QX> handedOn() const {
    auto next = navigation->topViewController();
    if (auto r = std::dynamic_pointer_cast<Tavrillon_HeartResultViewController>(next))
      return r->qxs_myHeartModel;
    if (auto a = std::dynamic_pointer_cast<Tavrillon_AddHeartAnalyAniViewController>(next))
      return a->qxs_myHeartModel;
    if (auto s = std::dynamic_pointer_cast<Tavrillon_AddHeartSetAgeViewController>(next))
      return s->qxs_myHeartModel;
    // Reached when another screen, such as the measuring screen itself, is still on top. Tests
    // assert on this null to tell that no next screen has come.
    return nullptr;
  }
};

// Covers how each missing figure is filled: the bpm list is padded at the front to 102 values, and
// HRV, stress, RMSSD and SDNN come from the engine where it has them and otherwise from a
// substitute.
TEST_F(SavingTest, TheRecordIsCompletedFromTheCollectedValuesAndTheEngine) {
  // The mean is 805 and the squared deviations 25, 225, 225 and 25 average 125, whose root is
  // 11.18. The case using these intervals expects 41 instead, so a result of 11 would show that
  // the wrong source was taken.
  const std::vector<double> fourIntervals = {800, 820, 790, 810};  // their SDNN is 11.18
  struct Case {
    const char* name;
    std::vector<int> values;
    std::vector<double> times;
    EngineFigures engine;
    // Where every filled-in value lies; none when nothing is filled in.
    std::function<bool(int filled, int last)> filledRange;
    // Exact figures; none where only a rule applies.
    std::optional<int> hrv;
    std::optional<double> stress;
    std::optional<int> rmssd;
    std::optional<int> sdnn;
  };
  // Padding stays near the end of the saved list: with 88 as the last value, each filled-in value
  // must lie from 86 to 90.
  const auto within2 = [](int filled, int last) { return std::abs(filled - last) <= 2; };
  // Engine figures are given in the order bpm, HRV, stress, SDNN, RMSSD, but the expectations that
  // follow the range run HRV, stress, RMSSD, SDNN. In the first case the engine's 35 and 30
  // therefore appear as 30 and 35. For the intervals 800, 830, 790 the differences are 30 and -40,
  // so the RMSSD is the root of (900 + 1600) / 2, about 35.36, expected as 35.
  const Case cases[] = {
      {"30 values ending in 88", run(59, 30), {}, {88, 40, 25, 35, 30}, within2, 40, 25, 30, 35},
      {"no value at all",
       {},
       {},
       {0, 40, 25, 35, 30},
       [](int filled, int last) {
         // With nothing measured the whole list is filled in, so there is no measured value to
         // stay close to. The last entry must itself lie within 2 of 70, and the others within 2
         // of that entry.
         return std::abs(filled - last) <= 2 && std::abs(last - 70) <= 2;
       },
       40,
       25,
       30,
       35},
      {"150 values", run(60, 150, 0), {}, {60, 40, 25, 35, 30}, nullptr, 40, 25, 30, 35},
      // Not the intervals' own SDNN (11): the record's RMSSD stands in.
      {"halves round away from zero, SDNN from the RMSSD",
       run(70, 30, 0),
       fourIntervals,
       {70, 38.5, 0, 0, 41.2},
       within2,
       39,
       20 * std::log10(39.0),
       41,
       41},
      {"neither figure from the engine: both from the intervals' RMSSD",
       run(70, 30, 0),
       {800, 830, 790},
       {70, 50, 30, 0, 0},
       within2,
       50,
       30,
       35,
       35},
      {"no RMSSD from the engine: the intervals' own",
       run(70, 30, 0),
       {800, 830, 790},
       {70, 50, 30, 20, 0},
       within2,
       50,
       30,
       35,
       20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Seeding inside the loop gives each case the same random sequence whatever its position in
    // the table. The screen receives only a raw pointer, so the source is declared before the
    // screen and outlives this local reference to it.
    records::SeededRandomSource seeded(7);
    auto screen = measured(c.values, c.times, c.engine);
    screen->randomSource = &seeded;
    screen->handleStatusChoice(Tavrillon_AddHeartAlertView::kRestingChoice);
    const auto& record = *screen->qxs_myHeartModel;

    const std::vector<int>& saved = record.qxs_heart_values;
    const std::size_t collected = c.values.size();
    // Padding never shortens a list: 30 collected values become 102 with 72 filled in, none become
    // 102, and 150 stay 150.
    ASSERT_EQ(saved.size(), std::max<std::size_t>(collected, 102));
    EXPECT_TRUE(std::equal(c.values.begin(), c.values.end(), saved.end() - collected))
        << "the measured values end the list";
    if (c.filledRange) {
      const int last = saved.back();
      // Visits only the entries ahead of the measured ones. Adding `collected` to the index,
      // instead of subtracting it from the size, keeps the unsigned arithmetic from wrapping.
      for (std::size_t i = 0; i + collected < saved.size(); ++i)
        EXPECT_TRUE(c.filledRange(saved[i], last)) << saved[i] << " at " << i << ", last " << last;
    }
    // The record's bpm averages the padded list, not just the measured values, and is neither the
    // engine's bpm nor the last reading.
    EXPECT_EQ(record.qxs_heart_value, truncatedMean(saved));
    EXPECT_EQ(record.qxs_heart_times, c.times);
    EXPECT_EQ(record.qxs_hrv_value, c.hrv);
    if (c.stress) {
      EXPECT_NEAR(record.qxs_stress_value, *c.stress, 1e-9);
    }
    EXPECT_EQ(record.qxs_rmssd_value, c.rmssd);
    EXPECT_EQ(record.qxs_sdnn_value, c.sdnn);
    EXPECT_TRUE(screen->qxs_isMeasureComplete);

    // The cache holds exactly what the record says, nothing that reads back otherwise.
    const auto back = stored();
    ASSERT_FALSE(back.empty());
    EXPECT_EQ(back.front()->toDictionary(), record.toDictionary());
    EXPECT_TRUE(allFinite(record.toDictionary()));
    navigation->popToRootViewController(false);
    advance(1);
  }
  // Each pass through the loop must have added exactly one record; popping the screens leaves the
  // cache as it is.
  EXPECT_EQ(stored().size(), std::size(cases));
}

// The HRV is judged after rounding, so a tiny positive engine figure counts as none. Stress is 20
// * log10(HRV), which is minus infinity at 0, and so a substitute of 0 has to store a stress of 0
// to keep the stored form finite.
TEST_F(SavingTest, AnHrvThatRoundsToNothingTakesTheStandInOnceAndAZeroStandInStoresNoStress) {
  struct Case {
    const char* name;
    std::vector<int> values;
    double engineHrv;
    bool positive;
  };
  const Case cases[] = {
      // A perfectly steady pulse: the engine's HRV is rounding noise.
      {"steady pulse", run(72, 30, 0), 3.8e-13, true},
      {"no engine HRV", run(72, 30, 0), 0, true},
      {"not a number", run(72, 30, 0), std::nan(""), true},
      // Beats a few hundredths of a millisecond apart: the estimate itself truncates to 0.
      {"an estimate of 0", run(2000, 30, 0), 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto screen = measured(c.values, {}, {72, c.engineHrv, 0, 0, 0});
    screen->handleStatusChoice(Tavrillon_AddHeartAlertView::kRestingChoice);
    auto& record = *screen->qxs_myHeartModel;
    EXPECT_EQ(record.qxs_hrv_value > 0, c.positive) << record.qxs_hrv_value;
    const double expectedStress =
        c.positive ? 20 * std::log10(static_cast<double>(record.qxs_hrv_value)) : 0;
    EXPECT_NEAR(record.qxs_stress_value, expectedStress, 1e-9);
    EXPECT_TRUE(allFinite(record.toDictionary()));

    // What was stored is what every later screen reads: the same HRV and the same bpm list.
    const auto back = stored().front();
    EXPECT_EQ(back->toDictionary(), record.toDictionary());
    // A record with a positive HRV must return it unchanged without touching the bpm list, even
    // though hrv() is handed a random source. The list is copied before the call so that any
    // change made by the call shows up in the comparison after it.
    if (c.positive) {
      const auto values = back->qxs_heart_values;
      EXPECT_EQ(back->hrv(random), record.qxs_hrv_value);
      EXPECT_EQ(back->qxs_heart_values, values);
    }
    navigation->popToRootViewController(false);
    advance(1);
  }
}

// The engine's stress of 0 would otherwise be replaced by one derived from the HRV, 20 * log10(39)
// or about 31.8. A stress already on the record takes precedence over that derivation.
TEST_F(SavingTest, AStressAlreadyOnTheRecordStandsWhenTheEngineHasNone) {
  auto screen = measured(run(70, 30, 0), {}, {70, 39, 0, 0, 0});
  screen->qxs_myHeartModel->qxs_stress_value = 12.5;
  screen->handleStatusChoice(1);
  EXPECT_EQ(screen->qxs_myHeartModel->qxs_stress_value, 12.5);
}

TEST_F(SavingTest, TheRecordGetsItsIdTimeAndStateOnce) {
  // The clock moves by a number of seconds with a fraction, and the record's time is expected as
  // the current time truncated to whole seconds.
  clock.advance(1000.75);
  struct Case {
    const char* presetID;
    int choice;
    State state;
  };
  // An empty preset means the save must create the id, while a preset one must survive. The last
  // case shows that an unknown choice still saves a record, leaving the Resting state that a new
  // record starts with.
  const Case cases[] = {
      {"", Tavrillon_AddHeartAlertView::kRestingChoice, State::Resting},
      {"heart-age-42", Tavrillon_AddHeartAlertView::kExerciseChoice, State::Exercise},
      {"", 7, State::Resting},  // no such card: the state stays
  };
  const std::regex uuid(
      "[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.presetID);
    auto screen = measured(run(70, 30, 0), {}, {70, 40, 20, 30, 30});
    screen->qxs_myHeartModel->qxs_record_id = c.presetID;
    screen->handleStatusChoice(c.choice);
    const auto& record = *screen->qxs_myHeartModel;
    // Tests the first character of the C string, so it is false just for the empty preset, the
    // case in which a generated id in UUID form is expected.
    if (*c.presetID) {
      EXPECT_EQ(record.qxs_record_id, c.presetID);
    } else {
      EXPECT_TRUE(std::regex_match(record.qxs_record_id, uuid)) << record.qxs_record_id;
    }
    EXPECT_EQ(record.qxs_time,
              static_cast<std::int64_t>(std::trunc(core::Date::now().secondsSince1970)));
    EXPECT_EQ(record.qxs_state, c.state);
    EXPECT_EQ(stored().front()->qxs_state, c.state);

    // A second answer saves nothing more.
    const std::size_t count = stored().size();
    // Both ways into the save are tried again, the answer and the direct call. Neither may add a
    // record once the first answer has been stored.
    screen->handleStatusChoice(Tavrillon_AddHeartAlertView::kExerciseChoice);
    screen->saveAndContinue();
    EXPECT_EQ(stored().size(), count);
    navigation->popToRootViewController(false);
    advance(1);
  }
}

TEST_F(SavingTest, TheStatusSheetIsAnsweredByATapAndLeavesTheScreen) {
  for (const auto& [card, state] : {std::pair{0, State::Exercise}, std::pair{1, State::Resting}}) {
    SCOPED_TRACE(card);
    auto screen = measured(run(70, 30, 0), {}, {70, 40, 20, 30, 30});
    // The event belongs to the question being shown, not to its answer: the count is taken before
    // the sheet appears and has risen by one before anything is tapped.
    const std::size_t events = tracked("heart_data_save");
    screen->showStatusAlert();
    advance(0);
    EXPECT_EQ(tracked("heart_data_save"), events + 1);
    auto sheet =
        std::dynamic_pointer_cast<Tavrillon_AddHeartAlertView>(screen->qxs_status_AlertView);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->superview(), screen->view());
    EXPECT_EQ(sheet->frame(), (views::Rect{0, 0, 402, 874}));
    tap(card == 0 ? *sheet->qxs_itemSubView1 : *sheet->qxs_itemSubView2);
    advance(1);
    EXPECT_EQ(sheet->superview(), nullptr);
    EXPECT_EQ(screen->qxs_myHeartModel->qxs_state, state);
    // No measuring arm is stored in this test, so the route leads straight to the result screen.
    // The measuring screen stays beneath it on the stack.
    EXPECT_EQ(stackNames().back(), "Tavrillon_HeartResultViewController");
    EXPECT_EQ(stackNames()[stackNames().size() - 2], "Tavrillon_AddHeartViewController");
    navigation->popToRootViewController(false);
    advance(1);
  }
}

// The ring's figure when the question comes up is the reading its answer saves, whatever the
// readings before the engine's last one were and however the figure wandered before.
TEST_F(SavingTest, TheRingShowsTheReadingTheAnswerSaves) {
  // The saved bpm is the truncated mean of a padded list, so it need not equal either the last
  // reading or the engine's final figure. Readings above, below and equal to the final one, each
  // under four seeds, check that the label agrees with that mean.
  struct Case {
    const char* name;
    std::string reading;  // what the engine reported while the countdown ran
    double finalBpm;
  };
  const Case cases[] = {
      {"readings above the final one", "75", 71.2},
      {"readings below it", "66", 73.9},
      {"readings equal to it", "72", 72.0},
  };
  for (std::uint64_t seed = 1; seed <= 4; ++seed) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
      records::SeededRandomSource seeded(seed);
      auto screen = make();
      // The seeded source replaces the scripted one before the screen is opened, so everything
      // random from the first appearance onward depends on the seed.
      screen->randomSource = &seeded;
      open(screen);
      frames(*screen, 1, false);
      frames(*screen, 12, true, c.reading);
      finish(*screen, c.finalBpm);
      // Waits up to 20 seconds of virtual time, in tenths, for the question to come up, so the
      // test does not depend on how long the screen takes to settle its figure. The assertion
      // after the loop catches a question that never appears.
      for (int tick = 0; tick < 200 && !screen->qxs_status_AlertView; ++tick) advance(0.1);
      ASSERT_TRUE(screen->qxs_status_AlertView);
      // Read before the answer is given, since the promise concerns the figure visible while the
      // question is up.
      const std::string shown = screen->qxs_valueLabel->text();
      screen->handleStatusChoice(Tavrillon_AddHeartAlertView::kRestingChoice);
      idle();
      advance(1);
      std::shared_ptr<Tavrillon_HeartModel_QX> saved;
      // Records from earlier passes are still cached, so this one is found by its id instead of
      // its position.
      for (const auto& record : stored())
        if (record->qxs_record_id == screen->qxs_myHeartModel->qxs_record_id) saved = record;
      ASSERT_TRUE(saved);
      EXPECT_EQ(shown, std::to_string(saved->qxs_heart_value));
      navigation->popToRootViewController(false);
      advance(1);
    }
  }
}

TEST_F(SavingTest, HeartScoreMeasurementsCountOneTwoThreeAndRoundAgain) {
  struct Case {
    std::optional<std::int64_t> stored;
    bool heartScore;
    std::optional<std::int64_t> after;
  };
  // The counter runs 1, 2, 3 and back to 1; an absent value or one outside that cycle, such as 7,
  // also starts at 1. A measurement outside the challenge leaves the key as it was, including
  // absent.
  const Case cases[] = {
      {3, true, 1},
      {1, true, 2},
      {2, true, 3},
      {std::nullopt, true, 1},
      {7, true, 1},
      {2, false, 2},
      {std::nullopt, false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.value_or(-1));
    Tavrillon_Key_QX::heartScoreIndexKey.set(c.stored);
    auto screen = measured(run(70, 30, 0), {}, {70, 40, 20, 30, 30});
    screen->qxs_heartScore = c.heartScore;
    screen->handleStatusChoice(1);
    EXPECT_EQ(Tavrillon_Key_QX::heartScoreIndexKey.value(), c.after);
    advance(0);  // the next screen comes once the record is on disk
    ASSERT_TRUE(handedOn());
    // Compares shared pointers, so the next screen must hold the very record object of the
    // measuring screen, not an equal copy.
    EXPECT_EQ(handedOn(), screen->qxs_myHeartModel);
    EXPECT_EQ(handedOn()->qxs_isScore, c.heartScore);
    // The stored record keeps that it was taken in the challenge, not that it is shown as the
    // challenge's result.
    EXPECT_EQ(stored().front()->qxs_isScoreReading, c.heartScore);
    EXPECT_FALSE(stored().front()->qxs_isScore);
    navigation->popToRootViewController(false);
    advance(1);
  }
}

TEST_F(SavingTest, TheRoutes) {
  struct Case {
    const char* name;
    bool first;
    const char* guide;
    const char* arm;
    std::optional<std::int64_t> age;
    std::optional<std::int64_t> gender;
    bool ageTest;
    const char* next;
  };
  const char* const kResult = "Tavrillon_HeartResultViewController";
  const char* const kAnalysing = "Tavrillon_AddHeartAnalyAniViewController";
  const char* const kSetAge = "Tavrillon_AddHeartSetAgeViewController";
  // An age test, arm a and an absent arm all lead to the result. Arm b leads to the analysing
  // screen only on a first run under guide arm a or c with age and gender both known; otherwise it
  // asks for the age first. A stored gender of 0 counts as unknown.
  const Case cases[] = {
      {"first run, arm c, profile known, b", true, "open_guide_c_111", "heart_measure_b_109", 35, 2,
       false, kAnalysing},
      {"first run, arm a, profile known, b", true, "open_guide_a_111", "heart_measure_b_109", 35, 2,
       false, kAnalysing},
      {"first run, arm c, profile known, a", true, "open_guide_c_111", "heart_measure_a_109", 35, 2,
       false, kResult},
      {"first run, age unset, b", true, "open_guide_c_111", "heart_measure_b_109", std::nullopt, 2,
       false, kSetAge},
      {"first run, age -1, a", true, "open_guide_c_111", "heart_measure_a_109", -1, 2, false,
       kResult},
      {"first run, gender stored 0, b", true, "open_guide_c_111", "heart_measure_b_109", 35, 0,
       false, kSetAge},
      {"first run of arm b, b", true, "open_guide_b_111", "heart_measure_b_109", 35, 2, false,
       kSetAge},
      {"not the first run, b", false, "open_guide_c_111", "heart_measure_b_109", 35, 2, false,
       kSetAge},
      {"age test, b", false, "open_guide_c_111", "heart_measure_b_109", 35, 2, true, kResult},
      {"first run, age test, profile unknown, b", true, "open_guide_c_111", "heart_measure_b_109",
       std::nullopt, std::nullopt, true, kResult},
      {"no arm stored", false, "open_guide_c_111", "", 35, 2, false, kResult},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Tavrillon_Key_QX::openGuideABKey.set(c.guide);
    // An empty string in the table clears the key, so the case exercises an absent arm and not an
    // arm stored as empty text.
    Tavrillon_Key_QX::heartMeasureABKey.set(*c.arm ? std::optional<std::string>(c.arm)
                                                   : std::nullopt);
    Tavrillon_Key_QX::setAgeKey.set(c.age);
    Tavrillon_Key_QX::setGenderKey.set(c.gender);
    // measured() would open the screen at once, whereas here the source, the first-run flag and
    // the age-test flag have to be in place before it is shown. The result is therefore attached
    // by hand after opening.
    auto screen = make();
    screen->qxs_source = "score";
    screen->qxs_isFrist = c.first;
    screen->qxs_myHeartModel->qxs_isAge = c.ageTest;
    open(screen);
    screen->qxs_result = engine::Tavrillon_HeartRateKit_Result::createResult();
    screen->handleStatusChoice(1);
    advance(1);
    EXPECT_EQ(stackNames().back(), c.next);
    EXPECT_EQ(stackNames()[stackNames().size() - 2], "Tavrillon_AddHeartViewController");
    EXPECT_EQ(handedOn(), screen->qxs_myHeartModel);
    const auto next = navigation->topViewController();
    std::string source;
    Tavrillon_HealthResultType type{};
    if (auto r = std::dynamic_pointer_cast<Tavrillon_HeartResultViewController>(next)) {
      source = r->qxs_source;
      type = r->qxs_type;
    } else if (auto a = std::dynamic_pointer_cast<Tavrillon_AddHeartAnalyAniViewController>(next)) {
      source = a->qxs_source;
      type = a->qxs_type;
    } else if (auto s = std::dynamic_pointer_cast<Tavrillon_AddHeartSetAgeViewController>(next)) {
      source = s->qxs_source;
      type = s->qxs_type;
    }
    EXPECT_EQ(source, "score");
    EXPECT_EQ(type, Tavrillon_HealthResultType::heart);
    // The routing only reads the profile.
    EXPECT_EQ(Tavrillon_Key_QX::setAgeKey.value(), c.age);
    navigation->popToRootViewController(false);
    advance(1);
  }
}

TEST_F(SavingTest,
       AConnectedHealthStoreGetsTheHeartRateUnderTheRecordsIdAndADisconnectedOneNothing) {
  using Manager = Tavrillon_HealthKitManager_QX;
  // Access is granted for both passes, which leaves the connected setting as the only thing that
  // differs between them.
  ASSERT_TRUE(healthstore::Control().setAccess(
      Manager::shared()->healthStore().application().bundleIdentifier, healthstore::kHeartRate,
      healthstore::AccessStatus::authorized, std::nullopt));
  // The disconnected pass has to come first: the object count below is a total, and a sample
  // written by the connected pass would still be in the store.
  for (const bool connected : {false, true}) {
    SCOPED_TRACE(connected);
    core::UserDefaults::standard()->set(Manager::connectedKey, core::Value(connected));
    auto screen = measured(run(80, 30, 0), {}, {80, 40, 20, 30, 30});
    // The queue as the save leaves it, before any write is answered.
    healthstore::testing::holdReplies(healthstore::Operation::save);
    screen->handleStatusChoice(1);
    const auto& record = *screen->qxs_myHeartModel;
    auto manager = Manager::shared();
    std::vector<Manager::PendingWrite> pending;
    // sync() returns only after the block has run on the manager's own queue, so `pending` is
    // filled before it is examined and capturing it by reference is valid.
    manager->queue()->sync([&] { pending = manager->loadPendingWrites(); });
    if (!connected) {
      EXPECT_TRUE(pending.empty());
    } else {
      ASSERT_EQ(pending.size(), 1u);
      // The queued write carries the record's own id, its bpm as a double and its time in seconds
      // as a date, which ties the sample to the saved record and not to the moment of writing.
      const Tavrillon_HealthAppRecord_QX expected{
          record.qxs_record_id, Tavrillon_HealthDataType_QX::heartRate,
          static_cast<double>(record.qxs_heart_value), std::nullopt,
          core::Date{static_cast<double>(record.qxs_time)}};
      EXPECT_EQ(pending[0].record, expected);
    }
    // Replies must flow again before the queues are waited for, because the sample checks below
    // need the held save to be completed.
    healthstore::testing::stopHoldingReplies(healthstore::Operation::save);
    idle();

    const auto objects = healthstore::Control().objects().value_or(healthstore::SampleList{});
    ASSERT_EQ(objects.size(), connected ? 1u : 0u);
    if (connected) {
      const auto heart = std::dynamic_pointer_cast<const healthstore::QuantitySample>(objects[0]);
      ASSERT_TRUE(heart);
      EXPECT_EQ(heart->syncIdentifier(), "Tavrillon." + record.qxs_record_id);
      EXPECT_EQ(heart->quantity().doubleValue(healthstore::Unit::countPerMinute()),
                record.qxs_heart_value);
      EXPECT_EQ(heart->startDate(), core::Date{static_cast<double>(record.qxs_time)});
      EXPECT_EQ(
          Tavrillon_HealthDataStore_QX::shared()->samplesForAppRecord(record.qxs_record_id).size(),
          1u);
    }
    navigation->popToRootViewController(false);
    advance(1);
  }
}

// A measurement the application left for the background in the middle, completed after the
// return, is one record of what was measured with the finger on.
TEST_F(SavingTest, AMeasurementCompletedAfterAReturnFromTheBackgroundSavesOneRecord) {
  // Eight seconds with the finger on but no reading precede each measured stretch. The two frames
  // sent after the move to the background carry a reading of 70 that must not be collected.
  auto screen = open();
  frames(*screen, 8, true);
  frames(*screen, 4, true, "70");
  auto& center = core::NotificationCenter::defaultCenter();
  center.post(views::kApplicationDidEnterBackgroundNotification);
  frames(*screen, 0.2, true, "70");
  advance(60);
  center.post(views::kApplicationWillEnterForegroundNotification);
  frames(*screen, 8, true);
  frames(*screen, 6, true, "76");
  // With the engine's HRV, which keeps the stand-in's spreading out of the list.
  auto result = engine::Tavrillon_HeartRateKit_Result::createResult();
  result->setBpm(76);
  result->setHrv(40);
  screen->qxs_heartRate_didFinishWithResult(result);
  advance(0.2);
  ASSERT_TRUE(screen->qxs_status_AlertView);
  screen->handleStatusChoice(Tavrillon_AddHeartAlertView::kRestingChoice);
  const auto records = stored();
  ASSERT_EQ(records.size(), 1u);
  const std::vector<int>& values = records.front()->qxs_heart_values;
  ASSERT_EQ(values.size(), 102u);
  // Four seconds of readings give forty 70s and six seconds give sixty 76s; the remaining 76
  // matches the final bpm. These 101 values leave one filled-in entry at the front of the 102,
  // which the comparison skips. Keeping the background frames would have made it forty-two 70s.
  std::vector<int> measured(40, 70);
  measured.insert(measured.end(), 61, 76);
  EXPECT_EQ(std::vector<int>(values.end() - 101, values.end()), measured);
}

// A failed save must leave no trace in the cache, on disk, in the challenge counter or in the
// health store, yet keep the measured record on the screen for another attempt.
TEST_F(SavingTest, ASaveThatCannotBeWrittenAsksAgainAndTheNextAnswerStoresTheRecordOnce) {
  using Manager = Tavrillon_HealthKitManager_QX;
  records_testing::WriteFaults faults;
  // Toasts go to the launched application's window.
  views::Application::shared().launch(std::make_shared<app_testing::MainWindowDelegate>(main));
  core::UserDefaults::standard()->set(Manager::connectedKey, core::Value(true));
  ASSERT_TRUE(healthstore::Control().setAccess(
      Manager::shared()->healthStore().application().bundleIdentifier, healthstore::kHeartRate,
      healthstore::AccessStatus::authorized, std::nullopt));
  Tavrillon_Key_QX::heartScoreIndexKey.set(1);
  auto screen = measured(run(70, 30, 0), {}, {70, 40, 20, 30, 30});
  screen->qxs_heartScore = true;
  screen->showStatusAlert();
  advance(0);
  // Counted after the first question has been shown, so the later equality proves that asking
  // again after a failure does not track the event a second time.
  const std::size_t events = tracked("heart_data_save");
  auto first = std::dynamic_pointer_cast<Tavrillon_AddHeartAlertView>(screen->qxs_status_AlertView);
  ASSERT_TRUE(first);

  faults.fail(ENOSPC);
  tap(*first->qxs_itemSubView2);
  advance(1);
  // No next screen, the message above the question asked again, and nothing kept.
  EXPECT_EQ(stackNames().back(), "Tavrillon_AddHeartViewController");
  EXPECT_TRUE(shows("Could not save: the phone's storage is full."));
  auto again = std::dynamic_pointer_cast<Tavrillon_AddHeartAlertView>(screen->qxs_status_AlertView);
  ASSERT_TRUE(again);
  EXPECT_NE(again, first);
  EXPECT_EQ(again->superview(), screen->view());
  EXPECT_EQ(tracked("heart_data_save"), events);
  EXPECT_TRUE(stored().empty());
  EXPECT_EQ(Tavrillon_Key_QX::heartScoreIndex(), 1);
  // A copy by value, because the retry goes on changing the screen's own record and the comparison
  // needs its contents as the failed attempt left them.
  const Tavrillon_HeartModel_QX measuredRecord = *screen->qxs_myHeartModel;
  // Lifts the disk fault so that the second answer can be written.
  faults.fail(0);
  EXPECT_EQ(records_testing::recordsOnDisk(records::RecordCache::heartKey()), 0u);
  idle();
  EXPECT_TRUE(healthstore::Control().objects().value_or(healthstore::SampleList{}).empty());
  // A return from the background opens nothing of the record not kept.
  auto& center = core::NotificationCenter::defaultCenter();
  center.post(views::kApplicationDidEnterBackgroundNotification);
  center.post(views::kApplicationWillEnterForegroundNotification);
  advance(5);
  EXPECT_EQ(stackNames().back(), "Tavrillon_AddHeartViewController");

  // The answer stores the record measured, once, in its new state.
  tap(*again->qxs_itemSubView1);
  advance(1);
  ASSERT_TRUE(handedOn());
  const auto records = stored();
  ASSERT_EQ(records.size(), 1u);
  // The id and time given by the failed attempt are kept on the retry. The clock has moved at
  // least five seconds since then, so a time taken afresh would differ; only the state follows the
  // new answer.
  EXPECT_EQ(records.front()->qxs_record_id, measuredRecord.qxs_record_id);
  EXPECT_EQ(records.front()->qxs_time, measuredRecord.qxs_time);
  EXPECT_EQ(records.front()->qxs_heart_values, measuredRecord.qxs_heart_values);
  EXPECT_EQ(records.front()->qxs_state, State::Exercise);
  EXPECT_EQ(records_testing::recordsOnDisk(records::RecordCache::heartKey()), 1u);
  // The counter moves from 1 to 2, one step for two answers, because the failed attempt did not
  // count.
  EXPECT_EQ(Tavrillon_Key_QX::heartScoreIndex(), 2);
  idle();
  EXPECT_EQ(healthstore::Control().objects().value_or(healthstore::SampleList{}).size(), 1u);
}

}  // namespace
