#include "platform/vendors/journal.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/vendors/analytics.h"
#include "platform/vendors/app_events.h"
#include "tests/platform/vendors/vendors_home.h"

namespace vendors {
namespace {

using testing::VendorsHome;

TEST(Journal, EachServiceHasItsFileInTheVendorsFolder) {
  VendorsHome home;
  JournalCapture capture;
  Journal::record("load", "call", {{"i", 1}});
  EXPECT_EQ(Journal::file("load"), home.path() / "platform" / "vendors" / "load.jsonl");
  const auto lines = Journal::read("load");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines.front()["i"], 1);
  ASSERT_EQ(capture.entries("load").size(), 1u);
}

TEST(Analytics, AbsentAndEmptyParametersAreDifferentCalls) {
  VendorsHome home;
  Analytics::configure();
  Analytics::logEvent("first_open", std::nullopt);
  Analytics::logEvent("ta_app_start", core::Value::object());
  Analytics::logEvent("heart_add_click", core::Value{{"position", "home"}});
  const auto lines = Journal::read(Analytics::kJournal);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0]["call"], "configure");
  EXPECT_EQ(lines[1]["name"], "first_open");
  EXPECT_FALSE(lines[1].contains("parameters"));
  EXPECT_EQ(lines[2]["parameters"], core::Value::object());
  EXPECT_EQ(lines[3]["parameters"]["position"], "home");
  EXPECT_TRUE(Analytics::isConfigured());
}

TEST(AppEvents, LaunchAndSwitchesAreKeptAndJournaledInOrder) {
  VendorsHome home;
  JournalCapture capture;
  AppEvents::applicationDidFinishLaunching(core::Value());
  AppEvents::setAdvertiserTrackingEnabled(true);
  AppEvents::setAdvertiserIDCollectionEnabled(true);
  AppEvents::setAutoLogAppEventsEnabled(true);
  EXPECT_TRUE(AppEvents::hasLaunched());
  const auto s = AppEvents::settings();
  EXPECT_TRUE(s.advertiserTrackingEnabled && s.advertiserIDCollectionEnabled &&
              s.autoLogAppEventsEnabled);
  std::vector<std::string> calls;
  for (const auto& e : capture.entries(AppEvents::kJournal)) calls.push_back(e.call);
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "applicationDidFinishLaunching", "setAdvertiserTrackingEnabled",
                       "setAdvertiserIDCollectionEnabled", "setAutoLogAppEventsEnabled"}));
}

}  // namespace
}  // namespace vendors
