#include "ui/web_view_controller.h"
#include "tav_build_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/settings.h"
#include "platform/views/application.h"
#include "platform/views/button.h"
#include "platform/views/label.h"
#include "platform/views/navigation_controller.h"
#include "platform/views/render.h"
#include "tests/basics/app_home.h"
#include "tests/basics/phone.h"
#include "tests/platform/net/loopback_server.h"
#include "tests/ui/app_stage.h"

namespace {

using net::testing::LoopbackServer;

constexpr const char* kPage =
    "<html><head><title>Privacy Policy</title></head><body><h1>Privacy</h1>"
    "<p>Your readings stay on this phone.</p></body></html>";

// A launched application whose key window shows a navigation stack; the web screen is pushed
// onto it second, as every opener does. A loopback site serves the privacy page.
class WebViewControllerTest : public ::testing::Test {
 protected:
  WebViewControllerTest() {
    server.handle("/privacy", [](const auto&) {
      return LoopbackServer::Reply{200, kPage, "text/html; charset=utf-8"};
    });
    writeSettings(core::Value::object());
  }
  ~WebViewControllerTest() override { core::Settings::resetStandard(); }

  void writeSettings(const core::Value& settings) {
    core::testing::writeFile(home.path() / "settings.json", core::dumpJson(settings));
    core::Settings::resetStandard();
  }

  // Pushes a web screen titled "Privacy" for `address` (the default one when absent).
  std::shared_ptr<Tavrillon_WebViewController> open(std::optional<std::string> address) {
    stage->launch();
    navigation = views::NavigationController::make(std::make_shared<views::ViewController>());
    // As the application's own stacks: the screens draw their own bar.
    navigation->setNavigationBarHidden(true);
    stage->windows->sceneWindow->setRootViewController(navigation);
    stage->advance(0);
    auto screen = std::make_shared<Tavrillon_WebViewController>();
    screen->setTitle("Privacy");
    if (address) screen->qxs_adressString = *address;
    navigation->pushViewController(screen, true);
    stage->advance(1);
    return screen;
  }

  // Waits in real time for the loopback answer, taking it in on the main queue.
  static bool settle(const Tavrillon_WebViewController& screen) {
    const bool done =
        core::RunLoop::main().runUntil([&] { return !screen.qxs_myWebView->isLoading(); });
    core::RunLoop::main().runPending();
    return done;
  }

  static std::vector<std::string> texts(const views::View& root) {
    std::vector<std::string> out;
    std::function<void(const views::View&)> gather = [&](const views::View& v) {
      if (auto t = v.textContent()) {
        out.push_back(*t);
        return;
      }
      for (const auto& s : v.subviews()) gather(*s);
    };
    gather(root);
    return out;
  }

  // A finger dragged straight across the screen in 60 Hz steps, let go and left to come to rest.
  void drag(views::Point from, views::Point to, double seconds) {
    auto& app = views::Application::shared();
    app.dispatchTouch(views::TouchPhase::began, 1, from);
    const int steps = std::max(1, static_cast<int>(seconds * 60));
    for (int i = 1; i <= steps; ++i) {
      stage->advance(seconds / steps);
      app.dispatchTouch(views::TouchPhase::moved, 1,
                        from + (to - from) * (static_cast<double>(i) / steps));
    }
    app.dispatchTouch(views::TouchPhase::ended, 1, to);
    stage->advance(4);
  }
  void tap(views::Point at) {
    auto& app = views::Application::shared();
    app.dispatchTouch(views::TouchPhase::began, 1, at);
    stage->advance(0.05);
    app.dispatchTouch(views::TouchPhase::ended, 1, at);
    stage->advance(0);
  }

  // The view showing `text` under `root` (a label, or a link's button), null when none does.
  static std::shared_ptr<views::View> showing(const std::shared_ptr<views::View>& root,
                                              const std::string& text) {
    if (root->textContent() == text) return root;
    if (auto b = std::dynamic_pointer_cast<views::Button>(root); b && b->currentTitle() == text)
      return b;
    for (const auto& sub : root->subviews())
      if (auto found = showing(sub, text)) return found;
    return nullptr;
  }
  // Where `view` lies on the screen.
  static views::Rect onScreen(const views::View& view) {
    return view.convertRectTo(view.bounds(), nullptr);
  }

  app_testing::AppHome home;
  LoopbackServer server;
  // Made again for each device or address tried.
  std::unique_ptr<uitest::AppStage> stage = std::make_unique<uitest::AppStage>();
  std::shared_ptr<views::NavigationController> navigation;
  void restage() {
    navigation.reset();
    stage.reset();
    stage = std::make_unique<uitest::AppStage>();
  }
  // A new stage on the phone `profile` ("notch" or "classic"), whose figures it gives.
  const views::DeviceProfile& restageOn(const char* profile) {
    restage();
    app_testing::usePhone(profile);
    return views::DeviceProfile::current();
  }
};

TEST_F(WebViewControllerTest, TitleOnAWhiteBarAndThePageBelowIt) {
  for (const char* profile : {"notch", "classic"}) {
    SCOPED_TRACE(profile);
    const auto& device = restageOn(profile);

    auto screen = open(server.baseURL() + "/privacy");
    ASSERT_TRUE(screen->qxs_myNav);
    EXPECT_EQ(screen->qxs_myNav->qxs_titleLabel->text(), "Privacy");
    EXPECT_EQ(screen->qxs_myNav->backgroundColor(), views::Color::white());

    ASSERT_TRUE(screen->qxs_myWebView);
    const double top = device.statusBarHeight + 44;
    EXPECT_EQ(navigationBarHeight(), top);
    EXPECT_EQ(screen->qxs_myWebView->frame(),
              (views::Rect{{0, top}, {device.screenSize.width, device.screenSize.height - top}}));
    EXPECT_EQ(screen->qxs_myWebView->backgroundColor(), views::Color::white());

    ASSERT_TRUE(settle(*screen));
    stage->advance(0);
    EXPECT_EQ(screen->qxs_myWebView->title(), "Privacy Policy");
    const auto shown = texts(*screen->qxs_myWebView);
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Your readings stay on this phone."),
              shown.end());

    if (std::string(profile) == "notch") {
      const auto dir = std::filesystem::temp_directory_path() / "screenshots";
      std::filesystem::create_directories(dir);
      EXPECT_TRUE(views::renderToPNG(stage->windows->sceneWindow->layer(), 2,
                                     (dir / "web_page.png").string(), views::Color::black()));
    }
  }
  views::DeviceProfile::resetCurrent();
}

// An article several screens long is read to its end by upward drags on either phone: its last
// line comes to rest on screen above the home indicator, a link down there still opens its page,
// and that page starts at its top.
TEST_F(WebViewControllerTest, ALongPageScrollsToItsLastLineAndANewPageStartsAtItsTop) {
  std::string body = "<html><head><title>What is the heart rate?</title></head><body>";
  for (int i = 1; i <= 60; ++i)
    body += "<p>Paragraph " + std::to_string(i) +
            ": the heart rate is the number of times the heart beats in a minute.</p>";
  body += "<a href=\"/privacy\">Read the privacy policy</a><p>The end of the article.</p>";
  body += "</body></html>";
  server.handle("/files1.html", [body](const auto&) {
    return LoopbackServer::Reply{200, body, "text/html; charset=utf-8"};
  });

  for (const char* profile : {"notch", "classic"}) {
    SCOPED_TRACE(profile);
    const auto& device = restageOn(profile);
    const double width = device.screenSize.width;
    const double bottom = device.screenSize.height - device.safeAreaInsets.bottom;

    auto screen = open(server.baseURL() + "/files1.html");
    ASSERT_TRUE(settle(*screen));
    stage->advance(0);
    auto last = showing(screen->qxs_myWebView, "The end of the article.");
    ASSERT_TRUE(last);
    const double pageTop = onScreen(*screen->qxs_myWebView).minY();
    const auto first = showing(screen->qxs_myWebView, "What is the heart rate?");
    ASSERT_TRUE(first);
    const double firstTop = onScreen(*first).minY();
    EXPECT_GT(firstTop, pageTop);
    EXPECT_GT(onScreen(*last).minY(), device.screenSize.height);

    // Drag after drag until the page moves no further.
    double before = onScreen(*last).minY();
    for (int drags = 0; drags < 40; ++drags) {
      drag({width / 2, bottom - 100}, {width / 2, pageTop + 100}, 0.5);
      const double now = onScreen(*last).minY();
      if (now == before) break;
      before = now;
    }
    const views::Rect end = onScreen(*last);
    EXPECT_GE(end.minY(), pageTop);
    EXPECT_LE(end.maxY(), bottom);
    // Resting, not held past the end: the content's end lies on the edge of the area it scrolls
    // in, a margin below the last line.
    EXPECT_NEAR(end.maxY(), bottom - 16, 1);
    EXPECT_LT(onScreen(*first).minY(), pageTop);

    auto link = showing(screen->qxs_myWebView, "Read the privacy policy");
    ASSERT_TRUE(link);
    const views::Rect linkFrame = onScreen(*link);
    ASSERT_GE(linkFrame.minY(), pageTop);
    tap(linkFrame.center());
    ASSERT_TRUE(settle(*screen));
    stage->advance(0);
    ASSERT_EQ(screen->qxs_myWebView->title(), "Privacy Policy");
    auto title = showing(screen->qxs_myWebView, "Privacy Policy");
    ASSERT_TRUE(title);
    EXPECT_EQ(onScreen(*title).minY(), firstTop);
  }
  views::DeviceProfile::resetCurrent();
}

// Nothing is fetched for an address that is no web page (none configured, a bare path, another
// scheme): the page stays blank white under its bar, with no message, and the bar's back button
// leaves. A site that does not answer is the network's doing: the page says so, and its Back
// leaves the screen.
TEST_F(WebViewControllerTest, NoWebAddressLeavesThePageBlankAndAFailedLoadSaysSo) {
  std::string closed;
  {
    LoopbackServer gone;
    closed = gone.baseURL() + "/privacy";
  }
  const std::vector<std::string> failureTexts = {
      "This page could not be loaded.", "Please check your network connection and try again.",
      "Back"};
  for (const std::string& address :
       {std::string(), std::string("not an address"), std::string("/privacy"),
        "ftp://127.0.0.1:" + std::to_string(server.port()) + "/privacy",
        std::string("file:///etc/passwd"), std::string("javascript:alert(1)"), closed}) {
    SCOPED_TRACE(address);
    const bool network = address == closed;
    restage();
    auto screen = open(address);
    ASSERT_TRUE(screen->qxs_myWebView);
    ASSERT_TRUE(settle(*screen));
    stage->advance(0);
    EXPECT_EQ(screen->qxs_myWebView->url(), std::nullopt);
    EXPECT_TRUE(screen->qxs_myWebView->page().empty());
    const auto shown = texts(*screen->view());
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Privacy"), shown.end());
    for (const std::string& text : failureTexts)
      EXPECT_EQ(std::find(shown.begin(), shown.end(), text) != shown.end(), network) << text;
    std::shared_ptr<views::Button> back;
    if (network) {
      std::function<void(const std::shared_ptr<views::View>&)> find =
          [&](const std::shared_ptr<views::View>& v) {
            if (auto b = std::dynamic_pointer_cast<views::Button>(v);
                b && b->currentTitle() == "Back")
              back = b;
            for (const auto& sub : v->subviews()) find(sub);
          };
      find(screen->view());
    } else {
      ASSERT_TRUE(screen->qxs_myNav);
      EXPECT_FALSE(screen->qxs_myNav->isHidden());
      back = screen->qxs_myNav->qxs_myBackBtn;
    }
    ASSERT_TRUE(back);
    back->sendActions(views::control_event::touchUpInside);
    stage->advance(1);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(WebViewControllerTest, TheDefaultPageIsASetting) {
  struct Case {
    core::Value settings;
    std::string expected;
  };
  const std::vector<Case> cases{
      {core::Value::object(), "/privacy"},
      {{{"webSiteBaseURL", "https://site.test/"}}, "https://site.test/privacy"},
      {{{"webSiteBaseURL", "https://site.test"}, {"privacyPageURL", "https://site.test/p.html"}},
       "https://site.test/p.html"},
  };
  for (const auto& c : cases) {
    writeSettings(c.settings);
    EXPECT_EQ(Tavrillon_WebViewController::defaultAddress(), c.expected);
    EXPECT_EQ(Tavrillon_WebViewController().qxs_adressString, c.expected);
  }

  // Opened without an address, the screen shows the site's privacy page.
  writeSettings({{"webSiteBaseURL", server.baseURL()}});
  auto screen = open(std::nullopt);
  ASSERT_TRUE(settle(*screen));
  EXPECT_EQ(server.count("/privacy"), 1u);
  EXPECT_EQ(screen->qxs_myWebView->title(), "Privacy Policy");
}

}  // namespace
