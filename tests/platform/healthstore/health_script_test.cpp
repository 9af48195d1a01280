/*
 * Feeds health scripts to the headless shell and checks the exit status, the standard output and
 * the error text. A run starts the application from makeWatchingApp over the data directory
 * dir/home, and the first test then opens a Control on that same directory to see what the script
 * left in the store. The second test goes through scripts that must stop at a given line.
 */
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

class HealthScriptTest : public shell::testing::ShellRunFixture {
 protected:
  void TearDown() override {
    healthstore::testing::reset();
    ShellRunFixture::TearDown();
  }
  std::filesystem::path home() const { return dir / "home"; }
  int run(const std::string& script) {
    ::testing::internal::CaptureStdout();
    // Standard output is captured around the whole run and assigned, so output holds the lines of
    // the latest run alone.
    int status = runHeadless(script, {"--data-dir", home().string()},
                             [](shell::Host&) { return testing::makeWatchingApp(); });
    output = ::testing::internal::GetCapturedStdout();
    return status;
  }
  std::string output;
};

// The script kept beside this test: health lines write as another application would, and
// settle lets the watching application's sync catch up before the screen is checked.
TEST_F(HealthScriptTest, HealthLinesAndSettleDriveASyncingApplication) {
  const std::filesystem::path script = std::filesystem::path(TAV_SOURCE_ASSETS_DIR) / ".." /
                                       "tests" / "platform" / "healthstore" / "health.script";
  std::string text;
  ASSERT_EQ(core::readWholeFile(script, text), core::ReadStatus::kOk) << script;
  ASSERT_EQ(run(text), 0) << errors;
  // Each add's line, the two listed, the count deleted, then the two tombstones.
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < output.size();) {
    std::size_t end = output.find('\n', at);
    lines.push_back(output.substr(at, end - at));
    at = end + 1;
  }
  // Two adds, two listed samples, one count and two tombstones make 7. The checks below index up
  // to lines[6], so a wrong count has to end the test here.
  ASSERT_EQ(lines.size(), 7u) << output;
  EXPECT_NE(lines[0].find("\"stored\":true"), std::string::npos) << lines[0];
  EXPECT_NE(lines[2].find("\"source\":\"Other App\""), std::string::npos) << lines[2];
  EXPECT_EQ(lines[4], "{\"deleted\":2}");
  EXPECT_NE(lines[6].find("\"deleted\":\""), std::string::npos) << lines[6];
  Control control(home());
  EXPECT_EQ(control.counts(), (std::pair<std::int64_t, std::int64_t>{0, 2}));
}

TEST_F(HealthScriptTest, AFailingHealthLineStopsTheScriptWithItsMessage) {
  struct Case {
    const char* script;
    const char* message;
  };
  const Case cases[] = {
      {"health add pulse 1 at now\n", "test.script:1: health: unknown kind 'pulse'"},
      {"wait 0.1\nhealth add heart-rate 60 at now --source \"open\n",
       "test.script:2: health: a quote is not closed"},
      {"health query samples heart-rate --app com.x --limit 1\nhealth fault add samples\n"
       "health query samples heart-rate --app com.x\n",
       "test.script:3: health: The health database is inaccessible."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(run(c.script), 1);
    EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
  }
}

}  // namespace
}  // namespace healthstore
