#include "tav_build_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/file_io.h"
#include "platform/healthstore/control.h"
#include "platform/healthstore/testing.h"
#include "tests/platform/healthstore/health_app.h"
#include "tests/platform/shell/shell_run_fixture.h"

namespace healthstore {
namespace {

class AccessSheetTest : public shell::testing::ShellRunFixture {
 protected:
  void TearDown() override {
    healthstore::testing::reset();
    ShellRunFixture::TearDown();
  }
  int run(const std::string& script, const std::vector<std::string>& extra = {}) {
    std::filesystem::remove_all(home());
    std::vector<std::string> args{"--data-dir", home().string()};
    args.insert(args.end(), extra.begin(), extra.end());
    ::testing::internal::CaptureStdout();
    int status = runHeadless(script, args, [](shell::Host&) { return testing::makeWatchingApp(); });
    ::testing::internal::GetCapturedStdout();
    return status;
  }
  std::filesystem::path home() const { return dir / "home"; }
  // "write read" of each type the application asked for, in the tool's order.
  std::vector<std::string> access() {
    Control control(home());
    std::vector<std::string> out;
    for (const char* type : {kHeartRate, kBloodPressureSystolic, kBloodGlucose, kSleepAnalysis}) {
      auto status = control.access("com.tavrillon.zuzudi", type);
      auto word = [](AccessStatus s) {
        return s == AccessStatus::authorized ? "on" : s == AccessStatus::denied ? "off" : "?";
      };
      out.push_back(std::string(word(status->first)) + " " + word(status->second));
    }
    return out;
  }
};

// How the sheet is answered: taps on its rows and buttons, a script's allow and dismiss lines
// while it is up, and the same lines before it comes up.
TEST_F(AccessSheetTest, TapsAndScriptLinesAnswerTheSheet) {
  // Heart rate, systolic, glucose, sleep: write and read ("?" for sleep's write, never asked).
  struct Case {
    const char* name;
    const char* lines;  // after the sheet is asked for
    const char* shows;
    std::vector<std::string> access;
  };
  const std::vector<Case> cases = {
      {"tapped rows, then Allow",
       "wait 0.5\ntap-id write:heart-rate\ntap-id read:heart-rate\ntap Allow\n",
       "access: answered",
       {"on on", "off off", "off off", "? off"}},
      {"Turn On All",
       "wait 0.5\ntap Turn On All\ntap Allow\n",
       "access: answered",
       {"on on", "on on", "on on", "? on"}},
      {"Don't Allow after switching",
       "wait 0.5\ntap Turn On All\ntap Don't Allow\n",
       "access: answered",
       {"off off", "off off", "off off", "? off"}},
      {"allow names",
       "wait 0.5\nhealth allow read:blood-pressure write:blood-glucose\n",
       "access: answered",
       {"off off", "off on", "on off", "? off"}},
      {"allow all",
       "wait 0.5\nhealth allow all\n",
       "access: answered",
       {"on on", "on on", "on on", "? on"}},
      {"allow none",
       "wait 0.5\nhealth allow none\n",
       "access: answered",
       {"off off", "off off", "off off", "? off"}},
      {"dismiss", "wait 0.5\nhealth dismiss\n", "access: dismissed", {"? ?", "? ?", "? ?", "? ?"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(run(std::string("tap Connect Health\nsettle\n") + c.lines + "settle\nexpect-text " +
                  c.shows + "\n"),
              0)
        << errors;
    EXPECT_EQ(access(), c.access);
  }
  // Kept for the next sheet, the later line replacing the earlier: no sheet comes up.
  ASSERT_EQ(run("health allow all\nhealth allow heart-rate\ntap Connect Health\nsettle\n"
                "expect-text access: answered\n"),
            0)
      << errors;
  EXPECT_EQ(access(), (std::vector<std::string>{"on on", "off off", "off off", "? off"}));
  ASSERT_EQ(run("health dismiss\ntap Connect Health\nsettle\nexpect-text access: dismissed\n"), 0)
      << errors;
  // A bad name fails the line.
  EXPECT_EQ(run("health allow read:pulse\n"), 1);
  EXPECT_NE(errors.find("unknown type name 'read:pulse'"), std::string::npos) << errors;
}

// The script kept beside this test, on both phones, writing its pictures into the test's folder.
TEST_F(AccessSheetTest, TheScriptShowsTheSheetOnBothPhones) {
  const std::filesystem::path script = std::filesystem::path(TAV_SOURCE_ASSETS_DIR) / ".." /
                                       "tests" / "platform" / "healthstore" / "sheet.script";
  std::string text;
  ASSERT_EQ(core::readWholeFile(script, text), core::ReadStatus::kOk) << script;
  struct Phone {
    const char* device;
    int width;
  };
  for (const Phone& phone : {Phone{"notch", 1206}, Phone{"classic", 750}}) {
    SCOPED_TRACE(phone.device);
    const std::filesystem::path shots = dir / "health-sheet-shots" / phone.device;
    std::filesystem::create_directories(shots);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(shots);
    int status = run(text, {"--device", phone.device});
    std::filesystem::current_path(before);
    ASSERT_EQ(status, 0) << errors;
    EXPECT_EQ(access(), (std::vector<std::string>{"on on", "on on", "on on", "? on"}));
    for (const char* name :
         {"health_sheet.png", "health_sheet_switched.png", "health_sheet_scrolled.png",
          "health_sheet_all.png", "health_sheet_answered.png"}) {
      EXPECT_EQ(shell::testing::readPNG(shots / name).width, phone.width) << name;
    }
  }
}

}  // namespace
}  // namespace healthstore
