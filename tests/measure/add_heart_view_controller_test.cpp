/*
 * Opens the heart measuring screen with a spy in place of its engine and checks what the screen
 * does around a measurement: camera access, tracked events, guide, tips, brightness, the result
 * screen and its own release. Granted access produces a spy whose recorded calls show how the
 * engine was driven; refused access produces the permission page and no engine. The tests set
 * fields and camera status before opening, since loading already acts on them, and then move time
 * on with advance(). Event counts are compared with a baseline wherever one test opens several
 * screens.
 */
#include "measure/add_heart_view_controller.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "basics/localization.h"
#include "basics/screen_metrics.h"
#include "platform/camera/authorization.h"
#include "platform/core/notification_center.h"
#include "platform/system/screen_brightness.h"
#include "platform/views/application.h"
#include "platform/views/lottie_view.h"
#include "results/heart_result_view_controller.h"
#include "tests/measure/measuring_fixture.h"

namespace {

using Screen = Tavrillon_AddHeartViewController;

// Notes how many times the screen-show event had gone out when the screen appeared.
class AppearanceNotingScreen : public Tavrillon_AddHeartViewController {
 public:
  void viewDidAppear(bool animated) override {
    // The count is read before the base class runs, so an event sent by the appearance itself
    // would not be included.
    if (noteShown) shownAtAppearance = noteShown();
    Tavrillon_AddHeartViewController::viewDidAppear(animated);
  }
  std::function<std::size_t()> noteShown;
  std::size_t shownAtAppearance = 0;
};

class AddHeartScreenTest : public measure_testing::MeasuringFixture {
 protected:
  // The camera-access prompt, answered when the test says.
  void holdPrompt() {
    camera::Authorization::setAuthorizationStatus(camera::AuthorizationStatus::notDetermined);
    camera::Authorization::setPresenter(
        [this](const camera::AccessPrompt&, std::function<void(bool)> answer) {
          // The answer is stored and not called, which lets the screen load and appear while the
          // question is still open.
          promptAnswer = std::move(answer);
        });
  }
  std::function<void(bool)> promptAnswer;
};

TEST_F(AddHeartScreenTest, CameraAccessDecidesBetweenTheEngineAndThePermissionPage) {
  struct Case {
    const char* name;
    camera::AuthorizationStatus status;
    std::optional<bool> answer;  // the prompt's answer, when it is asked
    bool engine;
  };
  using S = camera::AuthorizationStatus;
  const Case cases[] = {
      {"granted at load", S::authorized, std::nullopt, true},
      {"asked, then allowed", S::notDetermined, true, true},
      {"asked, then refused", S::notDetermined, false, false},
      {"denied", S::denied, std::nullopt, false},
      {"restricted", S::restricted, std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t shownBefore = tracked("heart_measure_show");
    // Dropping the previous case's spy means that a spy found later must come from this case's
    // screen.
    spy.reset();
    // The status in the table is applied only to rows without an answer; for the others
    // holdPrompt() sets notDetermined itself.
    if (c.answer) {
      holdPrompt();
    } else {
      camera::Authorization::setAuthorizationStatus(c.status);
    }
    auto screen = make<AppearanceNotingScreen>();
    screen->noteShown = [&] { return tracked("heart_measure_show"); };
    open(screen);
    if (c.answer) {
      // While the prompt is open there is neither an engine nor a show event, even though the
      // screen has already appeared.
      EXPECT_FALSE(spy);
      EXPECT_EQ(screen->shownAtAppearance, shownBefore);
      ASSERT_TRUE(promptAnswer);
      promptAnswer(*c.answer);
      advance(1);
    }
    if (c.engine) {
      ASSERT_TRUE(spy);
      EXPECT_EQ(screen->qxs_businessManager, spy);
      // The show event goes out once per screen, even in the granted case where the engine is
      // started twice.
      EXPECT_EQ(tracked("heart_measure_show"), shownBefore + 1);
      EXPECT_FALSE(screen->qxs_permissionView);
      // Granted at load: the engine starts inside loading, before the screen appears, and the
      // screen's own appearance starts it once more.
      if (!c.answer) {
        EXPECT_EQ(screen->shownAtAppearance, shownBefore + 1);
      }
      // With a late answer the appearance has passed without an engine, so only the answer's own
      // start is counted and the total is 1.
      EXPECT_EQ(spy->count("appear"), c.answer ? 1u : 2u);
      EXPECT_EQ(spy->calls.front(), "config");
      // Each start must light the torch again, so two starts need two "light on" calls.
      EXPECT_EQ(spy->count("light on"), spy->count("appear"));
    } else {
      EXPECT_FALSE(spy);
      EXPECT_FALSE(screen->qxs_businessManager);
      EXPECT_EQ(tracked("heart_measure_show"), shownBefore);
      auto page = screen->qxs_permissionView;
      ASSERT_TRUE(page);
      EXPECT_EQ(page->superview(), screen->view());
      // The last subview is drawn on top, so the page covers everything else on the screen.
      EXPECT_EQ(screen->view()->subviews().back(), page);

      const auto opened = views::Application::shared().openedURLs().size();
      tap(*page->settingsButton);
      // A second tap must open the settings again; the page stays usable because the user may come
      // back without having changed anything.
      tap(*page->settingsButton);
      advance(0.1);
      const auto& urls = views::Application::shared().openedURLs();
      ASSERT_EQ(urls.size(), opened + 2);
      EXPECT_EQ(urls.back(), views::Application::openSettingsURLString);
      EXPECT_EQ(page->superview(), screen->view());

      std::weak_ptr<Screen> weak = screen;
      // The test gives up its own pointer before closing, so that it does not keep the screen
      // alive itself. The page is still held, because its close button is needed for the tap.
      screen.reset();
      tap(*page->closeButton);
      advance(1);
      EXPECT_EQ(stackNames().size(), 1u);
      // Page and screen hold each other only one way: both are gone.
      page.reset();
      EXPECT_TRUE(weak.expired());
    }
    navigation->popToRootViewController(false);
    advance(1);
    // The presenter is set through a static call and its closure captures this fixture, so it has
    // to be cleared before the fixture goes away.
    camera::Authorization::setPresenter(nullptr);
    promptAnswer = nullptr;
  }
}

TEST_F(AddHeartScreenTest, TheViewTreeStartsWithTheGuideAnimationAndTheMeasuringViewsHidden) {
  // Denied access keeps the engine from starting, so the checks see the views as loading leaves
  // them.
  camera::Authorization::setAuthorizationStatus(camera::AuthorizationStatus::denied);
  stillAnimations = false;
  auto screen = open();
  EXPECT_EQ(screen->view()->backgroundColor(), views::Color::rgb255(246, 246, 246));
  ASSERT_TRUE(screen->qxs_myNav);
  EXPECT_EQ(screen->qxs_mp3Btn->superview(), screen->qxs_myNav->qxs_myNavView);
  EXPECT_EQ(screen->qxs_valueLabel->text(), "--");
  EXPECT_EQ(screen->qxs_unitLabel->text(), "BPM");
  EXPECT_EQ(screen->qxs_measuringStatusLabel->text(), "Calibrating...");
  // The opening tip is fixed at index 2; random draws begin only with the first change three
  // seconds later.
  EXPECT_EQ(screen->qxs_tipTextLabel->text(), localized(Screen::tips[2]));
  for (const auto& v : {screen->qxs_valueLabel, screen->qxs_measuringStatusLabel})
    EXPECT_EQ(v->alpha(), 0);
  EXPECT_EQ(screen->qxs_heartIMG->alpha(), 0);
  EXPECT_EQ(screen->qxs_tipView->alpha(), 0);
  EXPECT_FALSE(screen->qxs_guide_BottomView->isHidden());
  EXPECT_EQ(screen->qxs_guide_animationView->animation(),
            views::LottieAnimation::named("qxs_measure_guide"));
  // Under the permission page nothing of the screen shows, and its animations hold still.
  EXPECT_FALSE(screen->qxs_guide_animationView->isAnimationPlaying());
  EXPECT_TRUE(screen->qxs_permissionView->guideAnimation->isAnimationPlaying());
  EXPECT_TRUE(screen->qxs_animation_heartLine->animation());
  const auto top = screen->qxs_topView->frame();
  EXPECT_DOUBLE_EQ(top.width(), 370);
  EXPECT_DOUBLE_EQ(top.height(), 390);
  EXPECT_DOUBLE_EQ(top.minY(), navigationBarHeight() + 18);
  EXPECT_DOUBLE_EQ(screen->qxs_guide_BottomView->frame().maxY(), screen->view()->bounds().height());
  // No engine, no rings.
  EXPECT_FALSE(screen->qxs_preview_shapeLayer->superlayer());
  EXPECT_TRUE(navigation->isNavigationBarHidden());
}

TEST_F(AddHeartScreenTest, TheEngineStartBringsTheRingsAndTheCameraGuideAndTheTorchFollows) {
  auto screen = open();
  ASSERT_TRUE(spy);
  auto& disc = screen->qxs_ShowBackgroundView->layer();
  ASSERT_EQ(disc.sublayers().size(), 2u);  // no preview layer from the spy
  // Later sublayers are drawn over earlier ones, so the pale full ring has to come first or it
  // would hide the red progress ring.
  EXPECT_EQ(disc.sublayers()[0], screen->qxs_preview_shapeLayer_back);
  EXPECT_EQ(disc.sublayers()[1], screen->qxs_preview_shapeLayer);
  EXPECT_EQ(screen->qxs_preview_shapeLayer_back->strokeEnd(), 1);
  // The stroke end is the drawn share of the ring: the track is complete at 1, and progress starts
  // empty at 0.
  EXPECT_EQ(screen->qxs_preview_shapeLayer->strokeEnd(), 0);
  EXPECT_EQ(screen->qxs_preview_shapeLayer->strokeColor(), views::Color::red());
  EXPECT_EQ(screen->qxs_preview_shapeLayer_back->strokeColor(),
            views::Color::rgb255(252, 240, 240));
  EXPECT_EQ(screen->qxs_preview_shapeLayer->lineWidth(), 10);
  EXPECT_EQ(screen->qxs_preview_shapeLayer->position(), (views::Point{90, 90}));
  // The guide fills its card behind the text.
  EXPECT_EQ(screen->qxs_guide_BottomView->subviews().front(), screen->qxs_guide_animationView);
  EXPECT_EQ(screen->qxs_guide_animationView->frame(), screen->qxs_guide_BottomView->bounds());
  EXPECT_EQ(eventParameters("heart_measure_show").back(),
            (core::Value{{"position", "home"}, {"guide_camera", "back"}}));
}

TEST_F(AddHeartScreenTest, EventsGoOutOnceEachAndNotTheOpeningOneAfterAGuide) {
  struct Case {
    bool first;
    std::size_t added;
  };
  // A screen opened with qxs_isFrist set adds no opening event; one opened without it adds exactly
  // one.
  for (const auto& c : {Case{false, 1}, Case{true, 0}}) {
    SCOPED_TRACE(c.first);
    const auto before = tracked("heart_add_click");
    auto screen = make();
    screen->qxs_isFrist = c.first;
    screen->qxs_source = "score";
    open(screen);
    EXPECT_EQ(tracked("heart_add_click"), before + c.added);
    navigation->popToRootViewController(false);
    advance(1);
  }
  // The second screen adds no click event, so the last one recorded still belongs to the first
  // screen.
  EXPECT_EQ(eventParameters("heart_add_click").back(), (core::Value{{"position", "score"}}));
  EXPECT_EQ(eventParameters("heart_measure_show").back(),
            (core::Value{{"position", "score"}, {"guide_camera", "back"}}));
}

TEST_F(AddHeartScreenTest, TipsChangeEveryThreeSecondsTenDifferentARoundAndTheCardFitsThem) {
  auto screen = open();
  std::set<std::string> shown;
  std::set<double> heights;
  for (int i = 0; i < 10; ++i) {
    advance(3);
    const std::string text = screen->qxs_tipTextLabel->text();
    shown.insert(text);
    // The card's height is compared with the height computed for the very text now shown, so a
    // card left at the previous tip's size would fail.
    EXPECT_DOUBLE_EQ(screen->qxs_tipView->frame().height(), Screen::tipCardHeight(text));
    heights.insert(screen->qxs_tipView->frame().height());
  }
  // Ten changes giving ten different texts means that no tip is repeated within a round.
  EXPECT_EQ(shown.size(), 10u);
  EXPECT_GT(heights.size(), 1u);
  EXPECT_TRUE(screen->qxs_myTips.empty());
  advance(3);
  // The next change finds the pool empty, refills it with ten tips and takes one, which leaves
  // nine.
  EXPECT_EQ(screen->qxs_myTips.size(), 9u);
  // Each bound is the pool size at the time of the draw. It falls from 10 to 1 as tips are taken
  // out and returns to 10 with the refill.
  EXPECT_EQ(random.bounds, (std::vector<int>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 10}));

  // Gone from the screen, the tips stop and do not start again on return.
  auto cover = std::make_shared<Tavrillon_BaseViewController>();
  navigation->pushViewController(cover, false);
  advance(1);
  navigation->popViewController(false);
  advance(10);
  // Ten seconds would have allowed three more draws if the timer had started again, so an
  // unchanged count of 11 proves that it did not.
  EXPECT_EQ(random.bounds.size(), 11u);
}

TEST_F(AddHeartScreenTest, TheFrontCameraLightsTheScreenWhileItShowsAndNeverAsksForTheTorch) {
  front = true;
  // A brightness other than full is set before opening, so that the saved value and the raised one
  // can be told apart.
  sys::ScreenBrightness::setBrightness(0.3);
  auto screen = open();
  ASSERT_TRUE(spy);
  EXPECT_EQ(sys::ScreenBrightness::brightness(), 1.0);
  EXPECT_EQ(screen->originalBrightness, 0.3);
  EXPECT_EQ(eventParameters("heart_measure_show").back()["guide_camera"], "front");
  EXPECT_EQ(screen->qxs_guide_animationView->animation(),
            views::LottieAnimation::named("qxs_measure_guide_front"));

  auto& center = core::NotificationCenter::defaultCenter();
  // Leaving the active state gives the user's 0.3 back, and becoming active raises it to full
  // again, as long as this screen is the one showing.
  center.post(views::kApplicationWillResignActiveNotification);
  EXPECT_EQ(sys::ScreenBrightness::brightness(), 0.3);
  center.post(views::kApplicationDidBecomeActiveNotification);
  EXPECT_EQ(sys::ScreenBrightness::brightness(), 1.0);

  auto result = std::make_shared<Tavrillon_BaseViewController>();
  navigation->pushViewController(result, true);
  advance(1);
  // Being covered by another screen restores the brightness too, not only leaving the application.
  EXPECT_EQ(sys::ScreenBrightness::brightness(), 0.3);
  // A return to the application under another screen leaves the brightness alone.
  center.post(views::kApplicationDidBecomeActiveNotification);
  EXPECT_EQ(sys::ScreenBrightness::brightness(), 0.3);
}

TEST_F(AddHeartScreenTest, ForegroundAfterTheRecordWasSavedOpensItsResultScreen) {
  auto screen = make();
  screen->qxs_source = "age";
  screen->qxs_myHeartModel->qxs_heart_value = 72;
  screen->qxs_myHeartModel->qxs_hrv_value = 41;
  open(screen);
  // Set after opening, so the screen starts as an ordinary measurement and only the return to the
  // foreground sees a completed one.
  screen->qxs_isMeasureComplete = true;
  // The calls made while opening are discarded, so the count below covers only what the foreground
  // notification causes.
  spy->calls.clear();
  core::NotificationCenter::defaultCenter().post(
      views::kApplicationWillEnterForegroundNotification);
  advance(1);
  // A finished measurement must not start the engine again on return; the result opens in its
  // place.
  EXPECT_EQ(spy->count("appear"), 0u);
  auto result = std::dynamic_pointer_cast<Tavrillon_HeartResultViewController>(
      navigation->topViewController());
  ASSERT_TRUE(result);
  EXPECT_EQ(result->qxs_type, Tavrillon_HealthResultType::heart);
  // The result screen receives the same model object, so the values entered above arrive without a
  // copy that could drift.
  EXPECT_EQ(result->qxs_myHeartModel, screen->qxs_myHeartModel);
  EXPECT_EQ(result->qxs_source, "age");
  EXPECT_EQ(result->qxs_myNav->qxs_titleLabel->text(), "Heart Rate");
  EXPECT_EQ(result->qxs_myHeartModel->qxs_heart_value, 72);
  EXPECT_EQ(result->qxs_myHeartModel->qxs_hrv_value, 41);
}

TEST_F(AddHeartScreenTest, ALeftScreenGoesWithItsTimersAndLeavesTheEngineStopped) {
  auto screen = open();
  // Finger off, finger on and a first value put the screen in the middle of a reading, so that it
  // is left with work still under way.
  screen->qxs_heartRate_FingerOn(false);
  screen->qxs_heartRate_FingerOn(true);
  screen->qxs_heartRate_didUpdateWithResult("70");
  std::weak_ptr<Screen> weak = screen;
  std::weak_ptr<measure_testing::FacadeSpy> weakSpy = spy;
  // From here on the navigation stack is what keeps the screen, and the pop takes that away.
  screen.reset();
  navigation->popViewController(true);
  advance(1);
  // The fixture's own pointer still holds the spy at this point, which allows its last call to be
  // read after the screen has been popped.
  ASSERT_TRUE(weakSpy.lock());
  EXPECT_EQ(weakSpy.lock()->calls.back(), "light off");
  // With this pointer gone, a spy that stays alive would have to be held by the screen or by
  // something it left behind.
  spy.reset();
  // Ten seconds give pending timers time to fire and let go. A repeating timer that owned the
  // screen would keep it alive beyond this and fail both checks.
  advance(10);
  EXPECT_TRUE(weak.expired());
  EXPECT_TRUE(weakSpy.expired());
}

}  // namespace
