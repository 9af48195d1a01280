#pragma once

#include <memory>
#include <string>

#include "basics/health_vocabulary.h"
#include "platform/views/lottie_view.h"
#include "platform/views/view.h"
#include "platform/views/view_controller.h"
#include "records/heart_model.h"

// The short page between a saved heart measurement and its result: an analysing animation and a
// bar that fills in 3 s, one event, then the result screen with the same record pushed above it.
// It reads and writes no store. Main thread only.
class Tavrillon_AddHeartAnalyAniViewController : public views::ViewController {
 public:
  const char* className() const override { return "Tavrillon_AddHeartAnalyAniViewController"; }
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // Inputs, set by the opener before the push.
  std::shared_ptr<Tavrillon_HeartModel_QX> qxs_myHeartModel =
      std::make_shared<Tavrillon_HeartModel_QX>();
  Tavrillon_HealthResultType qxs_type = Tavrillon_HealthResultType::heart;
  std::string qxs_source;

  std::shared_ptr<views::LottieView> qxs_app_myLogoAnimationView;
  std::shared_ptr<views::View> qxs_progressBackgroundView;
  std::shared_ptr<views::View> qxs_progressView;

  // The result screen with this page's inputs, pushed when the page is in a navigation stack.
  void pushResult();

  static constexpr double kAnalysisSeconds = 3.0;
  static constexpr double kEventDelay = 0.2;
  static constexpr double kTrackWidth = 300;
  static constexpr double kTrackHeight = 8;
  static constexpr const char* kBackground = "qxs_before_guide_bg";
  static constexpr const char* kAnimation = "qxs_measure_finishloading";
};
