// The tavrillon program itself, started headless as a separate process the way scripts/run and
// a user start it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "platform/core/value.h"
#include "tests/application/start/program_run.h"
#include "tests/platform/core/temp_dir.h"
#include "tests/platform/net/loopback_server.h"

namespace {

using program_testing::analyticsEvents;
using program_testing::readJson;

// Each test gets a data directory of its own, and every run() within a test uses that same one. A
// second run() is therefore a later start of the same installation, with whatever the first left
// on disk.
class ProgramTest : public ::testing::Test {
 protected:
  // Runs tavrillon headless on `script` with the test's data directory; its exit status.
  int run(const std::string& script) {
    std::filesystem::path file = home.path() / "check.script";
    std::ofstream(file) << script;
    return program_testing::runHeadless(TAV_PROGRAM, file, home.path());
  }

  core::testing::TempDir home;
};

TEST_F(ProgramTest, EachProcessStartCountsOneColdStartAndOnlyTheFirstIsAFirstOpen) {
  // The script has no quit line, so the program ends when the script does. run() returns only
  // after the process has exited, so the files read below are no longer being written.
  ASSERT_EQ(run("wait 1\n"), 0);
  // The default of -1 tells a missing key apart from a stored count of 0.
  EXPECT_EQ(readJson(home.path() / "defaults.json").value("qxs_coldCount", -1), 1);
  auto first = analyticsEvents(home.path());
  // This has to be an ASSERT: with fewer than two events, begin() + 2 below would run past the
  // end.
  ASSERT_GE(first.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(first.begin(), first.begin() + 2),
            (std::vector<std::string>{"first_open", "ta_app_start"}));

  // The second process finds the stored count of 1 and makes it 2. The journal still holds the
  // first run's events, so the totals cover both runs: one first_open, two ta_app_start.
  ASSERT_EQ(run("wait 1\n"), 0);
  EXPECT_EQ(readJson(home.path() / "defaults.json").value("qxs_coldCount", -1), 2);
  auto events = analyticsEvents(home.path());
  EXPECT_EQ(std::count(events.begin(), events.end(), "first_open"), 1);
  EXPECT_EQ(std::count(events.begin(), events.end(), "ta_app_start"), 2);
}

TEST_F(ProgramTest, TheConfigurationRequestGoesOutWhenTheNetworkIsAvailable) {
  net::testing::LoopbackServer server;
  server.reply("/dwx/conf", 200,
               R"({"status":200,"response":{"subType":0,"rate_d":true,"time_open":3}})");
  // The settings must be on disk before run(), because the server's address reaches the separate
  // process only through this file.
  core::testing::writeFile(home.path() / "settings.json",
                           core::Value{{"configServerBaseURL", server.baseURL()},
                                       {"analyticsRelayBaseURL", server.baseURL()}}
                               .dump());
  ASSERT_EQ(run("network off\nwait 0.5\nnetwork on\nwait 2\nscreenshot " +
                (home.path() / "shot.png").string() + "\nwait 2\n"),
            0);
  ASSERT_TRUE(server.waitForRequests(1));
  auto conf = server.requests("/dwx/conf");
  ASSERT_FALSE(conf.empty());
  EXPECT_EQ(conf.front().method, "POST");
  std::cout << "request as received: " << conf.front().method << " " << conf.front().path << " "
            << conf.front().body << "\n";
  // Parsing with exceptions off turns a malformed body into a discarded value, so the is_object
  // check fails and prints the body instead of throwing.
  core::Value body = core::Value::parse(conf.front().body, nullptr, false);
  ASSERT_TRUE(body.is_object()) << conf.front().body;
  for (const char* key : {"projectName", "andriodId", "langue", "state_name", "nowTime",
                          "firstOpen", "plmn", "sim_area", "release"})
    EXPECT_TRUE(body.contains(key)) << key << " in " << conf.front().body;
  // Both values follow from the "--lang en-US" that runHeadless passes: "en" is its language and
  // "US" its region.
  EXPECT_EQ(body["langue"], "en");
  EXPECT_EQ(body["state_name"], "US");
}

}  // namespace
