#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/capture/heart_rate_kit_result.h"
#include "measure/add_heart_view_controller.h"
#include "platform/core/journal.h"
#include "platform/core/notification_center.h"
#include "platform/system/system_sound.h"
#include "platform/views/application.h"
#include "records/random_source.h"
#include "tests/measure/measuring_fixture.h"

namespace {

using Screen = Tavrillon_AddHeartViewController;

// One scripted report of the engine, or time passing.
struct CycleStep {
  enum Kind { fingerOn, fingerOff, update, wait } kind;
  double seconds = 0;
  std::string text;
};
CycleStep on() {
  return {CycleStep::fingerOn, 0, {}};
}
CycleStep off() {
  return {CycleStep::fingerOff, 0, {}};
}
CycleStep reading(std::string text) {
  return {CycleStep::update, 0, std::move(text)};
}
CycleStep wait(double seconds) {
  return {CycleStep::wait, seconds, {}};
}

class MeasuringCycleTest : public measure_testing::MeasuringFixture {
 protected:
  void play(Screen& screen, const std::vector<CycleStep>& steps) {
    for (const auto& step : steps) {
      switch (step.kind) {
        case CycleStep::fingerOn:
          screen.qxs_heartRate_FingerOn(true);
          break;
        case CycleStep::fingerOff:
          screen.qxs_heartRate_FingerOn(false);
          break;
        case CycleStep::update:
          screen.qxs_heartRate_didUpdateWithResult(step.text);
          break;
        case CycleStep::wait:
          advance(step.seconds);
          break;
      }
    }
  }
  // Where the red ring is headed: the running animation's end, else the stroke end set.
  static double ringTarget(const Screen& screen) {
    if (screen.qxs_measure_progressAnimation)
      return std::get<double>(*screen.qxs_measure_progressAnimation->toValue);
    return screen.qxs_preview_shapeLayer->strokeEnd();
  }
  // The seconds of the running ring animation; none when the ring stands still.
  static std::optional<double> ringDuration(const Screen& screen) {
    auto running = screen.qxs_preview_shapeLayer->animation(Screen::kProgressAnimationKey);
    if (!running) return std::nullopt;
    return running->duration;
  }
};

TEST_F(MeasuringCycleTest, ReportsMoveTheRingTheCountdownAndTheReadingsAsTheEngineSendsThem) {
  struct Case {
    const char* name;
    std::vector<CycleStep> steps;
    double progress;  // the ring's nominal end
    double base;      // where the countdown took over
    std::optional<double> duration;
    double left;
    std::string status;
    std::string value;
    std::vector<int> values;
    std::vector<double> intervals;
  };
  const std::string calibrating = "Calibrating...";
  const Case cases[] = {
      {"first finger on", {off(), on(), wait(0.5)}, 0.4, 0.4, 20, 10, calibrating, "0", {}, {}},
      {"lifted after 5 s",
       {off(), on(), wait(5), off()},
       0.1,
       0.4,
       std::nullopt,
       10,
       calibrating,
       "0",
       {},
       {}},
      {"lifted after 5 s and placed again",
       {off(), on(), wait(5), off(), wait(1), on()},
       0.5,
       0.5,
       20,
       10,
       calibrating,
       "0",
       {},
       {}},
      {"first reading 8 s after placing",
       {off(), on(), wait(8), reading("72"), wait(0.1)},
       0.1684,
       0.16,
       0.1,
       9.9,
       "Measuring: 9.9s",
       "72",
       {72},
       {}},
      // The segment's animation stopped at 0.4 after 20 s: the base stays there.
      {"first reading 25 s after placing",
       {off(), on(), wait(25), reading("72"), wait(0.1)},
       0.406,
       0.4,
       0.1,
       9.9,
       "Measuring: 9.9s",
       "72",
       {72},
       {}},
      // Whole minutes count: the seconds within the minute alone would say 5.
      {"first reading 65 s after placing",
       {off(), on(), wait(65), reading("72"), wait(0.1)},
       0.406,
       0.4,
       0.1,
       9.9,
       "Measuring: 9.9s",
       "72",
       {72},
       {}},
      {"a reading that is no number is shown and not kept",
       {off(), on(), wait(8), reading("72"), wait(0.2), reading("7x"), wait(0.3), reading("73"),
        wait(0.1)},
       0.16 + 0.03 * 0.84,
       0.16,
       0.1,
       9.7,
       "Measuring: 9.7s",
       "73",
       {72, 73},
       {500}},
      {"a reading while one is pending is dropped",
       {off(), on(), wait(8), reading("72"), reading("90"), wait(0.1)},
       0.1684,
       0.16,
       0.1,
       9.9,
       "Measuring: 9.9s",
       "72",
       {72},
       {}},
      // Once the countdown has its base the ring is not frozen again, only the views go.
      {"lifted during the countdown",
       {off(), on(), wait(8), reading("72"), wait(1.1), off()},
       0.1684,
       0.16,
       0.1,
       9.9,
       calibrating,
       "0",
       {72},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto screen = open();
    play(*screen, c.steps);
    EXPECT_NEAR(screen->qxs_circle_progress, c.progress, 1e-9);
    EXPECT_NEAR(ringTarget(*screen), c.progress, 1e-9);
    EXPECT_NEAR(screen->qxs_circle_progressEnd, c.base, 1e-9);
    EXPECT_EQ(ringDuration(*screen), c.duration);
    EXPECT_NEAR(screen->qxs_measure_test_ducationTime, c.left, 1e-9);
    EXPECT_EQ(screen->qxs_measuringStatusLabel->text(), c.status);
    EXPECT_EQ(screen->qxs_valueLabel->text(), c.value);
    EXPECT_EQ(screen->qxs_measure_heart_values, c.values);
    ASSERT_EQ(screen->qxs_measure_heart_times.size(), c.intervals.size());
    for (std::size_t i = 0; i < c.intervals.size(); ++i)
      EXPECT_NEAR(screen->qxs_measure_heart_times[i], c.intervals[i], 1e-3);
    navigation->popToRootViewController(false);
    advance(1);
  }
}

TEST_F(MeasuringCycleTest, TheGuideAndMeasuringStatesSwapTheCardsAndTheTopCardHeight) {
  auto screen = open();
  play(*screen, {off(), wait(0)});
  const auto measuringViews = {screen->qxs_valueLabel, screen->qxs_measuringStatusLabel};
  EXPECT_FALSE(screen->qxs_guide_BottomView->isHidden());
  EXPECT_TRUE(screen->qxs_animation_heartLine->isHidden());
  EXPECT_DOUBLE_EQ(screen->qxs_topView->frame().height(), 283);
  for (const auto& v : measuringViews) EXPECT_EQ(v->alpha(), 0);
  EXPECT_EQ(screen->qxs_tipView->alpha(), 0);

  play(*screen, {on(), wait(0.8)});
  EXPECT_TRUE(screen->qxs_guide_BottomView->isHidden());
  EXPECT_FALSE(screen->qxs_animation_heartLine->isHidden());
  EXPECT_DOUBLE_EQ(screen->qxs_topView->frame().height(), 390);
  for (const auto& v : measuringViews) EXPECT_EQ(v->alpha(), 1);
  EXPECT_EQ(screen->qxs_tipView->alpha(), 1);
  // The tip card sits under the top card.
  EXPECT_DOUBLE_EQ(screen->qxs_tipView->frame().minY(), screen->qxs_topView->frame().maxY() + 22);

  // Finger-on reports come for every frame; only one in 0.7 s is looked at.
  play(*screen, {off(), on(), wait(0.3), off(), on()});
  EXPECT_TRUE(screen->qxs_measure_isAnimationing);
  EXPECT_FALSE(screen->qxs_measure_isTesting);
  EXPECT_FALSE(screen->qxs_guide_BottomView->isHidden());
}

TEST_F(MeasuringCycleTest, TheFeedbackTickPulsesEvery1250MsMutedOrNotAndPlaysTheLoopUnlessMuted) {
  auto screen = open();
  ASSERT_TRUE(screen->qxs_audioPlayer);
  play(*screen, {off(), on(), wait(1.2)});
  EXPECT_EQ(sys::SystemSound::playCount(Screen::kFeedbackSound), 0);
  advance(0.05);
  EXPECT_EQ(sys::SystemSound::playCount(Screen::kFeedbackSound), 1);
  EXPECT_TRUE(screen->qxs_audioPlayer->isPlaying());
  EXPECT_EQ(screen->qxs_audioPlayer->numberOfLoops(), -1);

  tap(*screen->qxs_mp3Btn);
  EXPECT_TRUE(screen->qxs_mp3Btn->isSelected());
  EXPECT_FALSE(screen->qxs_audioPlayer->isPlaying());
  advance(2.5);
  EXPECT_EQ(sys::SystemSound::playCount(Screen::kFeedbackSound), 3);
  EXPECT_FALSE(screen->qxs_audioPlayer->isPlaying());

  // Unmuting waits for the next tick.
  tap(*screen->qxs_mp3Btn);
  EXPECT_FALSE(screen->qxs_audioPlayer->isPlaying());
  advance(1.25);
  EXPECT_TRUE(screen->qxs_audioPlayer->isPlaying());
  EXPECT_EQ(sys::SystemSound::playCount(Screen::kFeedbackSound), 4);
  EXPECT_EQ(tracked("heart_measuring"), 1u);

  // A lifted finger pauses the loop and stops the tick.
  play(*screen, {off(), wait(5)});
  EXPECT_FALSE(screen->qxs_audioPlayer->isPlaying());
  EXPECT_EQ(sys::SystemSound::playCount(Screen::kFeedbackSound), 4);
  play(*screen, {on(), wait(1.3)});
  EXPECT_EQ(sys::SystemSound::playCount(Screen::kFeedbackSound), 5);
  EXPECT_EQ(tracked("heart_measuring"), 1u);
}

// The value shown while the finishing countdown runs out, for many draws.
TEST_F(MeasuringCycleTest, TheFinishingValueWandersAroundTheFinalReadingWithinItsRanges) {
  for (std::uint64_t seed = 1; seed <= 10; ++seed) {
    SCOPED_TRACE(seed);
    records::SeededRandomSource seeded(seed);
    auto screen = make();
    screen->randomSource = &seeded;
    open(screen);
    play(*screen, {off(), on(), wait(1)});
    finish(*screen, 72.6);
    EXPECT_EQ(screen->qxs_measure_heart_values, std::vector<int>{72});
    const int first = std::stoi(screen->qxs_valueLabel->text());
    EXPECT_TRUE((first >= 65 && first <= 68) || (first >= 76 && first <= 79)) << first;
    // Each change stays within the range of the seconds left when it was made.
    int previous = first;
    bool changed = false;
    for (int tick = 0; tick < 100; ++tick) {
      const double left = screen->qxs_measure_test_ducationTime;
      advance(0.1);
      const int shown = std::stoi(screen->qxs_valueLabel->text());
      if (shown == previous) continue;
      changed = true;
      previous = shown;
      if (left > 6) {
        EXPECT_GE(shown, 68);
        EXPECT_LE(shown, 76);
      } else {
        EXPECT_GE(shown, 71);
        EXPECT_LE(shown, 73);
      }
    }
    EXPECT_TRUE(changed);
    EXPECT_EQ(screen->qxs_measure_test_ducationTime, 0);
    navigation->popToRootViewController(false);
    advance(1);
  }
}

TEST_F(MeasuringCycleTest, TheFinishingCountdownEndsInTheAskingStateOnceWhatTheFingerDoes) {
  auto screen = open();
  play(*screen, {off(), on(), wait(8), reading("72"), wait(0.1)});
  ASSERT_NEAR(screen->qxs_measure_test_ducationTime, 9.9, 1e-9);
  const std::size_t before = spy->count("disappear");
  finish(*screen, 71.2);
  // The engine has stopped reporting; a stale lifted finger changes nothing of the countdown.
  play(*screen, {wait(3), off(), wait(3)});
  EXPECT_GT(screen->qxs_measure_test_ducationTime, 0);
  advance(4.5);
  EXPECT_EQ(screen->qxs_measure_test_ducationTime, 0);
  EXPECT_EQ(screen->qxs_measuringStatusLabel->text(), "Measuring: 0.0s");
  EXPECT_EQ(spy->count("disappear"), before + 1);
  EXPECT_EQ(screen->qxs_preview_shapeLayer->strokeEnd(), 1.0);
  EXPECT_FALSE(screen->qxs_measure_progressAnimation);
  EXPECT_FALSE(screen->qxs_measure_timer);
  EXPECT_FALSE(screen->qxs_audioPlayer->isPlaying());

  // The finishing timer has stopped: nothing moves the ring again.
  screen->qxs_circle_progress = 5;
  advance(2);
  EXPECT_EQ(screen->qxs_circle_progress, 5);
  EXPECT_EQ(spy->count("disappear"), before + 1);

  // A second final result is not a second measurement.
  finish(*screen, 90);
  EXPECT_EQ(screen->qxs_measure_heart_values, (std::vector<int>{72, 71}));
  advance(2);
  EXPECT_EQ(screen->qxs_circle_progress, 5);
}

TEST_F(MeasuringCycleTest, AQuestionAlreadyShownStillStopsTheFinishingTimer) {
  auto screen = open();
  play(*screen, {off(), on(), wait(1)});
  screen->qxs_status_AlertView = views::View::make();
  finish(*screen, 70);
  advance(10.5);
  EXPECT_EQ(screen->qxs_measure_test_ducationTime, 0);
  // Not stopped a second time, and no longer ticking.
  EXPECT_EQ(spy->count("disappear"), 0u);
  screen->qxs_circle_progress = 5;
  advance(1);
  EXPECT_EQ(screen->qxs_circle_progress, 5);
}

TEST_F(MeasuringCycleTest, ACountdownThatRanOutBeforeTheResultEndsAtTheFirstFinishingTick) {
  auto screen = open();
  play(*screen, {off(), on(), wait(1)});
  for (int i = 0; i < 120; ++i) play(*screen, {reading("80"), wait(0.1)});
  EXPECT_EQ(screen->qxs_measure_test_ducationTime, 0);
  EXPECT_EQ(screen->qxs_measuringStatusLabel->text(), "Measuring: 0.0s");
  finish(*screen, 80);
  EXPECT_EQ(spy->count("disappear"), 0u);
  advance(0.1);
  EXPECT_EQ(spy->count("disappear"), 1u);
}

TEST_F(MeasuringCycleTest, BackgroundAndForegroundStopAndRestartCaptureInEachStateButAskingOnes) {
  struct Case {
    const char* name;
    std::vector<CycleStep> steps;
    bool finished;
    double afterResult;  // seconds from the final result to the background
    bool restarts;
  };
  const Case cases[] = {
      {"guide", {off(), wait(1)}, false, 0, true},
      {"measuring", {off(), on(), wait(8), reading("72"), wait(1)}, false, 0, true},
      {"finishing", {off(), on(), wait(8), reading("72"), wait(1)}, true, 0.3, false},
      {"asking", {off(), on(), wait(8), reading("72"), wait(1)}, true, 12, false},
  };
  auto& center = core::NotificationCenter::defaultCenter();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto screen = open();
    play(*screen, c.steps);
    if (c.finished) {
      finish(*screen, 72);
      advance(c.afterResult);
    }
    const double progress = screen->qxs_circle_progress;
    const double left = screen->qxs_measure_test_ducationTime;
    spy->calls.clear();

    center.post(views::kApplicationWillResignActiveNotification);
    center.post(views::kApplicationDidEnterBackgroundNotification);
    EXPECT_EQ(spy->calls, (std::vector<std::string>{"disappear", "light off"}));
    EXPECT_FALSE(screen->qxs_audioPlayer->isPlaying());
    spy->calls.clear();
    center.post(views::kApplicationWillEnterForegroundNotification);
    center.post(views::kApplicationDidBecomeActiveNotification);
    if (!c.finished) {
      EXPECT_EQ(screen->qxs_circle_progress, progress);
      EXPECT_EQ(screen->qxs_measure_test_ducationTime, left);
    }
    advance(0.6);
    const std::vector<std::string> restarted = {"appear", "light on"};
    EXPECT_EQ(spy->calls, c.restarts ? restarted : std::vector<std::string>());
    navigation->popToRootViewController(false);
    advance(1);
  }
}

// The engine keeps its reading once the finger has gone and sends it with every frame; the
// screen measures none of it, and starts the engine again so that its next reading is made of
// frames after the return.
TEST_F(MeasuringCycleTest,
       ALiftedFingerPausesTheMeasurementUntilTheEngineReadsAgainAfterTheReturn) {
  auto screen = open();
  // 10 s on: 8 s of calibrating, then 2 s of readings.
  frames(*screen, 8, true);
  frames(*screen, 2, true, "72");
  ASSERT_NEAR(screen->qxs_measure_test_ducationTime, 8.0, 1e-9);
  ASSERT_EQ(screen->qxs_measure_heart_values, std::vector<int>(20, 72));
  const std::vector<double> intervals = screen->qxs_measure_heart_times;
  const double ring = screen->qxs_circle_progress;
  const int ticks = sys::SystemSound::playCount(Screen::kFeedbackSound);
  spy->calls.clear();

  // 20 s off: the reading goes on until the restart reaches the engine, then none comes.
  frames(*screen, 0.3, false, "72");
  frames(*screen, 19.7, false);
  EXPECT_EQ(spy->count("appear"), 1u);
  EXPECT_NEAR(screen->qxs_measure_test_ducationTime, 8.0, 1e-9);
  EXPECT_EQ(screen->qxs_measure_heart_values, std::vector<int>(20, 72));
  EXPECT_EQ(screen->qxs_measure_heart_times, intervals);
  EXPECT_EQ(screen->qxs_circle_progress, ring);
  EXPECT_EQ(ringTarget(*screen), ring);
  EXPECT_FALSE(screen->qxs_guide_BottomView->isHidden());
  EXPECT_EQ(screen->qxs_measuringStatusLabel->text(), "Calibrating...");
  EXPECT_FALSE(screen->qxs_status_AlertView);
  EXPECT_EQ(sys::SystemSound::playCount(Screen::kFeedbackSound), ticks);

  // Back: 8 s of calibrating again, then readings of frames after the return until the end.
  frames(*screen, 8, true);
  EXPECT_NEAR(screen->qxs_measure_test_ducationTime, 8.0, 1e-9) << "where it stood";
  EXPECT_EQ(screen->qxs_measuringStatusLabel->text(), "Calibrating...");
  frames(*screen, 0.1, true, "80");
  EXPECT_EQ(screen->qxs_measuringStatusLabel->text(), "Measuring: 7.9s");
  frames(*screen, 7.9, true, "80");
  EXPECT_EQ(screen->qxs_measure_test_ducationTime, 0);
  finish(*screen, 80.4);
  advance(0.2);
  ASSERT_TRUE(screen->qxs_status_AlertView);

  std::vector<int> taken(20, 72);
  taken.insert(taken.end(), 80, 80);
  taken.push_back(80);
  EXPECT_EQ(screen->qxs_measure_heart_values, taken);
  // No interval spans the lift: 19 and 79 gaps of a frame's reading each.
  ASSERT_EQ(screen->qxs_measure_heart_times.size(), 98u);
  for (double ms : screen->qxs_measure_heart_times) EXPECT_NEAR(ms, 100, 1e-3);
}

TEST_F(MeasuringCycleTest, AReadingStillOnItsWayFromBeforeAShortLiftIsNotTaken) {
  auto screen = open();
  frames(*screen, 8, true);
  frames(*screen, 1, true, "72");
  ASSERT_NEAR(screen->qxs_measure_test_ducationTime, 9.0, 1e-9);
  // One frame off, and back before the restart has reached the engine: what it still sends is
  // its reading from before the lift.
  frames(*screen, 0.1, false, "72");
  advance(0.7);
  frames(*screen, 0.3, true, "72");
  EXPECT_NEAR(screen->qxs_measure_test_ducationTime, 9.0, 1e-9);
  EXPECT_EQ(screen->qxs_measure_heart_values, std::vector<int>(10, 72));
  // Restarted, the engine has no reading until it has one of frames after the return.
  frames(*screen, 8, true);
  frames(*screen, 0.5, true, "75");
  EXPECT_NEAR(screen->qxs_measure_test_ducationTime, 8.5, 1e-9);
  std::vector<int> taken(10, 72);
  taken.insert(taken.end(), 5, 75);
  EXPECT_EQ(screen->qxs_measure_heart_values, taken);
  EXPECT_EQ(spy->count("appear"), 1u + 2u) << "started twice as it opened, once for the lift";
}

// Away, the application is held as a phone holds it: no capture, no tick, no sound, no haptic
// pulse; back, the finger is looked for again and the countdown goes on from where it stood.
TEST_F(MeasuringCycleTest, InTheBackgroundNothingIsMeasuredOrPlayedAndTheCountdownWaits) {
  auto screen = open();
  frames(*screen, 8, true);
  frames(*screen, 3, true, "72");
  ASSERT_TRUE(screen->qxs_audioPlayer->isPlaying());
  const double left = screen->qxs_measure_test_ducationTime;
  const std::vector<int> values = screen->qxs_measure_heart_values;
  auto& center = core::NotificationCenter::defaultCenter();
  center.post(views::kApplicationWillResignActiveNotification);
  center.post(views::kApplicationDidEnterBackgroundNotification);
  const std::size_t journaled = core::Journal::read(core::Journal::systemFile()).size();
  const int ticks = sys::SystemSound::playCount(Screen::kFeedbackSound);

  // Reports of frames taken before the capture stopped still arrive; then nothing does.
  frames(*screen, 0.2, true, "72");
  advance(30);
  EXPECT_EQ(core::Journal::read(core::Journal::systemFile()).size(), journaled);
  EXPECT_EQ(sys::SystemSound::playCount(Screen::kFeedbackSound), ticks);
  EXPECT_FALSE(screen->qxs_audioPlayer->isPlaying());
  EXPECT_FALSE(screen->qxs_measure_timer);
  EXPECT_EQ(screen->qxs_measure_test_ducationTime, left);
  EXPECT_EQ(screen->qxs_measure_heart_values, values);

  center.post(views::kApplicationWillEnterForegroundNotification);
  center.post(views::kApplicationDidBecomeActiveNotification);
  EXPECT_FALSE(screen->qxs_guide_BottomView->isHidden()) << "the guide state";
  // Restarted, the engine reads again from frames after the return.
  frames(*screen, 8, true);
  EXPECT_EQ(screen->qxs_measure_test_ducationTime, left);
  EXPECT_TRUE(screen->qxs_guide_BottomView->isHidden());
  EXPECT_GT(sys::SystemSound::playCount(Screen::kFeedbackSound), ticks);
  frames(*screen, 8, true, "74");
  finish(*screen, 74);
  advance(0.2);
  EXPECT_TRUE(screen->qxs_status_AlertView);
}

// A step of the countdown comes 0.1 s after the reading it was taken for; a finger lifted in
// between keeps it from coming, down to the last one: the measurement stays paused at 0.1 s left,
// with the guide up, and ends only on a reading once the finger is back.
TEST_F(MeasuringCycleTest, AFingerLiftedBeforeTheLastCountdownStepComesKeepsTheStepBack) {
  auto screen = open();
  frames(*screen, 8, true);
  frames(*screen, 9.9, true, "72");
  ASSERT_NEAR(screen->qxs_measure_test_ducationTime, 0.1, 1e-9);
  const double ring = screen->qxs_circle_progress;
  play(*screen, {on(), reading("72"), off(), wait(0.1)});
  frames(*screen, 2, false);
  EXPECT_NEAR(screen->qxs_measure_test_ducationTime, 0.1, 1e-9);
  EXPECT_EQ(screen->qxs_circle_progress, ring);
  EXPECT_EQ(screen->qxs_measuringStatusLabel->text(), "Calibrating...");
  EXPECT_FALSE(screen->qxs_guide_BottomView->isHidden());
  EXPECT_EQ(screen->qxs_circle_progressType, 0) << "the next finger starts a segment of its own";

  frames(*screen, 8, true);
  EXPECT_NEAR(screen->qxs_measure_test_ducationTime, 0.1, 1e-9);
  frames(*screen, 0.1, true, "74");
  EXPECT_EQ(screen->qxs_measure_test_ducationTime, 0);
  EXPECT_EQ(screen->qxs_measuringStatusLabel->text(), "Measuring: 0.0s");
  finish(*screen, 74);
  advance(0.2);
  EXPECT_TRUE(screen->qxs_status_AlertView);
}

// Reports of frames taken before the capture stopped may still come in the background, in any
// state; none of them may start the measuring or the capture while the application is away.
TEST_F(MeasuringCycleTest, ReportsThatStillComeInTheBackgroundStartNothing) {
  struct Case {
    const char* name;
    bool fingerOffFirst;  // the finger lifted (and seen off) before the application went away
    double reportSeconds;
    bool finger;
  };
  const Case cases[] = {
      // Past the finger-on gate: handled, they would bring back the measuring views and the tick.
      {"finger and readings for longer than the finger-on gate", false, 2, true},
      // A reading after the finger was seen off: handled, it would start the capture again.
      {"a reading after the finger was seen off", true, 0.1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto screen = open();
    frames(*screen, 8, true);
    frames(*screen, 1, true, "72");
    if (c.fingerOffFirst) frames(*screen, 1, false);
    const double left = screen->qxs_measure_test_ducationTime;
    const std::vector<int> values = screen->qxs_measure_heart_values;
    auto& center = core::NotificationCenter::defaultCenter();
    center.post(views::kApplicationWillResignActiveNotification);
    center.post(views::kApplicationDidEnterBackgroundNotification);
    spy->calls.clear();
    const int ticks = sys::SystemSound::playCount(Screen::kFeedbackSound);

    if (c.finger) {
      frames(*screen, c.reportSeconds, true, "72");
    } else {
      play(*screen, {reading("72"), wait(c.reportSeconds)});
    }
    advance(3);
    EXPECT_EQ(spy->count("appear"), 0u);
    EXPECT_EQ(spy->count("light on"), 0u);
    EXPECT_FALSE(screen->qxs_measure_timer);
    EXPECT_EQ(sys::SystemSound::playCount(Screen::kFeedbackSound), ticks);
    EXPECT_FALSE(screen->qxs_guide_BottomView->isHidden());
    EXPECT_EQ(screen->qxs_measure_test_ducationTime, left);
    EXPECT_EQ(screen->qxs_measure_heart_values, values);

    center.post(views::kApplicationWillEnterForegroundNotification);
    center.post(views::kApplicationDidBecomeActiveNotification);
    EXPECT_EQ(spy->count("appear"), 1u) << "started again only on the return";
    navigation->popToRootViewController(false);
    advance(1);
  }
}

// The finishing countdown is display only, but it too waits while the application is away.
TEST_F(MeasuringCycleTest, TheFinishingCountdownWaitsInTheBackground) {
  auto screen = open();
  frames(*screen, 8, true);
  frames(*screen, 1, true, "72");
  finish(*screen, 72);
  advance(1);
  auto& center = core::NotificationCenter::defaultCenter();
  center.post(views::kApplicationDidEnterBackgroundNotification);
  const double left = screen->qxs_measure_test_ducationTime;
  advance(20);
  EXPECT_EQ(screen->qxs_measure_test_ducationTime, left);
  EXPECT_FALSE(screen->qxs_status_AlertView);
  center.post(views::kApplicationWillEnterForegroundNotification);
  advance(left + 0.2);
  EXPECT_EQ(screen->qxs_measure_test_ducationTime, 0);
  EXPECT_TRUE(screen->qxs_status_AlertView);
  EXPECT_TRUE(screen->qxs_guide_BottomView->isHidden());
}

}  // namespace
