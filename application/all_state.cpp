#include "application/all_state.h"

#include <string>
#include <utility>

#include "application/launch_view_controller.h"
#include "application/my_tabbar_view_controller.h"
#include "basics/key.h"
#include "home/feedback_view_controller.h"
#include "measure/add_heart_view_controller.h"
#include "onboarding/first_guide_view_controller.h"
#include "onboarding/question_view_controller_a.h"
#include "onboarding/question_view_controller_b_1.h"
#include "onboarding/question_view_controller_ori.h"
#include "platform/core/dispatch_queue.h"
#include "platform/system/advertising_identifier.h"
#include "platform/system/tracking_authorization.h"
#include "records/record_cache.h"
#include "services/firebase_remote.h"
#include "services/network.h"
#include "services/shared_instance.h"
#include "services/shushu.h"
#include "services/upload_point.h"
#include "ui/app_routes.h"
#include "ui/evaluate_alert_view.h"
#include "ui/window_helpers.h"

namespace {

// Screens on top of window 0 that a foreground entry leaves alone: a full-screen advertisement,
// the welcome guide and a launch screen.
constexpr const char* kUntouchableScreens[] = {"GAD", "Tavrillon_FirstGuideViewController",
                                               "Tavrillon_LaunchViewController"};

constexpr const char* kGuideB = "open_guide_b_111";
constexpr const char* kGuideC = "open_guide_c_111";
constexpr const char* kGuideA = "open_guide_a_111";
constexpr const char* kGuidePropertyKey = "custom_type_2";
constexpr const char* kFirstMeasurementSource = "open";

SharedInstance<Tavrillon_All_QX>& sharedHolder() {
  static SharedInstance<Tavrillon_All_QX> holder;
  return holder;
}

// The guides and the main interface bring their own navigation bar.
std::shared_ptr<views::NavigationController> bareNavigation(
    std::shared_ptr<views::ViewController> root) {
  auto navigation = views::NavigationController::make(std::move(root));
  navigation->setNavigationBarHidden(true);
  return navigation;
}

}  // namespace

std::shared_ptr<Tavrillon_All_QX> Tavrillon_All_QX::shared() {
  bool made = false;
  auto state = sharedHolder().get([&made] {
    made = true;
    return std::make_shared<Tavrillon_All_QX>();
  });
  if (made) state->installRoutes();
  return state;
}

void Tavrillon_All_QX::resetShared() {
  auto dropped = sharedHolder().reset();
  setRatingPromptRoutes({});
  setAppRoutes({});
  if (dropped && dropped->qxs_launchAnimationVC) dropped->qxs_launchAnimationVC->stopAnimation();
}

std::shared_ptr<views::Window> Tavrillon_All_QX::firstWindow() const {
  return qxs_windows.empty() ? nullptr : qxs_windows.front();
}

void Tavrillon_All_QX::installRoutes() {
  std::weak_ptr<Tavrillon_All_QX> weak = weak_from_this();
  Tavrillon_Evaluate_Routes rating;
  rating.firstWindow = [weak]() -> std::shared_ptr<views::View> {
    auto state = weak.lock();
    return state ? state->firstWindow() : nullptr;
  };
  rating.openFeedback = [weak] {
    if (auto state = weak.lock()) {
      state->rootNavigationController()->pushViewController(
          std::make_shared<Tavrillon_FeedbackViewController>(), true);
    }
  };
  setRatingPromptRoutes(std::move(rating));

  Tavrillon_AppRoutes routes;
  routes.firstWindow = [weak]() -> std::shared_ptr<views::Window> {
    auto state = weak.lock();
    return state ? state->firstWindow() : nullptr;
  };
  routes.requestTrackingAuthorization = [weak](std::function<void(bool)> completion) {
    if (auto state = weak.lock()) state->requestTrackingAuthorization(std::move(completion));
  };
  routes.showMainInterfaceAfterGuide = [weak] {
    if (auto state = weak.lock()) state->showMainInterfaceAfterGuide();
  };
  routes.countBackNavigation = [weak]() -> std::int64_t {
    auto state = weak.lock();
    return state ? ++state->qxs_AppMyScore_backCount : 0;
  };
  routes.makeHeartScoreMeasurement = []() -> std::shared_ptr<views::ViewController> {
    auto measuring = std::make_shared<Tavrillon_AddHeartViewController>();
    measuring->qxs_heartScore = true;
    measuring->qxs_source = "score";
    return measuring;
  };
  setAppRoutes(std::move(routes));
}

// ---- launch and routing ----

std::shared_ptr<Tavrillon_LaunchViewController> Tavrillon_All_QX::makeLaunchScreen() {
  // A replaced launch screen must not run its completion later: on a later start it would
  // bring window 0 forward while the newer launch screen is still meant to show.
  if (qxs_launchAnimationVC) qxs_launchAnimationVC->stopAnimation();
  qxs_launchAnimationVC = std::make_shared<Tavrillon_LaunchViewController>();
  return qxs_launchAnimationVC;
}

void Tavrillon_All_QX::showLaunch(std::function<void()> completion) {
  std::shared_ptr<views::ViewController> top;
  if (!qxs_windows.empty()) top = topViewController(qxs_windows.front()->rootViewController());
  const std::string description = top ? top->description() : std::string();
  for (const char* name : kUntouchableScreens) {
    if (description.find(name) != std::string::npos) return;
  }

  std::weak_ptr<Tavrillon_All_QX> weak = weak_from_this();
  // A first start whose launch this process has already handled is a return to the guide the
  // user left. The guide stays where it was, under the launch screen on the overlay, as on a later
  // start; routing again would throw the answers away and send every show event anew.
  const bool returningToGuide = !qxs_isColdOpen;
  if (Tavrillon_Key_QX::appStartupIndex() != 0 || returningToGuide) {
    auto launch = makeLaunchScreen();
    if (!qxs_windows.empty()) {
      const auto& overlay = qxs_windows.back();
      overlay->setRootViewController(launch);
      overlay->makeKeyAndVisible();
    }
    launch->startAnimation([weak, completion = std::move(completion)] {
      if (auto state = weak.lock()) state->finishHotLaunch(completion);
    });
    return;
  }

  Tavrillon_Key_QX::isFirstHeartKey.set(true);
  auto launch = makeLaunchScreen();
  if (!qxs_windows.empty()) qxs_windows.front()->setRootViewController(launch);
  launch->startAnimation([weak] {
    if (auto state = weak.lock()) state->routeFirstLaunch();
  });
  qxs_isColdOpen = false;
}

void Tavrillon_All_QX::routeFirstLaunch() {
  Tavrillon_FirebaseRemote::shared()->saveOpenGuideAssignment();
  const std::string variant = Tavrillon_FirebaseRemote::openGuideVariant();
  Tavrillon_ShuShu_QX::userSet(core::Value{{kGuidePropertyKey, variant}}, false);

  std::shared_ptr<views::ViewController> root;
  if (variant == kGuideB) {
    root = bareNavigation(std::make_shared<Tavrillon_QuestionViewController_A>());
  } else if (variant == kGuideC) {
    root = bareNavigation(std::make_shared<Tavrillon_QuestionViewController_B_1>());
  } else {
    auto guide = std::make_shared<Tavrillon_FirstGuideViewController>();
    std::weak_ptr<Tavrillon_All_QX> weak = weak_from_this();
    guide->qxs_mainBtn_toBlock = [weak] {
      if (auto state = weak.lock()) state->finishFirstGuide();
    };
    root = guide;
  }
  if (!qxs_windows.empty()) qxs_windows.front()->setRootViewController(root);
}

void Tavrillon_All_QX::finishFirstGuide() {
  if (Tavrillon_FirebaseRemote::openGuideVariant() == kGuideA) {
    if (!qxs_windows.empty()) {
      qxs_windows.front()->setRootViewController(
          bareNavigation(std::make_shared<Tavrillon_QuestionViewController_Ori>()));
    }
    return;
  }
  showMainInterfaceAfterGuide();
}

void Tavrillon_All_QX::showMainInterfaceAfterGuide() {
  if (Tavrillon_Key_QX::isFirstHeart()) {
    Tavrillon_Key_QX::isFirstHeartKey.set(false);
    auto measuring = std::make_shared<Tavrillon_AddHeartViewController>();
    measuring->setHidesBottomBarWhenPushed(true);
    measuring->qxs_source = kFirstMeasurementSource;
    auto navigation = rootNavigationController();
    auto stack = navigation->viewControllers();
    stack.push_back(std::move(measuring));
    navigation->setViewControllers(std::move(stack), false);
  }
  showRootNavigation();
}

void Tavrillon_All_QX::showRootNavigation() {
  if (qxs_windows.empty()) return;
  // The tab bar marks the installation when it loads, but a first measuring screen on top keeps
  // it from loading; without the mark the next foreground entry would start the first-run path
  // again and throw the measurement away.
  Tavrillon_Key_QX::appStartupIndexKey.set(1);
  qxs_windows.front()->setRootViewController(rootNavigationController());
}

void Tavrillon_All_QX::finishHotLaunch(std::function<void()> completion) {
  if (!qxs_windows.empty()) qxs_windows.front()->makeKeyAndVisible();
  if (qxs_isColdOpen) showRootNavigation();
  qxs_isColdOpen = false;
  if (completion) completion();
}

std::shared_ptr<views::NavigationController> Tavrillon_All_QX::rootNavigationController() {
  if (!qxs_tag_rootVC) {
    qxs_tag_rootVC = bareNavigation(std::make_shared<Tavrillon_MyTabbarViewController>());
  }
  return qxs_tag_rootVC;
}

// ---- records ----

std::vector<std::shared_ptr<Tavrillon_HeartModel_QX>> Tavrillon_All_QX::heartRecords() const {
  return records::RecordCache::standard().heartRecords();
}
std::vector<std::shared_ptr<Tavrillon_PressureModel_QX>> Tavrillon_All_QX::pressureRecords() const {
  return records::RecordCache::standard().pressureRecords();
}
std::vector<std::shared_ptr<Tavrillon_SugarModel_QX>> Tavrillon_All_QX::sugarRecords() const {
  return records::RecordCache::standard().sugarRecords();
}
std::vector<std::shared_ptr<Tavrillon_BMIModel_QX>> Tavrillon_All_QX::bmiRecords() const {
  return records::RecordCache::standard().bmiRecords();
}

// ---- tracking and session ----

void Tavrillon_All_QX::requestTrackingAuthorization(std::function<void(bool)> completion) {
  core::DispatchQueue::main()->asyncAfter(
      kTrackingRequestDelay, [completion = std::move(completion)] {
        sys::TrackingAuthorization::request([completion](sys::TrackingAuthorizationStatus status) {
          const bool authorized = status == sys::TrackingAuthorizationStatus::authorized;
          if (authorized) Tavrillon_Key_QX::idfaStringKey.set(sys::advertisingIdentifier());
          if (completion) completion(authorized);
        });
      });
}

void Tavrillon_All_QX::startSession() {
  if (!Tavrillon_Key_QX::firstInstallDate())
    Tavrillon_Key_QX::setFirstInstallDate(core::Date::now());

  auto network = Tavrillon_Network_QX::shared();
  std::weak_ptr<Tavrillon_Network_QX> weakNetwork = network;
  network->startMonitor([weakNetwork] {
    if (auto client = weakNetwork.lock()) client->onNetworkAvailable();
  });

  if (Tavrillon_Key_QX::coldCount() == 1) {
    Tavrillon_UploadPoint_QX::track(Tavrillon_UploadPointType_QX::first_open);
  }
  Tavrillon_UploadPoint_QX::track(Tavrillon_UploadPointType_QX::ta_app_start);
}
