#include "home/feedback_view_controller.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "basics/screen_metrics.h"
#include "platform/core/file_io.h"
#include "platform/core/paths.h"
#include "platform/net/path_monitor.h"
#include "platform/views/alert_controller.h"
#include "platform/views/device_profile.h"
#include "platform/views/keyboard.h"
#include "platform/views/navigation_controller.h"
#include "platform/views/screen.h"
#include "services/network.h"
#include "services/outside_state_file.h"
#include "tav_build_paths.h"
#include "tests/home/pushed_screen_fixture.h"
#include "tests/platform/net/loopback_server.h"

namespace {

using net::testing::LoopbackServer;

constexpr const char* kAccepted = R"({"status":200,"response":{}})";
constexpr const char* kFailedToast = "Submission failed. Please try again later.";
constexpr const char* kThanks = "Submission successful!";

// The feedback form pushed over a plain first screen, its configuration server on loopback.
class FeedbackScreenTest : public home_testing::PushedScreenFixture {
 protected:
  FeedbackScreenTest() { pointAt(server.baseURL()); }
  ~FeedbackScreenTest() override {
    services::OutsideStateFile::outbox().setWriteFailureHookForTesting(nullptr);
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
    for (;;) {
      advance(0);
      if (done()) return true;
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

// Once the form is on disk in the outbox it is thanked for, before any answer and whatever the
// answer will be: the network layer sends it from there, and sends it again after a failure.
TEST_F(FeedbackScreenTest, AStoredFormIsThankedForAtOnceWhateverTheServerDoesAndOKLeaves) {
  int closedPort = 0;
  {
    LoopbackServer gone;
    closedPort = gone.port();
  }
  struct Case {
    const char* name;
    const char* reply;  // null: the server holds its acceptance until released
    bool listening;
    bool networkOff;
    std::size_t storedAfter;  // forms left in the outbox once the server has answered
    // Requests the server sees: the form once, and after a refusal the network layer's own
    // second try, which the clock may or may not reach before the client goes.
    std::size_t sendsAtMost;
  };
  const Case cases[] = {
      {"accepted later", nullptr, true, false, 0, 1},
      {"refused", R"({"status":500})", true, false, 1, 2},
      {"nothing listens", nullptr, false, false, 1, 0},
      {"network off", nullptr, false, true, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(core::Paths::dataDirectory() / "outbox.json");
    std::optional<net::PathMonitor::TestingScope> network;
    if (c.networkOff) {
      network.emplace();
      network->playSatisfied(false);
    }
    LoopbackServer failing;
    if (c.reply) failing.reply("/dwx/feedback", 200, c.reply);
    if (!c.reply && c.listening) holdAcceptance();
    const LoopbackServer& used = c.reply ? failing : server;
    pointAt(c.listening ? used.baseURL() : "http://127.0.0.1:" + std::to_string(closedPort));
    const std::size_t sentBefore = used.count("/dwx/feedback");
    auto screen = open();
    // Blanks count as text: nothing is trimmed.
    fill(*screen, "   ", "a");
    tap(*screen->qxs_mainBtn);
    ASSERT_TRUE(runUntil([&] { return alert() != nullptr; }));
    EXPECT_FALSE(shows(kFailedToast));
    const core::Value kept = stored();
    ASSERT_EQ(kept.size(), 1u) << "thanked before it was on disk";
    EXPECT_EQ(kept[0]["/dwx/feedback"]["descFeed"], "   ");
    EXPECT_EQ(kept[0]["/dwx/feedback"]["email"], "a");
    advance(1);
    EXPECT_EQ(alert()->title(), kThanks);
    EXPECT_EQ(alert()->message(),
              "Thank you for your feedback, we will process it as soon as possible. Any progress "
              "will be synchronized with your mailbox.");
    ASSERT_EQ(alert()->actions().size(), 1u);
    EXPECT_EQ(alert()->actions()[0]->title(), "OK");
    alert()->performAction(alert()->actions()[0]);
    advance(1);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);

    // The network layer's part: the server's answer, then the outbox. (Its resends are the
    // server client's to test; the client goes, as at a quit, so that none lands in the next
    // case.)
    release();
    ASSERT_TRUE(runUntil([] { return net::URLSession::tasksInProgress() == 0; }));
    Tavrillon_Network_QX::resetShared();
    ASSERT_TRUE(runUntil([] { return net::URLSession::tasksInProgress() == 0; }));
    if (c.listening) {
      const std::size_t sent = used.count("/dwx/feedback") - sentBefore;
      EXPECT_GE(sent, 1u);
      EXPECT_LE(sent, c.sendsAtMost);
      const core::Value body =
          core::parseJson(used.requests("/dwx/feedback").back().body).value_or(core::Value());
      EXPECT_EQ(body["descFeed"], "   ");
      EXPECT_EQ(body["coupleTitle"], "Feedback");
      EXPECT_EQ(body["productName"], "com.tavrillon.zuzudi");
      EXPECT_EQ(body["nationState"], "US");
    }
    EXPECT_EQ(stored().size(), c.storedAfter);
    EXPECT_EQ(alert(), nullptr) << "nothing more is shown";
  }
}

// Two taps on Save (the second before the first form is stored, or once it is) make one form.
TEST_F(FeedbackScreenTest, ADoubleTapStoresAndSendsOneForm) {
  holdAcceptance();
  auto screen = open();
  fill(*screen, "Great app", "me@example.com");
  views::endEditing(*main);
  screen->qxs_mainBtnClick();
  screen->qxs_mainBtnClick();
  ASSERT_TRUE(runUntil([&] { return alert() != nullptr; }));
  screen->qxs_mainBtnClick();
  advance(1);
  EXPECT_EQ(stored().size(), 1u);
  release();
  ASSERT_TRUE(runUntil([] { return net::URLSession::tasksInProgress() == 0; }));
  advance(2);
  ASSERT_TRUE(runUntil([] { return net::URLSession::tasksInProgress() == 0; }));
  EXPECT_EQ(server.count("/dwx/feedback"), 1u);
  EXPECT_TRUE(stored().empty());
  EXPECT_EQ(alert()->presentedViewController(), nullptr) << "one alert";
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

// A form the outbox cannot take (the disk is full) is not thanked for and not sent: the screen
// keeps both texts and says so; Save again, once there is room, stores and sends it once.
TEST_F(FeedbackScreenTest, AFormTheOutboxCannotTakeKeepsItsTextsSaysSoAndIsNotSent) {
  holdAcceptance();
  services::OutsideStateFile::outbox().setWriteFailureHookForTesting(
      [](core::WriteStep step) { return step == core::WriteStep::kWrite ? ENOSPC : 0; });
  auto screen = open();
  fill(*screen, "It crashed", "me@example.com");
  views::endEditing(*main);
  tap(*screen->qxs_mainBtn);
  ASSERT_TRUE(runUntil([&] { return shows(kFailedToast); }));
  EXPECT_EQ(alert(), nullptr);
  EXPECT_TRUE(screen->qxs_mainBtn->isEnabled());
  EXPECT_EQ(screen->textView->text(), "It crashed");
  EXPECT_EQ(screen->textFiled->text(), "me@example.com");
  EXPECT_EQ(navigation->topViewController(), screen);
  advance(2);
  ASSERT_TRUE(runUntil([] { return net::URLSession::tasksInProgress() == 0; }));
  EXPECT_EQ(server.count("/dwx/feedback"), 0u);
  EXPECT_TRUE(stored().empty());

  services::OutsideStateFile::outbox().setWriteFailureHookForTesting(nullptr);
  advance(3);  // the toast goes
  tap(*screen->qxs_mainBtn);
  ASSERT_TRUE(runUntil([&] { return alert() != nullptr; }));
  EXPECT_EQ(stored().size(), 1u);
  release();
  ASSERT_TRUE(runUntil([] { return net::URLSession::tasksInProgress() == 0; }));
  EXPECT_EQ(server.count("/dwx/feedback"), 1u);
  EXPECT_TRUE(stored().empty());
  alert()->performAction(alert()->actions()[0]);
  advance(1);
}

// The screen may go before the outbox has answered: nothing is shown, the form is still sent.
TEST_F(FeedbackScreenTest, AFormFromAScreenThatLeftAtOnceIsSentAndNothingIsShown) {
  {
    auto screen = open();
    fill(*screen, "Bye", "b@c");
    views::endEditing(*main);
    screen->qxs_mainBtnClick();
    navigation->popViewController(false);
  }
  advance(1);
  ASSERT_TRUE(server.waitForRequests(1));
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
