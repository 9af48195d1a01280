/*
 * Checks the attribution wrapper from several sides: where the device id comes from, how an
 * attribution answer turns into fields and set-once user records, and what the delegate callbacks
 * do. The analytics fixture keeps posts in memory, and its restartProcess() drops the instances
 * but keeps the files. Answers arrive through queues, so a test calls start(), then drain(), and
 * only then reads the results; after a restart it has to fetch shared() again.
 */
#include "services/adjust.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "basics/key.h"
#include "platform/core/log.h"
#include "platform/core/user_defaults.h"
#include "tests/services/analytics_fixture.h"

namespace {

using analytics_testing::AnalyticsFixture;

const std::string kAdidKey(Tavrillon_PlainKey::adjustDeviceId);

class AdjustTest : public AnalyticsFixture {};

// The match ignores case but covers the whole name, so "ORGANIC" is organic while "Organic
// Search", which merely contains the word, is not.
TEST(AdjustChannelTypeTest, OrganicOnlyForAnEmptyOrOrganicNetwork) {
  struct Case {
    const char* network;
    const char* channel;
  };
  const Case cases[] = {
      {"", "organic"},
      {"Organic", "organic"},
      {"ORGANIC", "organic"},
      {"organic", "organic"},
      {"Unity Ads", "non-organic"},
      {"Organic Search", "non-organic"},
      {"Google Ads ACI", "non-organic"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Tavrillon_Adjust_QX::channelType(c.network), c.channel) << c.network;
  }
}

TEST_F(AdjustTest, TheIdComesFromMemoryThenTheCacheThenTheClient) {
  // Memory.
  auto adjust = Tavrillon_Adjust_QX::shared();
  adjust->qxs_myAdjust_id = "in-memory";
  EXPECT_EQ(adjust->adid(), "in-memory");

  // The cache of an earlier start.
  restartProcess();
  core::UserDefaults::standard()->set(kAdidKey, core::Value("cached-id"));
  // The pointer from before the restart still refers to the old instance with its in-memory id, so
  // it has to be fetched again.
  adjust = Tavrillon_Adjust_QX::shared();
  EXPECT_EQ(adjust->adid(), "cached-id");
  EXPECT_EQ(adjust->qxs_myAdjust_id, "cached-id");
  // A cached id is copied into memory by the first read, and the client is not asked at all.
  EXPECT_EQ(journalCalls(vendors::Attribution::kJournal, "adid"), 0u);

  // Neither: the client is asked and its answer is kept for later starts.
  restartProcess();
  // Stored defaults outlive the restart, so the cached id is removed by hand. The tokens are
  // written before start() because the client needs an app token to initialise.
  core::UserDefaults::standard()->removeObjectForKey(kAdidKey);
  writeTokens();
  core::LogCapture log;
  adjust = Tavrillon_Adjust_QX::shared();
  adjust->start();
  EXPECT_TRUE(log.contains("[Adjust] adjustID: "));
  // The client's answer is still queued, so this read gives an empty string; draining delivers the
  // id.
  EXPECT_EQ(adjust->adid(), "");
  drain();
  const std::string id = adjust->adid();
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(core::UserDefaults::standard()->stringForKey(kAdidKey), id);
  // The log carries the label, but the id itself must not turn up in any line.
  for (const auto& line : log.lines()) EXPECT_EQ(line.find(id), std::string::npos) << line;

  // Every record names it from now on.
  EXPECT_EQ(Tavrillon_ShuShu_QX::userRecord(core::Value::object(), false)["distinct_id"], id);
}

TEST_F(AdjustTest, AnIdThatNeverArrivesIsAskedForAtEveryRead) {
  auto adjust = Tavrillon_Adjust_QX::shared();
  adjust->start();  // no app token: the client is not initialised
  drain();
  // start() may have asked already, so the count is taken as a baseline; the two reads must then
  // add exactly two.
  const std::size_t asked = journalCalls(vendors::Attribution::kJournal, "adid");
  EXPECT_EQ(adjust->adid(), "");
  EXPECT_EQ(adjust->adid(), "");
  drain();
  EXPECT_EQ(journalCalls(vendors::Attribution::kJournal, "adid"), asked + 2);
  // An empty answer is not cached, or a later start could take it for an id.
  EXPECT_FALSE(core::UserDefaults::standard()->hasKey(kAdidKey));
}

TEST_F(AdjustTest, TheAttributionBecomesFieldsAndSetOnceProperties) {
  struct Case {
    const char* name;
    std::optional<std::string> file;  // the local attribution; nullopt: organic
    std::string campaign, tracker, network, creative;
    // The records expected, in sending order: the campaign first if there is one, then the channel
    // type, which is sent in each case.
    std::vector<core::Value> properties;
  };
  const Case cases[] = {
      {"organic", std::nullopt, "", "Organic", "Organic", "", {{{"channel_type", "organic"}}}},
      {"campaign",
       R"({"network": "Unity Ads", "campaign": "spring", "trackerName": "t1", "creative": "c1"})",
       "spring",
       "t1",
       "Unity Ads",
       "c1",
       {{{"compaign_id", "spring"}}, {{"channel_type", "non-organic"}}}},
      {"no campaign",
       R"({"network": "Facebook Installs"})",
       "",
       "",
       "Facebook Installs",
       "",
       {{{"channel_type", "non-organic"}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    restartProcess();
    writeTokens();
    const auto file = vendors::Journal::directory() / vendors::Attribution::kAttributionFile;
    // Files survive restartProcess(), so the attribution of the previous case would otherwise
    // answer for this one.
    std::filesystem::remove(file);
    if (c.file) core::testing::writeFile(file, *c.file);
    // Posts are not cleared between cases, so the new ones are found by position: with 1 sent
    // before, two new records sit at index 1 and 2.
    const std::size_t before = userPosts().size();

    auto adjust = Tavrillon_Adjust_QX::shared();
    adjust->start();
    drain();
    EXPECT_EQ(adjust->qxs_adjust_campaign_id, c.campaign);
    EXPECT_EQ(adjust->qxs_adjust_tracker_name, c.tracker);
    EXPECT_EQ(adjust->qxs_adjust_network, c.network);
    EXPECT_EQ(adjust->qxs_adjust_creative, c.creative);

    const auto sent = userPosts();
    ASSERT_EQ(sent.size() - before, c.properties.size());
    for (std::size_t i = 0; i < c.properties.size(); ++i) {
      const auto& post = sent[before + i];
      EXPECT_EQ(post.body["type"], "user_setOnce");
      EXPECT_EQ(post.body["properties"], c.properties[i]);
      EXPECT_TRUE(post.onMainThread);  // the answer hopped to the main queue first
    }

    // The upload client reads the same fields through the bridge.
    const core::Value upload = Tavrillon_Network_Upload_QX::uploadParameters();
    EXPECT_EQ(upload["qxs_adjust_campaign_id"], c.campaign);
    EXPECT_EQ(upload["qxs_adjust_network"], c.network);
  }
}

TEST_F(AdjustTest, NoAttributionClearsTheFieldsAndStillSendsOrganic) {
  auto adjust = Tavrillon_Adjust_QX::shared();
  // The old values show that a missing attribution overwrites the fields instead of leaving them
  // alone.
  adjust->qxs_adjust_campaign_id = "old";
  adjust->qxs_adjust_network = "old";
  adjust->attributionDidLoad(std::nullopt);
  EXPECT_EQ(adjust->qxs_adjust_campaign_id, "");
  EXPECT_EQ(adjust->qxs_adjust_network, "");
  // No drain() is needed here: called directly, the handler has sent its record by the time it
  // returns.
  ASSERT_EQ(userPosts().size(), 1u);
  EXPECT_EQ(userPosts()[0].body["properties"], (core::Value{{"channel_type", "organic"}}));
}

TEST_F(AdjustTest, DelegateCallbacksOnlyPrint) {
  core::LogCapture log;
  auto adjust = Tavrillon_Adjust_QX::shared();
  vendors::AttributionData changed;
  changed.network = "Unity Ads";
  adjust->adjustAttributionChanged(changed);
  adjust->adjustEventTrackingFailed({std::nullopt, false});
  adjust->adjustEventTrackingSucceeded({});
  // Each callback prints two lines, its details and then its own name; the empty optional appears
  // as nil.
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{"ADjust Changed attribution:{network: Unity Ads}",
                                      "adjustAttributionChanged", "ADjust Tracking failed: nil",
                                      "adjustEventTrackingFailed", "ADjust Tracking Succeeded",
                                      "adjustEventTrackingSucceeded"}));
  // The changed attribution is not taken over; only the one asked for at start is.
  EXPECT_EQ(adjust->qxs_adjust_network, "");
  EXPECT_TRUE(posts().empty());
}

}  // namespace
