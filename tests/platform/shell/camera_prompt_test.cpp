/*
 * Runs short scripts through a headless shell and checks how a camera request gets its answer:
 * from a script line, from a tap on the alert, from the stored status, or not at all. The test
 * application's extra script commands write into a shared journal, and the tests compare that
 * journal, the exit status, the error text and the status file in the data directory. That
 * directory outlives a run, so the table tests delete it before each case. The last test plays a
 * script kept on disk and looks at the pictures it leaves.
 */
#include "tav_build_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/camera/authorization.h"
#include "platform/core/file_io.h"
#include "platform/core/paths.h"
#include "platform/core/value.h"
#include "tests/platform/shell/measuring_app.h"
#include "tests/platform/shell/shell_run_fixture.h"
#include "tests/platform/shell/test_application.h"

namespace shell {
namespace {

using testing::Journal;

// The test application, with "ask" (a camera request whose answer goes into the journal) and
// "status" (the stored camera status) as script lines.
class CameraPromptTest : public testing::ShellRunFixture {
 protected:
  // Empties the journal but leaves the data directory alone, so a stored answer carries over into
  // the next run unless the test removes it. It also sets home, which storedStatus() reads, so a
  // run has to come first.
  int run(const std::string& script) {
    journal->clear();
    home = dir / "home";
    return runHeadless(script, {"--data-dir", home.string()}, [this](Host& host) {
      testing::declareTestScene(journal);
      // The command returns at once and the answer arrives later through the callback, which is
      // why the scripts wait after "ask". Both lambdas hold their own reference to the journal.
      host.addScriptCommand("ask", [j = journal](std::string_view) -> std::optional<std::string> {
        camera::Authorization::requestAccess(
            [j](bool granted) { j->push_back(granted ? "granted" : "refused"); });
        return std::nullopt;
      });
      host.addScriptCommand(
          "status", [j = journal](std::string_view) -> std::optional<std::string> {
            // The status is written as its enum number. The tables below pair 1 with restricted, 2
            // with denied and 3 with authorized; 0 stands for not yet decided.
            j->push_back("status " + std::to_string(static_cast<int>(
                                         camera::Authorization::authorizationStatus())));
            return std::nullopt;
          });
      return std::make_shared<testing::TestApp>(journal);
    });
  }
  // The answers the requests got, without the application's own life-cycle lines.
  std::vector<std::string> answers() const {
    std::vector<std::string> out;
    for (const std::string& line : *journal)
      if (line == "granted" || line == "refused" || line.rfind("status ", 0) == 0)
        out.push_back(line);
    return out;
  }
  std::string storedStatus() const {
    // A missing file and a file without the key give different words in brackets. Neither equals a
    // real status, so a failed read cannot pass for one.
    std::string text;
    if (core::readWholeFile(home / "platform" / "camera.json", text) != core::ReadStatus::kOk)
      return "(none)";
    auto value = core::parseJson(text);
    return value && value->contains("authorizationStatus")
               ? (*value)["authorizationStatus"].get<std::string>()
               : "(unreadable)";
  }

  std::shared_ptr<Journal> journal = std::make_shared<Journal>();
  std::filesystem::path home;
};

TEST_F(CameraPromptTest, ThePromptWaitsForItsAnswer) {
  struct Case {
    const char* name;
    std::string script;
    std::vector<std::string> answers;
    const char* stored;
  };
  // Brings the prompt up and checks its text before a case goes on to answer it.
  const std::string up = "ask\nwait 0.6\nexpect-text Allow camera access?\n";
  // In the shared case one "camera allow" must produce two "granted" entries. In the case answered
  // from the store, the second "ask" is followed by no camera line, so its "refused" can only come
  // from what the first answer stored.
  const Case cases[] = {
      {"allow", up + "camera allow\nwait 0.6\nstatus\n", {"granted", "status 3"}, "authorized"},
      {"deny", up + "camera deny\nwait 0.6\nstatus\n", {"refused", "status 2"}, "denied"},
      {"a tap on Allow", up + "tap Allow\nwait 0.6\n", {"granted"}, "authorized"},
      {"a tap on Don't Allow", up + "tap Don't Allow\nwait 0.6\n", {"refused"}, "denied"},
      {"a second request shares the answer",
       up + "ask\nwait 0.3\ncamera allow\nwait 0.6\n",
       {"granted", "granted"},
       "authorized"},
      {"asked once, then answered from the store",
       up + "camera deny\nwait 0.6\nask\nwait 0.1\n",
       {"refused", "refused"},
       "denied"},
      // Nobody answers: no access, and the next run asks again.
      {"never answered", up + "wait 30\nstatus\n", {"status 0"}, "(none)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the "deny" case would find the "authorized" stored by the case before it, and
    // no prompt would come up.
    std::filesystem::remove_all(dir / "home");
    EXPECT_EQ(run(c.script), 0) << errors;
    EXPECT_EQ(answers(), c.answers);
    EXPECT_EQ(storedStatus(), c.stored);
  }
}

TEST_F(CameraPromptTest, CameraLinesFailWithoutAPromptUp) {
  struct Case {
    std::string script;
    int line;
  };
  const Case cases[] = {
      {"camera allow\n", 1},
      {"camera-access denied\nask\nwait 0.6\ncamera deny\n", 4},
      {"ask\nwait 0.6\ncamera allow\nwait 0.6\ncamera allow\n", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    std::filesystem::remove_all(dir / "home");
    EXPECT_EQ(run(c.script), 1);
    // Searching backwards from position 0 can match only at the very start, so the message must
    // begin with the script's path, the line number and the command.
    EXPECT_EQ(errors.rfind(scriptPath + ":" + std::to_string(c.line) + ": camera: ", 0), 0u)
        << errors;
    EXPECT_NE(errors.find("no camera prompt is up"), std::string::npos) << errors;
  }
}

TEST_F(CameraPromptTest, CameraAccessSetsTheStoredStatus) {
  struct Case {
    const char* word;
    std::vector<std::string> answers;  // of "status", then a request
    const char* stored;
  };
  // Each script sets "authorized" first, so the word under test has to replace a stored status and
  // not merely fill an empty store. An undecided status set this way is written to the file,
  // unlike in a run where nobody answered, which leaves no file.
  const Case cases[] = {
      {"authorized", {"status 3", "granted"}, "authorized"},
      {"denied", {"status 2", "refused"}, "denied"},
      {"restricted", {"status 1", "refused"}, "restricted"},
      // Asked anew: the prompt comes up, and nobody answers it.
      {"not-determined", {"status 0"}, "notDetermined"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    std::filesystem::remove_all(dir / "home");
    EXPECT_EQ(run(std::string("camera-access authorized\ncamera-access ") + c.word +
                  "\nstatus\nask\nwait 0.6\n"),
              0)
        << errors;
    EXPECT_EQ(answers(), c.answers);
    EXPECT_EQ(storedStatus(), c.stored);
  }
  EXPECT_EQ(run("camera-access maybe\n"), 1);
  EXPECT_NE(errors.find("wants authorized, denied, restricted or not-determined"),
            std::string::npos)
      << errors;
}

// The picture of the prompt over the measuring application's first screen, from the script kept
// beside this test.
TEST_F(CameraPromptTest, TheScriptShowsThePromptOverTheFirstScreen) {
  const std::filesystem::path script = std::filesystem::path(TAV_SOURCE_ASSETS_DIR) / ".." /
                                       "tests" / "platform" / "shell" / "camera_prompt.script";
  std::string text;
  ASSERT_EQ(core::readWholeFile(script, text), core::ReadStatus::kOk) << script;
  const std::filesystem::path shots =
      std::filesystem::temp_directory_path() / "camera-prompt-shots";
  std::filesystem::create_directories(shots);
  const std::filesystem::path before = std::filesystem::current_path();
  // The pictures are looked for in this directory after the run. The working directory belongs to
  // the whole process, so it is put back before the first ASSERT that could leave the test early.
  std::filesystem::current_path(shots);
  auto log = std::make_shared<testing::MeasuringLog>();
  int status = runHeadless(text, {"--data-dir", (dir / "home").string()},
                           [log](Host&) { return testing::makeMeasuringApp(log); });
  std::filesystem::current_path(before);
  ASSERT_EQ(status, 0) << errors;
  EXPECT_EQ(log->reports, (std::vector<std::string>{"1000.8500 refused 0"}));
  testing::Shot prompt = testing::readPNG(shots / "camera_prompt.png");
  testing::Shot refused = testing::readPNG(shots / "camera_refused.png");
  ASSERT_EQ(prompt.width, 1206);
  ASSERT_EQ(refused.width, 1206);
  // The screen's white is dimmed behind the alert, and clear again once it has gone.
  EXPECT_NE(prompt.pixel(30, 30), 0xFFFFFFu);
  EXPECT_EQ(refused.pixel(30, 30), 0xFFFFFFu);
}

}  // namespace
}  // namespace shell
