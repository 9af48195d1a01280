#include "home/feedback_view_controller.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/screen_metrics.h"
#include "platform/core/file_io.h"
#include "platform/core/paths.h"
#include "platform/views/alert_controller.h"
#include "platform/views/device_profile.h"
#include "platform/views/keyboard.h"
#include "platform/views/navigation_controller.h"
#include "platform/views/render.h"
#include "platform/views/screen.h"
#include "tav_build_paths.h"
#include "tests/home/pushed_screen_fixture.h"
#include "tests/platform/net/loopback_server.h"

namespace {

using net::testing::LoopbackServer;

constexpr const char* kAccepted = R"({"status":200,"response":{}})";
constexpr const char* kFailedToast = "Submission failed. Please try again later.";
constexpr const char* kThanks = "Submission successful!";

bool near(const views::Color& a, const views::Color& b) {
  return std::abs(a.r - b.r) < 0.03 && std::abs(a.g - b.g) < 0.03 && std::abs(a.b - b.b) < 0.03;
}

// The feedback form pushed over a plain first screen, its configuration server on loopback.
class FeedbackScreenTest : public home_testing::PushedScreenFixture {
 protected:
  FeedbackScreenTest() { pointAt(server.baseURL()); }
  ~FeedbackScreenTest() override {
    release();  // a failed test must not leave the server's worker waiting
    runUntil([] { return net::URLSession::tasksInProgress() == 0; });
  }

  void pointAt(const std::string& base) { writeSettings({{"configServerBaseURL", base}}); }

  std::shared_ptr<Tavrillon_FeedbackViewController> open() {
    return push<Tavrillon_FeedbackViewController>();
  }

  // Runs main-queue work as it comes, in real time for loopback replies, with the virtual clock
  // standing still.
  bool runUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      advance(0);
      if (done()) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // The form as the user fills it: a tap into each field and typing.
  void fill(Tavrillon_FeedbackViewController& screen, const std::string& message,
            const std::string& email) {
    if (!message.empty()) {
      tap(*screen.textView);
      ASSERT_TRUE(views::typeIntoFirstResponder(message));
    }
    if (!email.empty()) {
      tap(*screen.textFiled);
      ASSERT_TRUE(views::typeIntoFirstResponder(email));
    }
  }

  std::shared_ptr<views::AlertController> alert() const {
    return std::dynamic_pointer_cast<views::AlertController>(top(main));
  }

  // The server accepts every form, but answers only once released.
  void holdAcceptance() {
    server.handle("/dwx/feedback", [answered = answered_](const LoopbackServer::Received&) {
      answered.wait();
      return LoopbackServer::Reply{200, kAccepted};
    });
  }
  void release() {
    if (!released_) answer_.set_value();
    released_ = true;
  }

  // The outbox as it is on disk.
  static core::Value stored() {
    std::string text;
    core::readWholeFile(core::Paths::dataDirectory() / "outbox.json", text);
    return core::parseJson(text).value_or(core::Value::array());
  }

  std::promise<void> answer_;
  std::shared_future<void> answered_ = answer_.get_future().share();
  bool released_ = false;
  LoopbackServer server;
};

TEST_F(FeedbackScreenTest, AnEmptyFieldIsNamedInAToastAndNothingIsSent) {
  struct Case {
    const char* message;
    const char* email;
    const char* toast;
  };
  for (const auto& c :
       {Case{"", "", "Please enter content"}, Case{"", "me@x", "Please enter content"},
        Case{"Great app", "", "Please enter email"}}) {
    SCOPED_TRACE(std::string(c.message) + " / " + c.email);
    auto screen = open();
    fill(*screen, c.message, c.email);
    tap(*screen->qxs_mainBtn);
    EXPECT_TRUE(shows(c.toast));
    EXPECT_EQ(net::URLSession::tasksInProgress(), 0u);
    EXPECT_TRUE(screen->qxs_mainBtn->isEnabled());
    back();
    advance(2);
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(FeedbackScreenTest, ADeliveredFormIsThankedForWithSaveDisabledUntilTheAnswerAndOKLeaves) {
  holdAcceptance();
  auto screen = open();
  // Blanks count as text: nothing is trimmed.
  fill(*screen, "   ", "a");
  tap(*screen->qxs_mainBtn);
  ASSERT_TRUE(server.waitForRequests(1));
  EXPECT_FALSE(screen->qxs_mainBtn->isEnabled());
  tap(*screen->qxs_mainBtn);  // a second tap while waiting sends nothing
  EXPECT_EQ(alert(), nullptr);
  release();

  ASSERT_TRUE(runUntil([&] { return alert() != nullptr; }));
  advance(1);
  EXPECT_EQ(alert()->title(), kThanks);
  EXPECT_EQ(alert()->message(),
            "Thank you for your feedback, we will process it as soon as possible. Any progress "
            "will be synchronized with your mailbox.");
  ASSERT_EQ(server.requests().size(), 1u);
  const core::Value body = core::parseJson(server.requests()[0].body).value_or(core::Value());
  EXPECT_EQ(body["descFeed"], "   ");
  EXPECT_EQ(body["email"], "a");
  EXPECT_EQ(body["coupleTitle"], "Feedback");
  EXPECT_EQ(body["productName"], "com.tavrillon.zuzudi");
  EXPECT_EQ(body["nationState"], "US");
  EXPECT_TRUE(stored().empty());

  ASSERT_EQ(alert()->actions().size(), 1u);
  EXPECT_EQ(alert()->actions()[0]->title(), "OK");
  alert()->performAction(alert()->actions()[0]);
  advance(1);
  EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

// A late answer: Save looks disabled, says it is sending and turns a spinner until the answer.
TEST_F(FeedbackScreenTest, WhileTheAnswerIsAwaitedSaveShowsThatTheFormIsBeingSent) {
  holdAcceptance();
  auto screen = open();
  fill(*screen, "Great app", "me@example.com");
  views::endEditing(*main);
  advance(0.5);
  const auto& save = *screen->qxs_mainBtn;
  const auto centre = [&] {
    views::Renderer renderer;
    const gfx::Bitmap& shot = renderer.render(main->layer(), 1);
    const views::Rect f = save.convertRectTo(save.bounds(), nullptr);
    // Above the spinner, left of the title.
    return shot.colorAt({f.x() + f.width() * 0.12, f.midY() - f.height() * 0.4});
  };
  EXPECT_EQ(save.currentTitle(), "Save");
  EXPECT_TRUE(near(centre(), views::Color::rgb255(255, 66, 78)));
  EXPECT_FALSE(screen->qxs_sendingIndicator->isAnimating());

  tap(*screen->qxs_mainBtn);
  ASSERT_TRUE(server.waitForRequests(1));
  advance(0.5);
  EXPECT_FALSE(save.isEnabled());
  EXPECT_EQ(save.currentTitle(), "Sending…");
  EXPECT_TRUE(near(centre(), views::Color::rgb255(255, 160, 166)));
  EXPECT_TRUE(screen->qxs_sendingIndicator->isAnimating());
  EXPECT_FALSE(screen->qxs_sendingIndicator->isHidden());
  const auto dir = std::filesystem::temp_directory_path() / "screenshots";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(views::renderToPNG(main->layer(), 2, (dir / "feedback_sending.png").string(),
                                 views::Color::black()));

  release();
  ASSERT_TRUE(runUntil([&] { return alert() != nullptr; }));
  advance(1);
  EXPECT_TRUE(save.isEnabled());
  EXPECT_EQ(save.currentTitle(), "Save");
  EXPECT_FALSE(screen->qxs_sendingIndicator->isAnimating());
  alert()->performAction(alert()->actions()[0]);
  advance(1);
}

// On both phones the placeholders are wrapped between words inside their fields.
TEST_F(FeedbackScreenTest, BothPlaceholdersWrapInsideTheirFields) {
  for (const char* phone : {"notch", "classic"}) {
    SCOPED_TRACE(phone);
    std::string error;
    views::DeviceProfile::setCurrent(*views::DeviceProfile::parse(phone, error));
    Tavrillon_ScreenMetrics::resetShared();
    main->setFrame(views::Screen::main().bounds());
    auto screen = open();
    const auto& label = *screen->placeholderLabel;
    const views::Size whole = label.sizeThatFits({label.frame().width(), 1e6});
    EXPECT_LE(label.frame().maxX(), screen->textView->bounds().width());
    EXPECT_LE(whole.height, label.frame().height() + 0.5);
    EXPECT_EQ(screen->textFiled->placeholderNumberOfLines(), 0);
    back();
  }
  views::DeviceProfile::resetCurrent();
  Tavrillon_ScreenMetrics::resetShared();
}

TEST_F(FeedbackScreenTest, AnUndeliveredFormKeepsItsTextsSaysSoAndIsStoredOnce) {
  int closedPort = 0;
  {
    LoopbackServer gone;
    closedPort = gone.port();
  }
  struct Case {
    const char* name;
    const char* reply;  // null: nothing listens
  };
  for (const auto& c : {Case{"closed port", nullptr}, Case{"status 500", R"({"status":500})"},
                        Case{"no response", R"({"status":200})"}}) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(core::Paths::dataDirectory() / "outbox.json");
    LoopbackServer failing;
    if (c.reply) failing.reply("/dwx/feedback", 200, c.reply);
    pointAt(c.reply ? failing.baseURL() : "http://127.0.0.1:" + std::to_string(closedPort));
    auto screen = open();
    fill(*screen, "It crashed", "me@example.com");
    tap(*screen->qxs_mainBtn);
    ASSERT_TRUE(runUntil([] { return net::URLSession::tasksInProgress() == 0; }));
    // The first failure is resent a second later; only its end is told.
    EXPECT_FALSE(screen->qxs_mainBtn->isEnabled());
    EXPECT_FALSE(shows(kFailedToast));
    advance(1);
    ASSERT_TRUE(runUntil([&] { return shows(kFailedToast); }));
    EXPECT_EQ(failing.count("/dwx/feedback"), c.reply ? 2u : 0u);
    EXPECT_EQ(alert(), nullptr);
    EXPECT_TRUE(screen->qxs_mainBtn->isEnabled());
    EXPECT_EQ(screen->textView->text(), "It crashed");
    EXPECT_EQ(screen->textFiled->text(), "me@example.com");
    EXPECT_EQ(navigation->topViewController(), screen);
    const core::Value kept = stored();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0]["/dwx/feedback"]["descFeed"], "It crashed");
    back();
    advance(2);
  }
}

TEST_F(FeedbackScreenTest, AnAnswerForAScreenThatIsGoneShowsNothing) {
  holdAcceptance();
  {
    auto screen = open();
    fill(*screen, "Bye", "b@c");
    tap(*screen->qxs_mainBtn);
    ASSERT_TRUE(server.waitForRequests(1));
    views::endEditing(*main);
    navigation->popViewController(false);
    advance(1);
  }
  release();
  ASSERT_TRUE(runUntil([] { return net::URLSession::tasksInProgress() == 0; }));
  advance(0.5);
  EXPECT_EQ(alert(), nullptr);
  EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(FeedbackScreenTest, ThePlaceholderShowsExactlyWhileTheMessageIsEmptyAndNotWhileEditingIt) {
  auto screen = open();
  const auto& placeholder = *screen->placeholderLabel;
  EXPECT_FALSE(placeholder.isHidden());
  EXPECT_EQ(placeholder.text(), "Write your suggestions and we will improve it.");
  EXPECT_EQ(screen->textFiled->placeholder(),
            "Write your email and we will reply as soon as possible");

  tap(*screen->textView);
  EXPECT_TRUE(placeholder.isHidden());  // editing has begun, nothing typed yet
  tap(*screen->textFiled);
  EXPECT_FALSE(placeholder.isHidden());  // the edit ended with the message still empty

  tap(*screen->textView);
  ASSERT_TRUE(views::typeIntoFirstResponder("Hi"));
  views::endEditing(*main);
  EXPECT_TRUE(placeholder.isHidden());
  tap(*screen->textView);
  auto* input = views::currentKeyInput();
  ASSERT_NE(input, nullptr);
  input->deleteBackward();
  input->deleteBackward();
  EXPECT_FALSE(placeholder.isHidden());  // emptied while editing
}

}  // namespace
