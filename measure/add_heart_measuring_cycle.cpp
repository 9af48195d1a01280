// The measuring screen's cycle: the engine's reports, the finger on and off, the ring and the
// countdown, the finishing phase, the application going away and coming back, and saving. The
// views themselves are built in add_heart_view_controller.cpp.
#include "measure/add_heart_view_controller.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "basics/key.h"
#include "basics/localization.h"
#include "basics/screen_metrics.h"
#include "health/health_kit_manager.h"
#include "measure/add_heart_alert_view.h"
#include "measure/add_heart_analy_ani_view_controller.h"
#include "measure/add_heart_set_age_view_controller.h"
#include "measure/add_heart_view_controller_internal.h"
#include "platform/system/system_sound.h"
#include "platform/system/uuid.h"
#include "platform/views/navigation_controller.h"
#include "records/durable_write.h"
#include "records/record_cache.h"
#include "results/heart_result_view_controller.h"
#include "services/firebase_remote.h"
#include "services/upload_point.h"
#include "ui/toast.h"

namespace {

constexpr const char* kMeasuring = "Measuring";

// The finger segment: the ring creeps this far over this many seconds while no reading comes.
constexpr double kSegmentLength = 0.4;
constexpr double kSegmentSeconds = 20;
constexpr double kSegmentPerSecond = kSegmentLength / kSegmentSeconds;
constexpr double kCountdownSeconds = 10.0;
constexpr double kCountdownStep = 0.1;
constexpr double kFingerOnGate = 0.7;
constexpr double kUpdateGate = 0.1;
constexpr double kFeedbackInterval = 1.25;
constexpr double kTorchDelay = 0.5;
constexpr double kFadeIn = 0.7;
// Shorter gaps between accepted readings count as beat-to-beat intervals.
constexpr double kIntervalLimitMs = 1000;

// "72", "+72" or "-3": an optional sign and decimal digits, nothing else.
std::optional<int> wholeNumber(const std::string& text) {
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return negative ? -value : value;
}

// The final bpm as a whole number; 0 for what no integer can hold.
int truncatedBpm(double bpm) {
  if (!std::isfinite(bpm) || std::fabs(bpm) >= std::numeric_limits<int>::max()) return 0;
  return static_cast<int>(std::trunc(bpm));
}

// The engine's value rounded (halves away from zero) when it is a positive number an int holds;
// none otherwise, and then the record's own figure stands in.
std::optional<int> positiveRounded(double value) {
  if (!(value > 0)) return std::nullopt;
  const std::optional<int> rounded = records::truncatedInteger<int>(std::round(value));
  if (!rounded || *rounded <= 0) return std::nullopt;
  return rounded;
}

// The guide arms whose first measurement may skip the profile questions.
constexpr const char* kFirstRunGuides[] = {"open_guide_a_111", "open_guide_c_111"};
constexpr const char* kAnalysingArm = "heart_measure_b_109";
// Below these many collected bpm values the saved list is filled up around the last one.
constexpr int kFillSpread = 3;
constexpr int kEmptyFillValue = 70;
// Heart-score measurements are counted 1, 2, 3 and round again.
constexpr std::int64_t kHeartScoreRound = 3;
constexpr double kSaveFailureToastSeconds = 3;

}  // namespace

// ---- away and back ----

void Tavrillon_AddHeartViewController::qxs_app_enter_background() {
  Tavrillon_BaseViewController::qxs_app_enter_background();
  // Away, the application is held still as a phone holds it: reports of frames taken before the
  // capture stopped are not measured, and neither tick nor countdown goes on.
  inBackground_ = true;
  if (!isInWindow()) return;
  if (qxs_businessManager) qxs_businessManager->viewDidDisappear();
  if (qxs_result) {
    if (qxs_audioPlayer) qxs_audioPlayer->pause();
    if (finishingTimer_ && finishingTimer_->isValid()) {
      finishingTimer_->invalidate();
      finishingPaused_ = true;
    }
  } else {
    // Back in the foreground the finger has to be seen again before anything is measured.
    enterGuideState();
  }
  if (qxs_businessManager) qxs_businessManager->qxs_openLight(false);
}

void Tavrillon_AddHeartViewController::qxs_app_enter_foreground() {
  inBackground_ = false;
  if (finishingPaused_) {
    finishingPaused_ = false;
    scheduleFinishingTimer();
  }
  if (!isInWindow()) return;
  // A record still on its way to the disk may not be kept: its result waits for the write.
  if (qxs_isMeasureComplete && !saveInFlight_) {
    auto result = std::make_shared<Tavrillon_HeartResultViewController>();
    result->qxs_type = Tavrillon_HealthResultType::heart;
    result->qxs_myHeartModel = qxs_myHeartModel;
    result->qxs_source = qxs_source;
    if (auto navigation = navigationController()) navigation->pushViewController(result, true);
    return;
  }
  startCapture();
}

void Tavrillon_AddHeartViewController::startCapture() {
  // Once the engine has given its final result the measurement is over: a restart would measure
  // again under the finished screen and hand it a second result.
  if (!qxs_businessManager || qxs_result) return;
  qxs_businessManager->viewDidAppear();
  // Reports of frames taken before the restart may still be on their way; the engine's reading
  // counts again once a frame has come without one.
  staleReading_ = true;
  afterDelay(kTorchDelay, [](Tavrillon_AddHeartViewController& screen) { screen.openLight(); });
}

void Tavrillon_AddHeartViewController::openLight() {
  if (qxs_businessManager) qxs_businessManager->qxs_openLight(true);
}

// ---- the measuring cycle ----

void Tavrillon_AddHeartViewController::animateRing(double from, double to, double duration) {
  qxs_preview_shapeLayer->removeAnimation(kProgressAnimationKey);
  qxs_measure_progressAnimation.reset();
  setRingStrokeEnd(*qxs_preview_shapeLayer, from);
  auto animation = views::BasicAnimation::make("strokeEnd");
  animation->fromValue = from;
  animation->toValue = to;
  animation->duration = duration;
  animation->fillMode = views::FillMode::forwards;
  animation->removedOnCompletion = false;
  qxs_measure_progressAnimation = animation;
  qxs_preview_shapeLayer->addAnimation(animation, kProgressAnimationKey);
}

void Tavrillon_AddHeartViewController::stopRingAt(double strokeEnd) {
  qxs_preview_shapeLayer->removeAnimation(kProgressAnimationKey);
  qxs_measure_progressAnimation.reset();
  setRingStrokeEnd(*qxs_preview_shapeLayer, strokeEnd);
}

double Tavrillon_AddHeartViewController::elapsedSegmentSeconds() const {
  if (!qxs_startDate) return 0;
  // Whole seconds of the whole difference (a minute carries), at most the segment's length: the
  // ring's animation stopped there. The microsecond keeps a report at exactly n seconds from
  // reading as n - 1 through the rounding of two large dates.
  const double elapsed = core::Date::now().timeIntervalSince(*qxs_startDate) + 1e-6;
  if (!(elapsed > 0)) return 0;
  return std::min(std::floor(elapsed), kSegmentSeconds);
}

void Tavrillon_AddHeartViewController::qxs_heartRate_FingerOn(bool finger) {
  if (inBackground_ || !isInWindow()) return;
  // A frame reported without a reading: the engine no longer holds one from before a lift.
  if (!lastReportHadReading_) staleReading_ = false;
  lastReportHadReading_ = false;
  fingerReportedOn_ = finger;
  if (finger) {
    if (qxs_measure_isAnimationing) return;
    qxs_measure_isAnimationing = true;
    afterDelay(kFingerOnGate, [](Tavrillon_AddHeartViewController& screen) {
      screen.qxs_measure_isAnimationing = false;
    });
    if (!qxs_measure_isResult_testing && qxs_circle_progressType == 0) {
      qxs_circle_progressType = 1;
      const double p = qxs_circle_progress;
      animateRing(p, p + kSegmentLength, kSegmentSeconds);
      qxs_circle_progressEnd = p + kSegmentLength;
      qxs_startDate = core::Date::now();
      qxs_circle_progress = p + kSegmentLength;
    }
    if (!qxs_measure_isTesting) {
      showMeasuringViews(true);
      auto weak = weakAs<Tavrillon_AddHeartViewController>();
      qxs_measure_timer = core::Timer::scheduled(kFeedbackInterval, true, [weak](core::Timer&) {
        if (auto screen = weak.lock()) screen->playMeasuringFeedback();
      });
    }
    qxs_measure_isTesting = true;
    return;
  }
  enterGuideState();
}

void Tavrillon_AddHeartViewController::enterGuideState() {
  if (qxs_startDate && (qxs_circle_progressType == 1 || qxs_circle_progressType == 2)) {
    qxs_circle_progressType = 0;
    const double s = elapsedSegmentSeconds();
    qxs_startDate.reset();
    qxs_circle_progress = qxs_circle_progress - kSegmentLength + kSegmentPerSecond * s;
    stopRingAt(qxs_circle_progress);
  }
  qxs_circle_progressType = 0;
  qxs_measuringStatusLabel->setText(localized(kCalibrating) + kEllipsis);
  showMeasuringViews(false);
  qxs_measure_isTesting = false;
  if (qxs_audioPlayer) qxs_audioPlayer->pause();
  if (qxs_measure_timer) qxs_measure_timer->invalidate();
  qxs_measure_timer.reset();
}

void Tavrillon_AddHeartViewController::showMeasuringViews(bool show) {
  const std::initializer_list<views::View*> measuringViews = {
      qxs_valueLabel.get(), qxs_heartIMG.get(), qxs_unitLabel.get(), qxs_measuringStatusLabel.get(),
      qxs_tipView.get()};
  // A hidden animation is held where it is: it would draw frames nobody sees, 30 a second.
  if (show) {
    qxs_guide_BottomView->setHidden(true);
    if (qxs_guide_animationView) qxs_guide_animationView->pause();
    qxs_animation_heartLine->setHidden(false);
    qxs_animation_heartLine->resume();
    layoutTopCard(kTopCardMeasuringHeight);
    views::View::animate(kFadeIn, [measuringViews] {
      for (auto* v : measuringViews) v->setAlpha(1);
    });
    return;
  }
  qxs_animation_heartLine->setHidden(true);
  qxs_animation_heartLine->pause();
  qxs_guide_BottomView->setHidden(false);
  if (qxs_guide_animationView) qxs_guide_animationView->resume();
  layoutTopCard(kTopCardGuideHeight);
  qxs_valueLabel->setText("0");
  for (auto* v : measuringViews) v->setAlpha(0);
}

void Tavrillon_AddHeartViewController::qxs_heartRate_didUpdateWithResult(
    const std::string& result) {
  if (inBackground_) return;
  lastReportHadReading_ = true;
  if (!fingerReportedOn_) {
    // The engine keeps a reading after the finger has gone and sends it with every frame: it is
    // made of frames from before the lift. A fresh start makes its next reading one of frames
    // after the return; until then nothing it sends is measured.
    if (!staleReading_) startCapture();
    staleReading_ = true;
    return;
  }
  // Only while measuring with the finger on, and only a reading made since the return.
  if (staleReading_ || !qxs_measure_isTesting) return;
  if (qxs_measure_isResult_testing) return;
  qxs_measure_isResult_testing = true;
  afterDelay(kUpdateGate,
             [](Tavrillon_AddHeartViewController& screen) { screen.progressUpdate(); });
  qxs_valueLabel->setText(result);
  const std::optional<int> value = wholeNumber(result);
  if (!value) return;
  const core::Date now = core::Date::now();
  const double intervalMs = now.timeIntervalSince(qxs_lastDate) * 1000;
  if (intervalMs < kIntervalLimitMs) qxs_measure_heart_times.push_back(intervalMs);
  qxs_measure_heart_values.push_back(*value);
  qxs_lastValue = *value;
  qxs_lastDate = now;
}

void Tavrillon_AddHeartViewController::takeOverSegment() {
  if (!qxs_startDate) return;
  const double q =
      qxs_circle_progress - kSegmentLength + kSegmentPerSecond * elapsedSegmentSeconds();
  qxs_circle_progressEnd = q;
  qxs_circle_progress = q;
}

void Tavrillon_AddHeartViewController::advanceCountdown() {
  qxs_startDate.reset();
  qxs_measure_isResult_testing = false;
  if (qxs_measure_test_ducationTime > 0) {
    // Kept on whole tenths: a hundred subtractions of 0.1 from 10 leave 2e-14, and the countdown
    // would need a hundred and first step to reach 0.
    const double tenths = std::round((qxs_measure_test_ducationTime - kCountdownStep) * 10);
    qxs_measure_test_ducationTime = std::max(tenths / 10, 0.0);
  }
  qxs_circle_progressType = 2;
  const double left = qxs_measure_test_ducationTime;
  const double target = qxs_circle_progressEnd + (kCountdownSeconds - left) / kCountdownSeconds *
                                                     (1 - qxs_circle_progressEnd);
  animateRing(qxs_circle_progress, target, kCountdownStep);
  qxs_circle_progress = target;
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, ": %.1fs", left);
  qxs_measuringStatusLabel->setText(localized(kMeasuring) + seconds);
}

void Tavrillon_AddHeartViewController::progressUpdate() {
  // The finger went before the step came: the countdown waits for it.
  if (!qxs_measure_isTesting) {
    qxs_measure_isResult_testing = false;
    return;
  }
  takeOverSegment();
  advanceCountdown();
}

void Tavrillon_AddHeartViewController::qxs_heartRate_didFinishWithResult(
    const std::shared_ptr<engine::Tavrillon_HeartRateKit_Result>& result) {
  // One measurement, one result: the finishing phase is already under way.
  if (!result || qxs_result) return;
  qxs_result = result;
  const int a = truncatedBpm(result->bpm());
  if (a > 0) qxs_measure_heart_values.push_back(a);
  finishingBpm_ = a;
  finishingInterval_ = 7 + randomSource->uniformBelow(4);
  finishingCount_ = 0;
  const int d = randomSource->uniformBelow(4);
  const bool below = randomSource->uniformBelow(2) == 1;
  qxs_valueLabel->setText(std::to_string(below ? a - d - 4 : a + d + 4));
  scheduleFinishingTimer();
}

void Tavrillon_AddHeartViewController::scheduleFinishingTimer() {
  auto weak = weakAs<Tavrillon_AddHeartViewController>();
  finishingTimer_ = core::Timer::scheduled(kCountdownStep, true, [weak](core::Timer& timer) {
    auto screen = weak.lock();
    if (!screen) {
      timer.invalidate();
      return;
    }
    screen->finishingTick();
  });
}

void Tavrillon_AddHeartViewController::finishingTick() {
  takeOverSegment();
  if (finishingCount_ == finishingInterval_) {
    finishingInterval_ = 7 + randomSource->uniformBelow(4);
    finishingCount_ = 0;
    const int shown = qxs_measure_test_ducationTime > 6
                          ? finishingBpm_ + randomSource->uniformBelow(9) - 4
                          : finishingBpm_ + randomSource->uniformBelow(3) - 1;
    qxs_valueLabel->setText(std::to_string(shown));
  }
  ++finishingCount_;
  advanceCountdown();
  if (qxs_measure_test_ducationTime > 0) return;
  // The countdown is over whatever is shown: a timer left running would tick for the screen's
  // life.
  if (finishingTimer_) finishingTimer_->invalidate();
  if (qxs_status_AlertView) return;
  stopMeasuring();
  showStatusAlert();
}

void Tavrillon_AddHeartViewController::playMeasuringFeedback() {
  if (qxs_audioPlayer && !qxs_mp3Btn->isSelected() && !qxs_audioPlayer->isPlaying()) {
    qxs_audioPlayer->play();
  }
  sys::SystemSound::play(kFeedbackSound);
  if (!qxs_reportMeasuring) {
    Tavrillon_UploadPoint_QX::track(Tavrillon_UploadPointType_QX::heart_measuring,
                                    position(qxs_source));
    qxs_reportMeasuring = true;
  }
}

void Tavrillon_AddHeartViewController::stopMeasuring() {
  if (qxs_measure_timer) qxs_measure_timer->invalidate();
  qxs_measure_timer.reset();
  stopRingAt(1.0);
  if (qxs_businessManager) qxs_businessManager->viewDidDisappear();
  if (qxs_audioPlayer && qxs_audioPlayer->isPlaying()) qxs_audioPlayer->pause();
}

// ---- the status question and saving ----

void Tavrillon_AddHeartViewController::showStatusAlert() {
  Tavrillon_UploadPoint_QX::track(Tavrillon_UploadPointType_QX::heart_data_save,
                                  position(qxs_source));
  // The figure the ring ends on is the reading the answer saves, not the last of the wandering
  // ones shown while the countdown ran out.
  prepareReading();
  qxs_valueLabel->setText(std::to_string(qxs_myHeartModel->qxs_heart_value));
  presentStatusSheet();
}

void Tavrillon_AddHeartViewController::presentStatusSheet() {
  auto sheet = Tavrillon_AddHeartAlertView::make({0, 0, screenWidth(), screenHeight()});
  auto weak = weakAs<Tavrillon_AddHeartViewController>();
  sheet->qxs_clickActionBlock = [weak](int choice) {
    if (auto screen = weak.lock()) screen->handleStatusChoice(choice);
  };
  qxs_status_AlertView = sheet;
  view()->addSubview(sheet);
}

void Tavrillon_AddHeartViewController::handleStatusChoice(int choice) {
  if (choice == Tavrillon_AddHeartAlertView::kRestingChoice) {
    qxs_myHeartModel->qxs_state = Tavrillon_StatusModel_HealthType_QX::Resting;
  } else if (choice == Tavrillon_AddHeartAlertView::kExerciseChoice) {
    qxs_myHeartModel->qxs_state = Tavrillon_StatusModel_HealthType_QX::Exercise;
  }
  if (qxs_status_AlertView) qxs_status_AlertView->removeFromSuperview();
  saveAndContinue();
}

void Tavrillon_AddHeartViewController::prepareReading() {
  if (readingPrepared_) return;
  readingPrepared_ = true;
  Tavrillon_HeartModel_QX& record = *qxs_myHeartModel;
  records::RandomSource& random = *randomSource;
  // Filled at the front, so the last measured value stays last and every added one lies within
  // two of it.
  std::vector<int> values = qxs_measure_heart_values;
  if (values.size() < kSavedHeartValues) {
    std::vector<int> front;
    front.reserve(kSavedHeartValues - values.size());
    int last = values.empty() ? kEmptyFillValue : values.back();
    while (front.size() + values.size() < kSavedHeartValues) {
      const int r = random.uniformBelow(kFillSpread);
      const bool below = random.uniformBelow(2) == 1;
      const int v = below ? last - r : last + r;
      if (values.empty() && front.empty()) last = v;
      front.push_back(v);
    }
    // Each value went in before the one inserted ahead of it.
    values.insert(values.begin(), front.rbegin(), front.rend());
  }
  record.qxs_heart_values = values;
  record.qxs_heart_times = qxs_measure_heart_times;
  double sum = 0;
  for (int v : values) sum += v;
  record.qxs_heart_value =
      records::truncatedInteger<int>(sum / static_cast<double>(values.size())).value_or(0);
}

void Tavrillon_AddHeartViewController::saveAndContinue() {
  // One measurement is one record, however often this is reached.
  if (qxs_isMeasureComplete) return;
  // Asked again after a save that could not be stored: the same record, only its state anew.
  if (recordPrepared_) {
    storeRecord();
    return;
  }
  Tavrillon_HeartModel_QX& record = *qxs_myHeartModel;
  records::RandomSource& random = *randomSource;
  record.qxs_time = records::currentTimeSeconds();
  prepareReading();

  // A missing result counts as one whose values are all 0.
  const auto result =
      qxs_result ? qxs_result : engine::Tavrillon_HeartRateKit_Result::createResult();
  // Decided on the rounded value: an engine HRV that rounds to 0 (a perfectly steady pulse gives
  // about 1e-13) takes the stand-in once, stored, rather than a new one on every later read.
  if (const auto hrv = positiveRounded(result->hrv())) {
    record.qxs_hrv_value = *hrv;
  } else {
    record.qxs_hrv_value = record.hrv(random);
  }

  if (const auto stress = positiveRounded(result->stress())) {
    record.qxs_stress_value = *stress;
  } else if (!(record.qxs_stress_value > 0) || !std::isfinite(record.qxs_stress_value)) {
    // The formula gives 0 at an HRV of 1 and no number at all at 0, which is stored as 0 too.
    record.qxs_stress_value =
        record.qxs_hrv_value > 0 ? 20 * std::log10(static_cast<double>(record.qxs_hrv_value)) : 0;
  }

  if (const auto rmssd = positiveRounded(result->rmssd())) {
    record.qxs_rmssd_value = *rmssd;
  } else {
    record.qxs_rmssd_value = record.rmssd();
  }
  // Without the engine's SDNN the record's RMSSD (just stored) stands in for it.
  if (const auto sdnn = positiveRounded(result->sdnn())) {
    record.qxs_sdnn_value = *sdnn;
  } else {
    record.qxs_sdnn_value = record.rmssd();
  }

  if (record.qxs_record_id.empty()) record.qxs_record_id = sys::makeUUIDString();
  recordPrepared_ = true;
  storeRecord();
}

void Tavrillon_AddHeartViewController::storeRecord() {
  Tavrillon_HeartModel_QX& record = *qxs_myHeartModel;
  Tavrillon_HealthAppRecord_QX health;
  health.recordID = record.qxs_record_id;
  health.dataType = Tavrillon_HealthDataType_QX::heartRate;
  health.value = static_cast<double>(record.qxs_heart_value);
  health.date = core::Date{static_cast<double>(record.qxs_time)};
  record.qxs_isScoreReading = qxs_heartScore;
  const bool heartScore = qxs_heartScore;
  const std::optional<std::int64_t> scoreCount = Tavrillon_Key_QX::heartScoreIndexKey.value();
  // One write: a kill never keeps the record without its pending health write or the heart
  // score's count.
  auto changes = [&] {
    records::RecordCache::standard().append(record);
    Tavrillon_HealthKitManager_QX::shared()->save(health);
    if (heartScore) {
      std::int64_t index = scoreCount.value_or(0);
      if (index >= kHeartScoreRound) index = 0;
      Tavrillon_Key_QX::heartScoreIndexKey.set(index + 1);
    }
  };
  auto undo = [stored = qxs_myHeartModel, heartScore, scoreCount] {
    records::RecordCache::standard().take(*stored, Tavrillon_HealthResultType::heart);
    Tavrillon_HealthKitManager_QX::shared()->dropPendingWrite(stored->qxs_record_id);
    if (heartScore) Tavrillon_Key_QX::heartScoreIndexKey.set(scoreCount);
  };
  if (heartScore) record.qxs_isScore = true;

  qxs_isMeasureComplete = true;
  saveInFlight_ = true;

  auto next = nextScreenAfterSaving();
  auto weak = weakAs<Tavrillon_AddHeartViewController>();
  records::storeDurably(
      changes, std::move(undo), [weak, next](std::optional<records::WriteFailure> failure) {
        auto self = weak.lock();
        if (!self) return;
        self->saveInFlight_ = false;
        if (failure) {
          // Not kept: the question comes back, and its answer stores the record.
          self->qxs_isMeasureComplete = false;
          self->presentStatusSheet();
          showToast(records::saveFailureText(*failure), self->view(), kSaveFailureToastSeconds);
          return;
        }
        if (auto navigation = self->navigationController())
          navigation->pushViewController(next, true);
      });
}

std::shared_ptr<views::ViewController> Tavrillon_AddHeartViewController::nextScreenAfterSaving()
    const {
  enum class Next { result, analysing, setAge };
  const bool analysingArm = Tavrillon_FirebaseRemote::heartMeasureVariant() == kAnalysingArm;
  const std::string guide = Tavrillon_FirebaseRemote::openGuideVariant();
  const bool firstRunGuide = std::find(std::begin(kFirstRunGuides), std::end(kFirstRunGuides),
                                       guide) != std::end(kFirstRunGuides);
  Next next = Next::result;
  if (qxs_isFrist && firstRunGuide && Tavrillon_Key_QX::setAge() > 0 &&
      Tavrillon_Key_QX::setGender() > 0) {
    if (analysingArm) next = Next::analysing;
  } else if (!qxs_myHeartModel->qxs_isAge && analysingArm) {
    next = Next::setAge;
  }

  switch (next) {
    case Next::analysing: {
      auto page = std::make_shared<Tavrillon_AddHeartAnalyAniViewController>();
      page->qxs_type = Tavrillon_HealthResultType::heart;
      page->qxs_source = qxs_source;
      page->qxs_myHeartModel = qxs_myHeartModel;
      return page;
    }
    case Next::setAge: {
      auto page = std::make_shared<Tavrillon_AddHeartSetAgeViewController>();
      page->qxs_type = Tavrillon_HealthResultType::heart;
      page->qxs_source = qxs_source;
      page->qxs_myHeartModel = qxs_myHeartModel;
      return page;
    }
    case Next::result:
      break;
  }
  auto result = std::make_shared<Tavrillon_HeartResultViewController>();
  result->qxs_type = Tavrillon_HealthResultType::heart;
  result->qxs_source = qxs_source;
  result->qxs_myHeartModel = qxs_myHeartModel;
  return result;
}
