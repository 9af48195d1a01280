/*
 * Checks that one tracked event passes through the console log, the analytics service, the relay
 * and the upload queue in a fixed order, and what each of them gets to see. Hooks on the log
 * notification and on the relay poster take snapshots while track() is still running, since the
 * order cannot be told from the final state. The remaining tests cover the privacy of the log
 * lines and the table that maps numbers to events and their names.
 */
#include "services/upload_point.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "basics/device_uuid.h"
#include "tests/services/analytics_fixture.h"

namespace {

using analytics_testing::AnalyticsFixture;

class UploadPointTest : public AnalyticsFixture {};

// The log line and the relay post each trigger a snapshot of how far the sinks have got. The
// analytics count must rise between the two, and the queue must fill only after the second.
TEST_F(UploadPointTest, TrackReachesTheLogTheServiceTheRelayAndTheUploadQueueInThatOrder) {
  struct Case {
    const char* name;
    std::optional<core::Value> params;
    const char* printed;
    core::Value expectedParams;  // what the two records carry
  };
  const Case cases[] = {
      {"none", std::nullopt, "{}", core::Value::object()},
      {"two", core::Value{{"position", "home"}, {"guide_camera", "back"}},
       "{position, guide_camera}", core::Value{{"position", "home"}, {"guide_camera", "back"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts over, because the checks below expect an empty upload queue at the first
    // snapshot.
    restartProcess();
    // What each sink had seen when the next one was reached.
    struct Seen {
      std::size_t analytics, relay, queued;
    };
    std::vector<Seen> seen;
    auto look = [&] {
      seen.push_back({analyticsEvents().size(), posts().size(), uploadQueue().size()});
    };
    auto observer = core::NotificationCenter::defaultCenter().addObserver(
        std::string(kConsoleLogNotificationName), nullptr, [&](const core::Notification& n) {
          // Other console lines are passed over, so the log adds one snapshot for each event.
          if (std::any_cast<std::string>(n.object).rfind("[Point] firebase: ", 0) == 0) look();
        });
    // Takes the place of the poster, so the snapshot is made at the moment the relay would get the
    // record.
    Tavrillon_ShuShu_QX::setPosterForTesting([&](const Tavrillon_NetworkTarget_QX&) { look(); });

    // Only the difference counts; events already recorded by now do not disturb the check.
    const std::size_t before = analyticsEvents().size();
    Tavrillon_UploadPoint_QX::track(Tavrillon_UploadPointType_QX::heart_measure_show, c.params);

    // Exactly one log line and one relay post are expected, and the indexes below depend on it.
    ASSERT_EQ(seen.size(), 2u);
    // At the log line nothing else has happened; at the relay post the analytics service has
    // the event and the upload queue does not yet.
    EXPECT_EQ(seen[0].analytics, before);
    EXPECT_EQ(seen[0].queued, 0u);
    EXPECT_EQ(seen[1].analytics, before + 1);
    EXPECT_EQ(seen[1].queued, 0u);
    ASSERT_EQ(uploadQueue().size(), 1u);

    EXPECT_EQ(countLines(std::string("[Point] firebase: heart_measure_show, params: ") + c.printed),
              1u);
    const auto entries = journal.entries(vendors::Analytics::kJournal);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back().fields["name"], "heart_measure_show");
    // An event without parameters has no such field in the journal, whereas its record in the
    // upload queue carries an empty object.
    EXPECT_EQ(entries.back().fields.contains("parameters"), c.params.has_value());
    if (c.params) {
      EXPECT_EQ(entries.back().fields["parameters"], *c.params);
    }

    const core::Value record = uploadQueue().front();
    EXPECT_EQ(record["event_name"], "heart_measure_show");
    EXPECT_EQ(record["params"], c.expectedParams);
  }
}

TEST_F(UploadPointTest, TheRelayRecordCarriesTheSameEventAndLogsOnlyKeys) {
  std::vector<core::Value> bodies;
  // The poster keeps the body of each target, so the values can be checked in the record while the
  // log is searched for them.
  Tavrillon_ShuShu_QX::setPosterForTesting(
      [&](const Tavrillon_NetworkTarget_QX& t) { bodies.push_back(t.parameters()); });
  Tavrillon_UploadPoint_QX::track(Tavrillon_UploadPointType_QX::C_guide_5_continue_click,
                                  core::Value{{"sex", "female"}, {"age", "47"}});
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(bodies[0]["event_name"], "C_guide_5_continue_click");
  EXPECT_EQ(bodies[0]["properties"]["sex"], "female");

  const std::string device = Tavrillon_UUID_QX::deviceUUID();
  // The values and the device identifier must not show up in any line. The search is for bare
  // text, so a 47 inside some other logged number would fail it too.
  for (const auto& line : lines()) {
    EXPECT_EQ(line.find("female"), std::string::npos) << line;
    EXPECT_EQ(line.find("47"), std::string::npos) << line;
    EXPECT_EQ(line.find(device), std::string::npos) << line;
  }
  // The caller's keys come first, then the added ones. The expected text stops after #zone_offset
  // and leaves the rest of the list open.
  EXPECT_EQ(countLines("[SHUSHU] Point:C_guide_5_continue_click params: {sex, age, #zone_offset"),
            1u);
}

TEST_F(UploadPointTest, ANumberIsTrackedAsItsMemberAndAGapAsNothing) {
  // 18 belongs to an event, while 13 lies in the gap from 13 to 17. The counts of one below show
  // that the second call reached none of the sinks.
  Tavrillon_UploadPoint_QX::track(std::uint8_t{18});
  Tavrillon_UploadPoint_QX::track(std::uint8_t{13});
  EXPECT_EQ(analyticsEvents(), std::vector<std::string>{"heart_add_click"});
  EXPECT_EQ(posts().size(), 1u);
  EXPECT_EQ(uploadQueue().size(), 1u);
}

TEST(UploadPointTypeTest, NumbersAndNamesFollowTheTable) {
  // Members per block of numbers; a shifted or missing name changes a count or a boundary.
  struct Block {
    int first, last;
    std::size_t members;
  };
  // The blocks join without holes from 0 to 255, the whole range of the 8-bit number. A block is
  // either full or empty: 18 to 36 holds 19 members, 13 to 17 none.
  const Block blocks[] = {{0, 4, 0},      {5, 12, 8},    {13, 17, 0},   {18, 36, 19},
                          {37, 37, 0},    {38, 38, 1},   {39, 60, 22},  {61, 86, 26},
                          {87, 101, 15},  {102, 105, 4}, {106, 108, 0}, {109, 119, 11},
                          {120, 131, 12}, {132, 255, 0}};
  for (const auto& b : blocks) {
    std::size_t found = 0;
    // The counter is an int because an 8-bit one would wrap from 255 to 0 and the last block would
    // never end. Each number adds 0 or 1.
    for (int n = b.first; n <= b.last; ++n) found += uploadPointTypeFromNumber(n).has_value();
    EXPECT_EQ(found, b.members) << b.first << "-" << b.last;
  }

  struct Named {
    int number;
    const char* name;
  };
  // Mostly numbers at or near the edges of blocks, where a shift shows first. Numbers do not
  // follow the order in the names: B_guide_2_show is 62 and B_guide_1_show is 64.
  const Named named[] = {
      {5, "ta_app_install"},
      {8, "first_open"},
      {12, "first_page_show"},
      {18, "heart_add_click"},
      {21, "historyShow"},
      {36, "click_news"},
      {38, "qxs_firebase_data"},
      {39, "A_guide_skip_click"},
      {60, "A_guide_12_show"},
      {62, "B_guide_2_show"},
      {64, "B_guide_1_show"},
      {80, "B_guide_8_bmi"},
      {86, "B_guide_11_continue_click"},
      {96, "C_guide5_show"},
      {101, "C_guide_7_program_click"},
      {102, "firebase_ab_fetch"},
      {103, "firebase_ab_fetch_fail"},
      {105, "info_page_show"},
      {109, "heart_data_save"},
      {119, "A_guide_4_start_click"},
      {120, "connect_apple_show"},
      {131, "click_go_to_setting"},
  };
  for (const auto& n : named) {
    auto point = uploadPointTypeFromNumber(static_cast<std::uint8_t>(n.number));
    // Stops before an empty result is dereferenced on the next line.
    ASSERT_TRUE(point) << n.number;
    EXPECT_EQ(eventName(*point), n.name) << n.number;
  }

  // A set drops duplicates, so two events sharing a name would make it smaller than the list of
  // events.
  std::set<std::string_view> names;
  for (auto point : allUploadPointTypes()) names.insert(eventName(point));
  EXPECT_EQ(names.size(), allUploadPointTypes().size());
}

}  // namespace
