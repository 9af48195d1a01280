// The info tab and the settings screen played from info_settings.script by the tavrillon program
// itself, headless, on a later start, over a loopback content site that is the configuration
// server too. The screenshots land in the build directory's tavrillon-info-settings-screenshots.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/file_io.h"
#include "platform/core/value.h"
#include "tav_build_paths.h"
#include "tests/application/start/program_run.h"
#include "tests/platform/core/temp_dir.h"
#include "tests/platform/net/loopback_server.h"

namespace {

using net::testing::LoopbackServer;

TEST(InfoSettingsScript, PlaysToItsEndOverALoopbackContentSite) {
  LoopbackServer site;
  site.handle("/heartrate_pressure3", [](const auto&) {
    return LoopbackServer::Reply{
        200,
        "<html><head><title>Blood pressure fact sheet</title></head><body><h1>Keep your blood "
        "pressure in check</h1><p>Eat less salt, move every day and know your numbers.</p>"
        "</body></html>",
        "text/html; charset=utf-8"};
  });
  site.handle("/tavrillon/privacy", [](const auto&) {
    return LoopbackServer::Reply{200,
                                 "<html><head><title>Privacy</title></head><body><h1>Privacy "
                                 "Policy</h1><p>What we keep and why.</p></body></html>",
                                 "text/html; charset=utf-8"};
  });
  // As the configuration server: a feedback form is accepted unless its message mentions "fail".
  site.handle("/dwx/feedback", [](const LoopbackServer::Received& r) {
    const std::string message =
        core::parseJson(r.body).value_or(core::Value::object()).value("descFeed", "");
    return LoopbackServer::Reply{200, message.find("fail") == std::string::npos
                                          ? R"({"status":200,"response":{}})"
                                          : R"({"status":500})"};
  });

  const std::filesystem::path build(TAV_BINARY_DIR);
  // The data directory is this process's own; the screenshots land in the build directory.
  const auto home = std::filesystem::temp_directory_path() / "tavrillon-info-settings";
  const auto shots = build / "tavrillon-info-settings-screenshots";
  std::filesystem::remove_all(home);
  std::filesystem::create_directories(home);
  std::filesystem::create_directories(shots);
  // A later start: the tab bar comes straight after the launch screen.
  core::testing::writeFile(
      home / "defaults.json",
      R"({"qxs_appStartupIndex": 1, "qxs_coldCount": 1, "qxs_isFirstHeart": false})");
  core::testing::writeFile(
      home / "settings.json",
      core::Value{{"webSiteBaseURL", site.baseURL()}, {"configServerBaseURL", site.baseURL()}}
          .dump());

  ASSERT_EQ(program_testing::runHeadless(TAV_PROGRAM, TAV_INFO_SETTINGS_SCRIPT, home, shots), 0);

  const auto events = program_testing::analyticsEvents(home);
  auto count = [&](const char* name) { return std::count(events.begin(), events.end(), name); };
  EXPECT_EQ(count("info_page_show"), 1);
  EXPECT_EQ(count("click_news"), 1);
  EXPECT_EQ(count("click_food_info"), 1);
  EXPECT_EQ(site.count("/heartrate_pressure3"), 1u);
  // Settings: one tap of the Apple Health row in each of the four states of the connection.
  EXPECT_EQ(count("click_connect_apple"), 4);
  EXPECT_EQ(site.count("/tavrillon/privacy"), 1u);
  // The accepted form once; the refused one, and its resend a second later.
  const auto forms = site.requests("/dwx/feedback");
  ASSERT_EQ(forms.size(), 3u);
  const auto accepted = core::parseJson(forms[0].body).value_or(core::Value::object());
  EXPECT_EQ(accepted["descFeed"], "The sleep chart could show naps too.");
  EXPECT_EQ(accepted["email"], "me@example.com");
  // The refused one stays in the outbox, once, for the next return of the network.
  std::string outbox;
  ASSERT_EQ(core::readWholeFile(home / "outbox.json", outbox), core::ReadStatus::kOk);
  std::vector<std::string> kept;
  for (const auto& entry : core::parseJson(outbox).value_or(core::Value::array()))
    if (entry.is_object() && entry.contains("/dwx/feedback"))
      kept.push_back(entry["/dwx/feedback"].value("descFeed", ""));
  EXPECT_EQ(kept, std::vector<std::string>{"This one should fail on the server."});
}

}  // namespace
