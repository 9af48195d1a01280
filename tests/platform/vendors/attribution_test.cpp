#include "platform/vendors/attribution.h"

#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "tests/platform/vendors/vendors_home.h"

namespace vendors {
namespace {

using testing::VendorsHome;

class RecordingDelegate : public AttributionDelegate {
 public:
  void adjustSessionTrackingSucceeded(const AttributionSessionSuccess&) override { add("session"); }
  void adjustEventTrackingSucceeded(const AttributionEventSuccess&) override { add("event"); }
  void adjustAttributionChanged(const AttributionData& data) override {
    add("changed:" + data.network.value_or("-"));
  }
  std::vector<std::string> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  void add(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  std::mutex mutex_;
  std::vector<std::string> calls_;
};

std::optional<std::string> askAdid() {
  std::optional<std::string> id;
  Attribution::shared()->adid([&](std::optional<std::string> a) { id = a; });
  Attribution::queue()->sync([] {});
  return id;
}

std::optional<AttributionData> askAttribution() {
  std::optional<AttributionData> data;
  Attribution::shared()->attribution([&](std::optional<AttributionData> a) { data = a; });
  Attribution::queue()->sync([] {});
  return data;
}

void start(const std::shared_ptr<AttributionDelegate>& delegate) {
  auto config = AttributionConfig::make("abcdefghijkl", AttributionEnvironment::production);
  ASSERT_TRUE(config);
  config->setDelegate(delegate);
  config->setLogLevel(static_cast<int>(AttributionLogLevel::suppress));
  Attribution::shared()->initSdk(config);
}

TEST(AttributionTokens, OnlyTwelveAndSixCharacterTokensAreAccepted) {
  core::LogCapture log;
  struct Case {
    std::string token;
    bool app;
    bool event;
  };
  const Case cases[] = {
      {"", false, false},
      {"abcdef", false, true},
      {"abcdefghijk", false, false},
      {"abcdefghijkl", true, false},
      {"abcdefghijklm", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.token);
    EXPECT_EQ(AttributionConfig::make(c.token, AttributionEnvironment::production).has_value(),
              c.app);
    EXPECT_EQ(AttributionEvent::make(c.token).has_value(), c.event);
  }
  // Refusals say why, never what the token was.
  for (const auto& line : log.lines()) EXPECT_EQ(line.find("abcdef"), std::string::npos) << line;
}

TEST(Attribution, WithoutConfigurationNothingIsKnownAndEventsAreDropped) {
  VendorsHome home;
  Attribution::shared()->initSdk(std::nullopt);
  EXPECT_FALSE(askAdid());
  EXPECT_FALSE(askAttribution());
  auto event = AttributionEvent::make("abc123");
  Attribution::shared()->trackEvent(*event);
  const auto lines = Journal::read(Attribution::kJournal);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back()["call"], "trackEvent");
  EXPECT_EQ(lines.back()["tracked"], false);
}

TEST(Attribution, AnInstallationIsOrganicWithADeviceIdKeptAcrossStarts) {
  VendorsHome home;
  auto delegate = std::make_shared<RecordingDelegate>();
  start(delegate);
  const auto id = askAdid();
  ASSERT_TRUE(id);
  EXPECT_EQ(id->size(), 32u);
  const auto data = askAttribution();
  ASSERT_TRUE(data);
  EXPECT_EQ(data->network, "Organic");
  EXPECT_FALSE(data->campaign);
  EXPECT_EQ(delegate->calls(), (std::vector<std::string>{"session", "changed:Organic"}));

  VendorsHome::restartProcess();
  auto again = std::make_shared<RecordingDelegate>();
  start(again);
  EXPECT_EQ(askAdid(), id);
  // Same attribution as reported before: no change is announced.
  EXPECT_EQ(again->calls(), std::vector<std::string>{"session"});
}

TEST(Attribution, TheLocalFileNamesAnotherAttribution) {
  VendorsHome home;
  home.put(Attribution::kAttributionFile,
           R"({"network": "Unity Ads", "campaign": "spring", "trackerName": "t", "creative": 5})");
  auto delegate = std::make_shared<RecordingDelegate>();
  start(delegate);
  const auto data = askAttribution();
  ASSERT_TRUE(data);
  EXPECT_EQ(data->network, "Unity Ads");
  EXPECT_EQ(data->campaign, "spring");
  EXPECT_EQ(data->trackerName, "t");
  EXPECT_FALSE(data->creative);  // not a text
  EXPECT_EQ(delegate->calls(), (std::vector<std::string>{"session", "changed:Unity Ads"}));
}

TEST(Attribution, TrackedEventsReachTheDelegateAndTheJournalWithoutTheirToken) {
  VendorsHome home;
  auto delegate = std::make_shared<RecordingDelegate>();
  start(delegate);
  auto event = AttributionEvent::make("tok123");
  ASSERT_TRUE(event);
  event->addCallbackParameter("custom_type", R"({"a":"b"})");
  Attribution::shared()->trackEvent(*event);
  Attribution::queue()->sync([] {});
  EXPECT_EQ(delegate->calls().back(), "event");

  core::Value tracked;
  for (const auto& line : Journal::read(Attribution::kJournal)) {
    if (line["call"] == "trackEvent") tracked = line;
  }
  ASSERT_TRUE(tracked.is_object());
  EXPECT_EQ(tracked["tracked"], true);
  EXPECT_EQ(tracked["callbackParameters"], (core::Value{{"custom_type", R"({"a":"b"})"}}));
  const std::string journal = core::testing::readFile(Journal::file(Attribution::kJournal));
  EXPECT_EQ(journal.find("tok123"), std::string::npos);
  EXPECT_EQ(journal.find("abcdefghijkl"), std::string::npos);
}

}  // namespace
}  // namespace vendors
