/*
 * Checks how camera access is asked for, answered and remembered. A request made while the status
 * is undetermined shows one prompt through the presenter, requests made meanwhile share its
 * answer, and the handlers run on the main thread. The answer is kept in camera.json in the
 * platform directory, and later requests are answered from it. Since everything is delivered
 * through the main loop, each test runs the pending work before it looks at replies. A store that
 * cannot be used is moved aside, and the status counts as undetermined again.
 */
#include "platform/camera/authorization.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/dispatch_queue.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "tests/platform/camera/camera_fixture.h"

namespace camera {
namespace {

using core::testing::readFile;
using core::testing::writeFile;

class AuthorizationTest : public testing::CameraFixture {
 protected:
  void SetUp() override {
    CameraFixture::SetUp();
    // Removed after the base setup, so each test starts undetermined even if that setup left an
    // answer.
    std::filesystem::remove(store());
  }
  std::filesystem::path store() const { return core::Paths::platformDirectory() / "camera.json"; }
};

TEST_F(AuthorizationTest, AsksOnceOnTheMainThreadAndRemembersTheAnswerInItsOwnStore) {
  for (const bool grant : {true, false}) {
    SCOPED_TRACE(grant);
    // Deleting the file is enough to make the status undetermined again in the second round, so
    // the answer is not held in memory beside it.
    std::filesystem::remove(store());
    std::vector<std::string> prompts;
    std::function<void(bool)> pendingAnswer;
    Authorization::setPresenter([&](const AccessPrompt& prompt, std::function<void(bool)> answer) {
      EXPECT_TRUE(core::DispatchQueue::isMainThread());
      prompts.push_back(prompt.title);
      // The answer is put away and not given, which keeps the prompt open while the second request
      // arrives.
      pendingAnswer = std::move(answer);
    });
    ASSERT_EQ(Authorization::authorizationStatus(), AuthorizationStatus::notDetermined);

    std::vector<bool> replies;
    // The second request comes while the prompt is up and shares its answer.
    Authorization::requestAccess([&](bool granted) {
      EXPECT_TRUE(core::DispatchQueue::isMainThread());
      replies.push_back(granted);
    });
    Authorization::requestAccess([&](bool granted) { replies.push_back(granted); });
    EXPECT_TRUE(prompts.empty());  // shown on a later turn of the main loop
    core::RunLoop::main().runPending();
    ASSERT_EQ(prompts, std::vector<std::string>{"Allow camera access?"});
    EXPECT_TRUE(replies.empty());

    // The alert may answer from another thread; the handlers still run on the main thread.
    auto worker = core::DispatchQueue::make("answer");
    // sync returns only after the worker has answered, so the handlers are already queued when the
    // main loop runs next.
    worker->sync([&] { pendingAnswer(grant); });
    core::RunLoop::main().runPending();
    // Two replies, one for each request, both from the single prompt.
    EXPECT_EQ(replies, std::vector<bool>(2, grant));
    EXPECT_EQ(Authorization::authorizationStatus(),
              grant ? AuthorizationStatus::authorized : AuthorizationStatus::denied);
    EXPECT_NE(readFile(store()).find(grant ? "authorized" : "denied"), std::string::npos);
    // The answer must not end up in the general defaults file.
    EXPECT_FALSE(std::filesystem::exists(core::Paths::dataDirectory() / "defaults.json"));

    // Asked again: no prompt, the stored answer.
    replies.clear();
    // The status is decided now, but the reply still needs a turn of the main loop.
    Authorization::requestAccess([&](bool granted) { replies.push_back(granted); });
    core::RunLoop::main().runPending();
    EXPECT_EQ(prompts.size(), 1u);
    EXPECT_EQ(replies, std::vector<bool>{grant});
  }
}

TEST_F(AuthorizationTest, TheHeadlessPresenterAnswersAsConfigured) {
  Authorization::setHeadlessAnswer(false);
  std::optional<bool> reply;
  Authorization::requestAccess([&](bool granted) { reply = granted; });
  core::RunLoop::main().runPending();
  // An optional tells a refusal from a handler that never ran; a plain bool starting as false
  // could not.
  EXPECT_EQ(reply, false);
  EXPECT_EQ(Authorization::authorizationStatus(), AuthorizationStatus::denied);
}

TEST_F(AuthorizationTest, RestrictedAndDeniedAreNotAskedAndACorruptStoreIsKeptAside) {
  for (const auto status : {AuthorizationStatus::restricted, AuthorizationStatus::denied}) {
    Authorization::setAuthorizationStatus(status);
    std::optional<bool> reply;
    Authorization::requestAccess([&](bool granted) { reply = granted; });
    core::RunLoop::main().runPending();
    EXPECT_EQ(reply, false);
    // The refusal leaves the status alone, so restricted does not turn into denied.
    EXPECT_EQ(Authorization::authorizationStatus(), status);
  }
  // Well-formed JSON with an acceptable status, but 50,000 arrays deep. It must be turned down for
  // its depth, and without overflowing the stack.
  const std::string deep = R"({"authorizationStatus": "authorized", "d": )" +
                           std::string(50'000, '[') + std::string(50'000, ']') + "}";
  for (const std::string& text : {std::string("{not json"), deep}) {
    SCOPED_TRACE(text.substr(0, 60));
    writeFile(store(), text);
    core::LogCapture log;
    // Reading the status is what finds the bad file and moves it aside, so this line has to come
    // before the directory is searched.
    EXPECT_EQ(Authorization::authorizationStatus(), AuthorizationStatus::notDetermined);
    std::size_t keptAside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(store().parent_path())) {
      if (entry.path().filename().string().rfind("camera.json.corrupt", 0) == 0) {
        // The size tells this round's file from one kept in the round before; the comparison adds
        // 1 or 0.
        keptAside += std::filesystem::file_size(entry.path()) == text.size();
      }
    }
    EXPECT_EQ(keptAside, 1u);
    // The depth message must appear for the deep text and stay away for the plain syntax error.
    EXPECT_EQ(log.contains("nested too deep"), text == deep);
  }
}

TEST_F(AuthorizationTest, AStoreThatIsNotARegularFileIsKeptAsideWithALogLine) {
  // Opening a FIFO for reading normally waits for a writer, and there is none. The type must
  // therefore be found out before the store is opened, or this test would hang.
  ASSERT_EQ(::mkfifo(store().c_str(), 0600), 0);
  core::LogCapture log;
  EXPECT_EQ(Authorization::authorizationStatus(), AuthorizationStatus::notDetermined);
  EXPECT_TRUE(log.contains("[camera] camera.json is a FIFO; kept as camera.json.corrupt-"));
  // symlink_status looks at the entry itself. Nothing may be left under the name, so that a new
  // store can be written there.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(store())));
}

}  // namespace
}  // namespace camera
