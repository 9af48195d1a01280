#include "home/food_view_controller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "basics/screen_metrics.h"
#include "home/food_model.h"
#include "platform/core/log.h"
#include "platform/views/button.h"
#include "platform/views/navigation_controller.h"
#include "platform/views/render.h"
#include "tav_build_paths.h"
#include "tests/basics/app_state_fixture.h"
#include "tests/platform/net/loopback_server.h"
#include "ui/web_view_controller.h"

namespace {

using net::testing::LoopbackServer;

std::string page(const std::string& title, const std::string& links) {
  return "<html><head><title>" + title + "</title></head><body><h1>" + title + "</h1>" + links +
         "</body></html>";
}

// A loopback content site: the salmon recipe links to itself and to another page, which links
// back to the recipe.
class FoodPageTest : public app_testing::AppStateFixture {
 protected:
  FoodPageTest() {
    serve("/Salmon", page("Salmon recipe",
                          "<p><a href=\"/Salmon\">Back to the app</a></p>"
                          "<p><a href=\"/Sauce\">The sauce</a></p>"));
    serve("/Sauce", page("Sauce", "<p><a href=\"/Salmon\">The recipe</a></p>"));
    serve("/Sweet Potato", page("Sweet potato recipe", ""));
    serve("/Oatmeal Bread", page("Bread recipe", ""));
    writeSettings({{kWebSiteBaseURLSetting, server.baseURL()}});

    navigation =
        views::NavigationController::make(std::make_shared<Tavrillon_BaseViewController>());
    navigation->setNavigationBarHidden(true);
    main->setRootViewController(navigation);
    advance(0);
  }

  void serve(const std::string& path, std::string html) {
    server.handle(path, [html = std::move(html)](const auto&) {
      return LoopbackServer::Reply{200, html, "text/html; charset=utf-8"};
    });
  }

  // Pushes the food's page as the home screen does and waits for its first load. The test keeps
  // only a weak reference: the navigation stack owns the page, as in the application.
  std::weak_ptr<Tavrillon_FoodViewController> open(Tavrillon_FoodModel food) {
    auto screen = std::make_shared<Tavrillon_FoodViewController>();
    screen->setTitle(std::string(foodPageTitle(food)));
    screen->qxs_adressString = foodPageAddress(food);
    navigation->pushViewController(screen, true);
    advance(1);
    EXPECT_TRUE(settle(*screen));
    return screen;
  }

  // Waits in real time for the loopback answer, taking it in on the main queue.
  bool settle(const Tavrillon_FoodViewController& screen) {
    const auto web = screen.qxs_myWebView;
    const bool done = core::RunLoop::main().runUntil([&] { return !web->isLoading(); }, 10);
    advance(0);
    return done;
  }

  // Taps the page's link to `path` and waits for what it loads; the page may be gone after.
  void follow(const std::weak_ptr<Tavrillon_FoodViewController>& weak, const std::string& path) {
    std::shared_ptr<sys::WebView> web;
    std::shared_ptr<views::View> link;
    {
      auto screen = weak.lock();
      ASSERT_TRUE(screen);
      web = screen->qxs_myWebView;
      std::function<void(const std::shared_ptr<views::View>&)> find =
          [&](const std::shared_ptr<views::View>& v) {
            if (v->accessibilityIdentifier() == server.baseURL() + path) link = v;
            for (const auto& sub : v->subviews()) find(sub);
          };
      find(web);
    }
    ASSERT_TRUE(link) << path;
    // Once up, the rating prompt covers the page: then the link is followed without a finger.
    if (prompts() == 0) {
      tap(*link);
    } else if (auto button = std::dynamic_pointer_cast<views::Button>(link)) {
      button->sendActions(views::control_event::touchUpInside);
      advance(0);
    }
    link.reset();
    ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return !web->isLoading(); }, 10));
    web.reset();
    advance(1);
  }

  std::size_t prompts() const {
    std::size_t n = 0;
    for (const auto& v : main->subviews())
      n += v->className() == std::string("Tavrillon_Evaluate_AlertView");
    return n;
  }
  std::size_t depth() const { return navigation->viewControllers().size(); }

  LoopbackServer server;
  std::shared_ptr<views::NavigationController> navigation;
};

TEST_F(FoodPageTest, TheWebPageCoversTheScreenBelowTheStatusBarUnderAHiddenBar) {
  auto weak = open(Tavrillon_FoodModel::Salmon);
  auto screen = weak.lock();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(screen->qxs_myNav);
  EXPECT_TRUE(screen->qxs_myNav->isHidden());
  EXPECT_EQ(screen->qxs_myNav->qxs_titleLabel->text(), "Salmon");
  EXPECT_EQ(screen->qxs_myNav->backgroundColor(), views::Color::white());
  ASSERT_TRUE(screen->qxs_myWebView);
  const double status = statusBarHeight();
  EXPECT_EQ(screen->qxs_myWebView->frame(),
            (views::Rect{0, status, main->bounds().width(), main->bounds().height() - status}));
  EXPECT_FALSE(findText("This page could not be loaded."));
  EXPECT_EQ(screen->qxs_myWebView->backgroundColor(), views::Color::white());
  EXPECT_EQ(screen->qxs_myWebView->title(), "Salmon recipe");
  EXPECT_EQ(screen->qxs_currentUrl, server.baseURL() + "/Salmon");

  const auto dir = std::filesystem::temp_directory_path() / "screenshots";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(views::renderToPNG(main->layer(), 2, (dir / "food_page.png").string(),
                                 views::Color::black()));
}

// A site that does not answer: the page says so under its bar, whose back button leads out, as
// does the message's own Back. With no site configured the page stays blank, with no message,
// and the bar comes up for the way back.
TEST_F(FoodPageTest, APageThatCannotLoadSaysSoWithAWayBack) {
  // The first run: the backs count towards no rating prompt, which would cover the next page.
  Tavrillon_Key_QX::coldCountKey.set(1);
  std::string closed;
  {
    LoopbackServer gone;
    closed = gone.baseURL();
  }
  struct Case {
    const char* name;
    std::string site;
    bool backOfTheBar;
  };
  const Case cases[] = {
      {"closed port", closed, true}, {"closed port", closed, false}, {"no address", "", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.backOfTheBar ? ", bar" : ", message"));
    writeSettings(c.site.empty() ? core::Value::object()
                                 : core::Value{{kWebSiteBaseURLSetting, c.site}});
    auto weak = open(Tavrillon_FoodModel::Salmon);
    auto screen = weak.lock();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(screen->qxs_myNav);
    EXPECT_FALSE(screen->qxs_myNav->isHidden());
    EXPECT_EQ(screen->qxs_myNav->qxs_titleLabel->text(), "Salmon");
    const bool network = !c.site.empty();
    EXPECT_EQ(shows("This page could not be loaded."), network);
    EXPECT_EQ(shows("Please check your network connection and try again."), network);
    auto back = findText("Back");
    ASSERT_EQ(back != nullptr, network);
    // Below the bar, not under it.
    if (back) {
      EXPECT_GE(back->convertPointTo({0, 0}, nullptr).y, screen->qxs_myNav->frame().maxY());
    }
    if (c.backOfTheBar) {
      tap(*screen->qxs_myNav->qxs_myBackBtn);
    } else {
      tap(*back);
    }
    screen.reset();
    back.reset();
    advance(1);
    EXPECT_EQ(depth(), 1u);
    EXPECT_TRUE(weak.expired());
  }

  const auto dir = std::filesystem::temp_directory_path() / "screenshots";
  std::filesystem::create_directories(dir);
  writeSettings({{kWebSiteBaseURLSetting, closed}});
  open(Tavrillon_FoodModel::Salmon);
  EXPECT_TRUE(views::renderToPNG(main->layer(), 2, (dir / "food_page_offline.png").string(),
                                 views::Color::black()));
}

// The two paths with a blank reach the site as written; the page is titled as the table says.
TEST_F(FoodPageTest, EveryFoodLoadsItsOwnPage) {
  struct Case {
    Tavrillon_FoodModel food;
    std::string path;
    std::string title;
    std::string pageTitle;
  };
  const Case cases[] = {
      {Tavrillon_FoodModel::Salmon, "/Salmon", "Salmon", "Salmon recipe"},
      {Tavrillon_FoodModel::Sweet_Potatoes, "/Sweet Potato", "Sweet Potatoes",
       "Sweet potato recipe"},
      {Tavrillon_FoodModel::Wholemeal_Bread, "/Oatmeal Bread", "Wholemeal Bread", "Bread recipe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto screen = open(c.food).lock();
    ASSERT_TRUE(screen);
    EXPECT_EQ(server.count(c.path), 1u);
    EXPECT_EQ(screen->title(), c.title);
    EXPECT_EQ(screen->qxs_myWebView->title(), c.pageTitle);
    navigation->popViewController(false);
    advance(1);
  }
}

// The first commit keeps the page; a link elsewhere only moves qxs_currentUrl on; a commit of the
// address already shown closes the page, inside the web view's own callback, and counts. The
// page is owned by the stack alone, so a page that did not outlive its pop would be used after
// it was freed (the sanitizers would say so).
TEST_F(FoodPageTest, ACommitOfTheAddressShownClosesThePageAndCountsOnce) {
  Tavrillon_Key_QX::coldCountKey.set(3);
  core::LogCapture log;
  auto weak = open(Tavrillon_FoodModel::Salmon);
  const std::string salmon = server.baseURL() + "/Salmon";
  const std::string sauce = server.baseURL() + "/Sauce";
  ASSERT_EQ(depth(), 2u);
  EXPECT_TRUE(log.contains("[webView] -------------------------------"));
  EXPECT_EQ(log.lines().at(log.lines().size() - 2), "[webView] url1 = ");
  EXPECT_TRUE(log.contains("[webView] url2 = " + salmon));
  EXPECT_FALSE(log.contains("[webView] webView.canGoBack"));

  follow(weak, "/Sauce");
  ASSERT_EQ(depth(), 2u);
  EXPECT_EQ(weak.lock()->qxs_currentUrl, sauce);
  EXPECT_TRUE(log.contains("[webView] webView.canGoBack"));
  EXPECT_TRUE(log.contains("[webView] url1 = " + salmon));
  EXPECT_EQ(state()->qxs_AppMyScore_backCount, 0);

  // From the sauce back to the recipe: another address again, not the one shown.
  follow(weak, "/Salmon");
  ASSERT_EQ(depth(), 2u);
  EXPECT_EQ(weak.lock()->qxs_currentUrl, salmon);

  follow(weak, "/Salmon");
  EXPECT_EQ(depth(), 1u);
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(state()->qxs_AppMyScore_backCount, 1);
  EXPECT_EQ(prompts(), 0u);
}

// The second counted close of the process offers the rating prompt, a later one does not; on the
// first run after installation nothing counts.
TEST_F(FoodPageTest, TheSecondCountedCloseOffersTheRatingPromptButNeverInTheFirstRun) {
  struct Case {
    std::int64_t coldCount;
    std::vector<std::size_t> promptsAfterEachClose;
  };
  const Case cases[] = {{1, {0, 0, 0}}, {2, {0, 1, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.coldCount);
    Tavrillon_All_QX::resetSharedForTesting();
    state()->qxs_windows = {main, overlay};
    for (const auto& v : main->subviews())
      if (v->className() == std::string("Tavrillon_Evaluate_AlertView")) v->removeFromSuperview();
    Tavrillon_Key_QX::coldCountKey.set(c.coldCount);
    for (std::size_t expected : c.promptsAfterEachClose) {
      auto weak = open(Tavrillon_FoodModel::Salmon);
      follow(weak, "/Salmon");
      EXPECT_EQ(depth(), 1u);
      EXPECT_EQ(prompts(), expected);
    }
    EXPECT_EQ(state()->qxs_AppMyScore_backCount, c.coldCount == 1 ? 0 : 3);
  }
}

// With the bar hidden the page has no back button: the edge swipe must still lead out, also
// from a page that could not load.
TEST_F(FoodPageTest, TheEdgeSwipeLeavesThePageWhateverItShows) {
  for (const bool siteSet : {true, false}) {
    SCOPED_TRACE(siteSet);
    if (!siteSet) writeSettings(core::Value::object());
    auto weak = open(Tavrillon_FoodModel::Salmon);
    ASSERT_EQ(depth(), 2u);
    EXPECT_EQ(weak.lock()->qxs_myWebView->page().blocks.empty(), !siteSet);
    auto& app = views::Application::shared();
    const double y = main->bounds().midY();
    app.dispatchTouch(views::TouchPhase::began, 1, {4, y});
    for (int step = 1; step <= 20; ++step) {
      advance(1.0 / 60);
      app.dispatchTouch(views::TouchPhase::moved, 1, {4 + step * 15.0, y});
    }
    app.dispatchTouch(views::TouchPhase::ended, 1, {304, y});
    advance(1);
    EXPECT_EQ(depth(), 1u);
    EXPECT_TRUE(weak.expired());
  }
  EXPECT_EQ(server.count("/Salmon"), 1u);
}

}  // namespace
