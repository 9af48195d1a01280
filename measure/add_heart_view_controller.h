#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/capture/heart_rate_facade.h"
#include "measure/camera_permission_view.h"
#include "platform/core/date.h"
#include "platform/core/notification_center.h"
#include "platform/core/timer.h"
#include "platform/system/audio_player.h"
#include "platform/views/animation.h"
#include "platform/views/button.h"
#include "platform/views/image_view.h"
#include "platform/views/label.h"
#include "platform/views/lottie_view.h"
#include "platform/views/shape_layer.h"
#include "records/heart_model.h"
#include "records/random_source.h"
#include "ui/base_view_controller.h"

// The camera measuring screen: asks for camera access, drives the heart-rate engine facade,
// shows the camera picture in a round frame with a progress ring, rotates health tips, plays a
// looping sound with a haptic tick while a finger covers the lens, runs its own display
// countdown on the engine's stable readings and, once the final result has come and the
// countdown has run out, stops the engine and asks how the user was measured. Openers set the
// inputs after creation and push it animated. Main thread only.
class Tavrillon_AddHeartViewController : public Tavrillon_BaseViewController,
                                         public engine::HeartRateDelegate {
 public:
  Tavrillon_AddHeartViewController();
  ~Tavrillon_AddHeartViewController() override;
  const char* className() const override { return "Tavrillon_AddHeartViewController"; }

  // ---- life cycle ----
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void qxs_app_enter_background() override;
  void qxs_app_enter_foreground() override;
  // Did become active and will resign active: the screen's brightness for the front camera.
  void qxs_appForegrounded();
  void qxs_appBackgrounded();
  // The torch on, 0.5 s after every start of the engine.
  void openLight();

  // ---- the screen's own steps ----
  virtual void setupUI();
  virtual void checkCameraPermission();
  virtual void qxs_addHeart_Music();
  virtual void qxs_myTip_ToChange_action();
  // The status question after a measurement: the sheet over the screen, whose answer becomes
  // the record's state before the record is saved and handed on. The ring shows the reading
  // that answer saves.
  virtual void showStatusAlert();
  // 0 Exercise, 1 Resting; another value keeps the state.
  void handleStatusChoice(int choice);
  // Completes the record from the collected values and the engine's result, stores it in the
  // heart list and hands it to the health store, counts a heart-score measurement and opens the
  // next screen. Once per screen.
  virtual void saveAndContinue();
  // The next screen for the completed record, by the first-run rule, the experiment arm and the
  // age test.
  std::shared_ptr<views::ViewController> nextScreenAfterSaving() const;
  virtual void qxs_mp3BtnClick();
  void startEngine();
  void configurePreview(const std::shared_ptr<camera::VideoPreviewLayer>& preview);
  void showCameraPermissionView();

  // ---- the measuring cycle ----
  void qxs_heartRate_FingerOn(bool finger) override;
  void qxs_heartRate_didUpdateWithResult(const std::string& result) override;
  void qxs_heartRate_didFinishWithResult(
      const std::shared_ptr<engine::Tavrillon_HeartRateKit_Result>& result) override;
  void showMeasuringViews(bool show);
  void playMeasuringFeedback();
  void progressUpdate();
  void finishingTick();
  void stopMeasuring();

  // ---- inputs ----
  std::string qxs_source = "home";
  bool qxs_isFrist = false;
  bool qxs_heartScore = false;
  std::shared_ptr<Tavrillon_HeartModel_QX> qxs_myHeartModel =
      std::make_shared<Tavrillon_HeartModel_QX>();

  // ---- state ----
  bool qxs_reportMeasuring = false;
  double originalBrightness = 0.5;
  static const std::array<const char*, 10> tips;
  core::Date qxs_lastDate;
  int qxs_lastValue = 0;
  std::shared_ptr<views::View> qxs_guide_BottomView;
  std::shared_ptr<views::Label> qxs_guideLabel;
  std::shared_ptr<views::LottieView> qxs_guide_animationView;
  int qxs_circle_progressType = 0;
  double qxs_circle_progress = 0;
  double qxs_circle_progressEnd = 0;
  std::optional<core::Date> qxs_startDate;
  std::shared_ptr<core::Timer> qxs_myTipTimer;
  std::vector<std::string> qxs_myTips;
  std::shared_ptr<engine::Tavrillon_HeartRate_Business> qxs_businessManager;
  std::shared_ptr<sys::AudioPlayer> qxs_audioPlayer;
  std::shared_ptr<views::Button> qxs_mp3Btn;
  std::shared_ptr<engine::Tavrillon_HeartRateKit_Result> qxs_result;
  std::shared_ptr<views::View> qxs_topView;
  std::shared_ptr<views::View> qxs_ShowBackgroundView;
  std::shared_ptr<views::ShapeLayer> qxs_preview_shapeLayer = views::ShapeLayer::make();
  std::shared_ptr<views::ShapeLayer> qxs_preview_shapeLayer_back = views::ShapeLayer::make();
  bool qxs_measure_isResult_testing = false;
  double qxs_measure_test_ducationTime = 10.0;
  bool qxs_measure_isTesting = false;
  bool qxs_measure_isAnimationing = false;
  std::shared_ptr<core::Timer> qxs_measure_timer;
  std::shared_ptr<views::BasicAnimation> qxs_measure_progressAnimation;
  std::vector<int> qxs_measure_heart_values;
  std::vector<double> qxs_measure_heart_times;
  std::shared_ptr<views::LottieView> qxs_animation_heartLine;
  std::shared_ptr<views::ImageView> qxs_heartIMG;
  std::shared_ptr<views::Label> qxs_valueLabel;
  std::shared_ptr<views::Label> qxs_unitLabel;
  std::shared_ptr<views::View> qxs_tipView;
  std::shared_ptr<views::Label> qxs_tipTextLabel;
  std::shared_ptr<views::Label> qxs_measuringStatusLabel;
  // The status question once shown; kept after its answer, so that it is asked once.
  std::shared_ptr<views::View> qxs_status_AlertView;
  bool qxs_isMeasureComplete = false;

  // The page over the screen while it has no camera access.
  std::shared_ptr<Tavrillon_CameraPermissionView> qxs_permissionView;

  // Where the tips, the finishing wander and its intervals, the filled-up bpm list and the
  // stand-in HRV are drawn from; tests set their own before the view loads.
  records::RandomSource* randomSource = &records::RandomSource::shared();
  // Makes the engine facade once camera access is granted; tests hand in their own.
  std::function<std::shared_ptr<engine::Tavrillon_HeartRate_Business>()> makeBusinessManager = [] {
    return engine::Tavrillon_HeartRate_Business::make();
  };

  // The key of the ring's stroke-end animation, as the ring has always been keyed.
  static constexpr const char* kProgressAnimationKey = "progressAniamtion";
  static constexpr const char* kSoundResource = "qxs_addheart_mp3_sound";
  // The tick's haptic pulse.
  static constexpr unsigned kFeedbackSound = 1520;
  static constexpr double kTopCardMeasuringHeight = 390;
  static constexpr double kTopCardGuideHeight = 283;
  // A saved record's bpm list is filled up to this many values.
  static constexpr std::size_t kSavedHeartValues = 102;

  // The tip card's height for a text, as laid out.
  static double tipCardHeight(const std::string& text);

 private:
  // The record's heart values, filled up, and their mean: once, for the ring at the question and
  // for the save.
  void prepareReading();
  // The status question without its event: asked again after a save that was not stored.
  void presentStatusSheet();
  // Stores the completed record, its health write and the heart score's count in one durable
  // write, then opens the next screen; a write that fails takes them back and asks again.
  void storeRecord();
  // Remakes the top card's constraints at a design height.
  void layoutTopCard(double designHeight);
  void layoutTipCard();
  // Removes the ring's animation and starts one from `from` to `to` over `duration` seconds.
  void animateRing(double from, double to, double duration);
  void stopRingAt(double strokeEnd);
  // The whole seconds since the finger segment began, at most the segment's 20.
  double elapsedSegmentSeconds() const;
  // Step 1 of the ring and countdown step; then steps 3 to 7 (the wander comes between them).
  void takeOverSegment();
  void advanceCountdown();
  // Engine start in the foreground and in viewDidAppear: capture, then the torch 0.5 s later.
  void startCapture();
  // The finger gone (or the application away): the ring stops where it stood, the guide shows,
  // the tick and the sound stop.
  void enterGuideState();
  void scheduleFinishingTimer();
  bool isInWindow() const;
  bool usesFrontCamera() const;
  // Runs `step` on the screen after `seconds`, unless the screen has gone by then.
  void afterDelay(double seconds, std::function<void(Tavrillon_AddHeartViewController&)> step);

  // The record has its heart values and their mean.
  bool readingPrepared_ = false;
  // The record has its time, values and figures; a later save stores it as it is.
  bool recordPrepared_ = false;
  // Its write is on its way to the disk.
  bool saveInFlight_ = false;
  // Owned, so that it stops when the screen goes.
  std::shared_ptr<core::Timer> finishingTimer_;
  int finishingBpm_ = 0;
  int finishingInterval_ = 0;
  int finishingCount_ = 0;
  // Stopped in the background; ticks on from where it stood on return.
  bool finishingPaused_ = false;
  bool inBackground_ = false;
  // What the engine's last finger report said, unthrottled.
  bool fingerReportedOn_ = false;
  // The engine sent its reading with the frame of the last finger report.
  bool lastReportHadReading_ = false;
  // The engine's reading is one of frames from before a lift or a restart: not measured.
  bool staleReading_ = false;
  core::ObserverToken activeObserver_;
  core::ObserverToken resignObserver_;
};
