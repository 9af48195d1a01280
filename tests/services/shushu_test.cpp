/*
 * Checks the records built for the analytics relay: the track record with its envelope and
 * properties, and the user records sent with set or set-once. Device facts, time zone, locale,
 * permission states and install date are put in place first, because the records are derived from
 * them when they are built. Some tests send a record and inspect the captured posts, others build
 * one and look at it directly. Key order is part of what is checked.
 */
#include "services/shushu.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "basics/device_uuid.h"
#include "basics/key.h"
#include "tests/services/analytics_fixture.h"

namespace {

using analytics_testing::AnalyticsFixture;

// Comparing the result with a list checks the order of the keys as well as their presence.
std::vector<std::string> keysOf(const core::Value& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

class ShuShuTest : public AnalyticsFixture {};

TEST_F(ShuShuTest, TrackEnvelopeAndPropertiesAreBuiltInOrderLaterStepsWinning) {
  // Two presets share a key with the caller's parameters, which shows who wins. The third,
  // #first_seen, is new and so is added behind the caller's keys.
  vendors::AnalyticsPresetProperties::setPropertiesForTesting(core::Value{
      {"#os", "Linux"}, {"#carrier", "preset"}, {"#first_seen", core::toValue(core::Date{0})}});
  Tavrillon_Key_QX::setFirstInstallDate(core::Date{1704067200});  // 2024-01-01 00:00 UTC
  const core::Value params{{"position", "home"},
                           {"#lib", "caller"},
                           {"#device_id", "caller"},
                           {"#os", "caller"},
                           {"#carrier", "caller"}};

  Tavrillon_ShuShu_QX::track(Tavrillon_UploadPointType_QX::heart_add_click, params);
  // Nothing is pumped in between, so the post has to be made before track() returns.
  ASSERT_EQ(posts().size(), 1u);
  const auto post = posts()[0];
  EXPECT_EQ(post.path, "/te/eventReport");
  const core::Value& r = post.body;
  EXPECT_EQ(keysOf(r), (std::vector<std::string>{"account_id", "distinct_id", "package_name",
                                                 "type", "time", "event_name", "properties"}));
  const std::string device = Tavrillon_UUID_QX::deviceUUID();
  EXPECT_EQ(r["account_id"], device);
  EXPECT_EQ(r["distinct_id"], "");  // attribution has not answered
  EXPECT_EQ(r["package_name"], "com.tavrillon.zuzudi");
  EXPECT_EQ(r["type"], "track");
  EXPECT_EQ(r["event_name"], "heart_add_click");

  const core::Value& p = r["properties"];
  // The caller's keys keep their places; the fixed ones follow in the order they are applied.
  EXPECT_EQ(keysOf(p),
            (std::vector<std::string>{"position", "#lib", "#device_id", "#os", "#zone_offset",
                                      "#first_seen", "#fps", "#install_time"}));
  EXPECT_EQ(p["position"], "home");
  // The caller's value is replaced, yet the key stays in the caller's second place.
  EXPECT_EQ(p["#lib"], "iOS");
  EXPECT_EQ(p["#device_id"], device);
  EXPECT_EQ(p["#os"], "Linux");          // the preset replaces the caller's
  EXPECT_FALSE(p.contains("#carrier"));  // no carrier: removed, whoever set it
  EXPECT_TRUE(p["#fps"].is_number());
  // The install time is written 8 hours ahead of UTC: 00:00 becomes 08:00.
  EXPECT_EQ(p["#install_time"], "2024-01-01 08:00:00");
}

TEST_F(ShuShuTest, ACarrierIsTakenFromTheDeviceInformation) {
  sys::DeviceFacts facts;
  facts.systemVersion = "12";
  facts.machine = "x86_64";
  facts.cellularProvider = sys::CarrierInfo{"Carrier One", "262", "01", "de"};
  sys::DeviceInfo::setFactsForTesting(facts);
  // trackRecord() gives back the record without a post being needed, and properties are filled in
  // even when the caller passes none.
  const core::Value record =
      Tavrillon_ShuShu_QX::trackRecord(Tavrillon_UploadPointType_QX::ta_app_start, std::nullopt);
  EXPECT_EQ(record["properties"]["#carrier"], "Carrier One");
  // No install date is set in this test, so the key is left out, not sent empty.
  EXPECT_FALSE(record["properties"].contains("#install_time"));
}

TEST_F(ShuShuTest, ZoneOffsetAndRecordTimeFollowTheDeviceZone) {
  struct Case {
    const char* zone;
    // A fraction is needed for zones off the full hour, such as 5.75 for 5 hours 45 minutes.
    double hours;
    const char* time;  // of 2024-01-01 00:00:00 UTC
  };
  // The offset has to be the one valid at the record's time: Adelaide is 9.5 hours ahead in winter
  // and 10.5 on this date. St. John's lies behind UTC, so its record falls in the year before.
  const Case cases[] = {
      {"UTC", 0, "2024-01-01 00:00:00.000"},
      {"Asia/Kolkata", 5.5, "2024-01-01 05:30:00.000"},
      {"America/St_Johns", -3.5, "2023-12-31 20:30:00.000"},
      {"Asia/Kathmandu", 5.75, "2024-01-01 05:45:00.000"},
      {"Australia/Adelaide", 10.5, "2024-01-01 10:30:00.000"},  // summer time
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    Tavrillon_ShuShu_QX::setTimeZoneForTesting(c.zone);
    const core::Value record =
        Tavrillon_ShuShu_QX::trackRecord(Tavrillon_UploadPointType_QX::ta_app_start, std::nullopt);
    EXPECT_DOUBLE_EQ(record["properties"]["#zone_offset"].get<double>(), c.hours);
    EXPECT_EQ(record["time"], c.time);
  }
}

TEST_F(ShuShuTest, InstallTimesIgnoreTheUsersCalendarAndDigits) {
  // This is 13:05:09 UTC. An hour after noon would expose a 12-hour format, and the single-digit
  // minute and second would expose missing zeros.
  Tavrillon_Key_QX::setFirstInstallDate(core::Date{1704067200.0 + 13 * 3600 + 5 * 60 + 9});
  // A Buddhist calendar, Arabic-Indic digits: neither may reach a machine format.
  for (const char* language : {"en-US", "th-TH", "ar-EG"}) {
    SCOPED_TRACE(language);
    core::Locale::setOverride(std::vector<std::string>{language});
    const core::Value user = Tavrillon_ShuShu_QX::userProperties();
    // 13:05:09 UTC plus 8 hours is 21:05:09, the same time #install_time carries below.
    EXPECT_EQ(user["install_ts_bj"], "2024-01-01 21:05:09");
    EXPECT_EQ(user["install_ts_utc"], "2024-01-01 13:05:09");
    const core::Value record =
        Tavrillon_ShuShu_QX::trackRecord(Tavrillon_UploadPointType_QX::ta_app_start, std::nullopt);
    EXPECT_EQ(record["properties"]["#install_time"], "2024-01-01 21:05:09");
    // With the Buddhist calendar the year would read 2567.
    EXPECT_EQ(record["time"].get<std::string>().substr(0, 4), "2024");
  }
}

TEST_F(ShuShuTest, UserRecordsAreSetOrSetOnceWithThePropertiesUnchanged) {
  struct Case {
    core::Value properties;
    bool once;
    const char* type;
  };
  const Case cases[] = {
      {core::Value{{"custom_type_2", "open_guide_b_111"}}, false, "user_set"},
      {core::Value{{"channel_type", "organic"}}, true, "user_setOnce"},
      {core::Value::object(), false, "user_set"},
  };
  // The posts are matched to the cases by index below, so they have to arrive in the order of
  // these calls.
  for (const auto& c : cases) Tavrillon_ShuShu_QX::userSet(c.properties, c.once);
  const auto sent = posts();
  // A difference has to stop the test here, since the loop uses the same index for both lists. The
  // empty object counts too: it is still sent.
  ASSERT_EQ(sent.size(), std::size(cases));
  for (std::size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sent[i].path, "/te/userReport");
    EXPECT_EQ(keysOf(sent[i].body),
              (std::vector<std::string>{"account_id", "distinct_id", "package_name", "type",
                                        "properties"}));
    EXPECT_EQ(sent[i].body["type"], cases[i].type);
    // Equality also shows that none of the properties added to track records get into a user
    // record.
    EXPECT_EQ(sent[i].body["properties"], cases[i].properties);
  }
  // Sending user records writes no line with this tag, unlike tracking an event.
  EXPECT_EQ(countLines("[SHUSHU]"), 0u);
}

TEST_F(ShuShuTest, UserPropertiesNameThePermissionStatesAndTheCountry) {
  struct Case {
    int status;
    const char* name;
  };
  // Numbers outside 0 to 4, here 5 and -1, give an empty name while the record is still built.
  const Case cases[] = {{0, "notDetermined"}, {1, "restricted"}, {2, "denied"}, {3, "authorized"},
                        {4, "limited"},       {5, ""},           {-1, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    // Both permissions get the same number, so one expected name serves for photos and contacts.
    sys::setPhotoLibraryAuthorizationStatusForTesting(c.status);
    sys::setContactsAuthorizationStatusForTesting(c.status);
    const core::Value p = Tavrillon_ShuShu_QX::userProperties();
    EXPECT_EQ(p["photo_per"], c.name);
    EXPECT_EQ(p["contact_per"], c.name);
    EXPECT_EQ(p["country"], "US");
    EXPECT_FALSE(p.contains("install_ts_bj"));  // no install date yet
    EXPECT_FALSE(p.contains("install_ts_utc"));
  }
  // The loop above only builds the properties; this call is the one that posts them, as a single
  // user_set record.
  Tavrillon_ShuShu_QX::reportUserProperties();
  ASSERT_EQ(userPosts().size(), 1u);
  EXPECT_EQ(userPosts()[0].body["type"], "user_set");
}

}  // namespace
