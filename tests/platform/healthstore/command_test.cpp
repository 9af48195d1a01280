/*
 * Runs the health store's tool one command line at a time and judges it by status, output and
 * error text. A line is split into words and run on a store in a temporary folder, so what one
 * line leaves behind is what the next one finds, and the order of lines within a test matters.
 * Status 0 is success, 1 a store that fails or refuses, 2 bad input. Output is compared as text
 * where its exact form counts and parsed as JSON, one value a line, where single fields do. The
 * last tests call the parsers for times, words and access names directly.
 */
#include "platform/healthstore/command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/core/calendar.h"
#include "platform/core/value.h"
#include "platform/healthstore/testing.h"
#include "tests/platform/core/temp_dir.h"
#include "tests/platform/healthstore/planting.h"

namespace healthstore {
namespace {

// The first digits rise from kU1 to kU3, so objects with the same start are listed in that order
// too.
constexpr const char* kU1 = "11111111-2222-4333-8444-555555555555";
constexpr const char* kU2 = "22222222-2222-4333-8444-555555555555";
constexpr const char* kU3 = "33333333-2222-4333-8444-555555555555";

// One line of the tool against a store of its own, as separate runs of the program would be.
class CommandTest : public ::testing::Test {
 protected:
  void TearDown() override { testing::reset(); }

  // A line that cannot be split is reported as a failure and then run as no words at all, so the
  // test goes on to a result it can report.
  CommandResult run(const std::string& line) {
    auto words = splitCommandWords(line);
    EXPECT_TRUE(words) << line;
    // The bundle given here is the application's own, which auth list falls back to without --app.
    return runCommand(words.value_or(std::vector<std::string>{}),
                      {dir.path(), "com.tavrillon.zuzudi"});
  }
  // The output of a line that must succeed.
  std::string ok(const std::string& line) {
    CommandResult r = run(line);
    // An EXPECT, since the fatal ASSERT form cannot be used in a function that returns a value.
    // The output is handed back even after a failure.
    EXPECT_EQ(r.status, 0) << line << ": " << r.error;
    return r.output;
  }
  // Goes through ok(), so a failing line is reported here as well. Output without any line gives
  // an empty list.
  std::vector<core::Value> lines(const std::string& line) {
    std::vector<core::Value> out;
    std::string text = ok(line);
    for (std::size_t at = 0; at < text.size();) {
      // Counts on a newline after every line, the last one included, because its place gives both
      // the length of this line and the start of the next.
      std::size_t end = text.find('\n', at);
      out.push_back(*core::parseJson(text.substr(at, end - at)));
      at = end + 1;
    }
    return out;
  }

  core::testing::TempDir dir;
};

struct Line {
  std::string line;
  int status;
  // The whole output of a line that succeeds; for a failing one, a part of its error.
  std::string expected;
};

// The runner is passed in so that a test can trim a result before it is compared, as the one for
// faults does with anchors.
void expectLines(const std::vector<Line>& table,
                 const std::function<CommandResult(const std::string&)>& run) {
  for (const Line& c : table) {
    SCOPED_TRACE(c.line);
    CommandResult r = run(c.line);
    EXPECT_EQ(r.status, c.status) << r.error;
    if (c.status == 0) {
      EXPECT_EQ(r.output, c.expected);
      EXPECT_EQ(r.error, "");
    } else {
      // Only a part of the error is looked for, so a table can name the words that matter and
      // leave the rest of the sentence free.
      EXPECT_NE(r.error.find(c.expected), std::string::npos) << r.error;
      // A failing line prints nothing to its output, so half a result can never be taken for a
      // whole one.
      EXPECT_EQ(r.output, "");
    }
  }
}

// Each kind's line as add prints it and list shows it again, in the units the store keeps.
TEST_F(CommandTest, EachKindAddsItsGoldenLine) {
  // What a line shows when its command names neither --source nor --bundle.
  const std::string tail = R"("source":"Health Tool","bundle":"org.example.healthtool")";
  // The numbers traced: 0.05 s is 50 ms, and 09:05 at +01:00 is 08:05Z; 5.5 mmol/L times 18.0182
  // is 99.1001 mg/dL; 41.84 kJ divided by 4.184 is 10 kcal. Metadata takes its kind from its text,
  // so a=1 is an integer, c=1.5 a fraction and b=x a string. Sleep shows the stage's number as
  // value and its name beside it.
  const std::vector<Line> table = {
      {std::string("add heart-rate 72 at 2026-01-10T08:00Z --uuid ") + kU1, 0,
       std::string(R"({"uuid":")") + kU1 +
           R"(","kind":"heart-rate","type":"HKQuantityTypeIdentifierHeartRate","start":"2026-01-10T08:00:00.000Z","end":"2026-01-10T08:00:00.000Z","value":72.0,"unit":"count/min",)" +
           tail + R"(,"stored":true})" + "\n"},
      // Seconds become milliseconds; a zone offset is taken off.
      {std::string("add hrv 0.05 s at 2026-01-10T09:05:00.250+01:00 --uuid ") + kU2, 0,
       std::string(R"({"uuid":")") + kU2 +
           R"(","kind":"hrv","type":"HKQuantityTypeIdentifierHeartRateVariabilitySDNN","start":"2026-01-10T08:05:00.250Z","end":"2026-01-10T08:05:00.250Z","value":50.0,"unit":"ms",)" +
           tail + R"(,"stored":true})" + "\n"},
      // mmol/L times 18.0182; kilojoules shown as kilocalories.
      {std::string("add blood-glucose 5.5 mmol/L at 2026-01-10T08:10Z --uuid ") + kU3, 0,
       std::string(R"({"uuid":")") + kU3 +
           R"(","kind":"blood-glucose","type":"HKQuantityTypeIdentifierBloodGlucose","start":"2026-01-10T08:10:00.000Z","end":"2026-01-10T08:10:00.000Z","value":99.1001,"unit":"mg/dL",)" +
           tail + R"(,"stored":true})" + "\n"},
      {"add active-energy 41.84 kJ from 2026-01-10T07:00Z to 2026-01-10T08:00Z "
       "--uuid 44444444-2222-4333-8444-555555555555",
       0,
       R"({"uuid":"44444444-2222-4333-8444-555555555555","kind":"active-energy","type":"HKQuantityTypeIdentifierActiveEnergyBurned","start":"2026-01-10T07:00:00.000Z","end":"2026-01-10T08:00:00.000Z","value":10.0,"unit":"kcal",)" +
           tail + R"(,"stored":true})" + "\n"},
      // Every source field, a device and metadata of each kind of value.
      {"add steps 1200 count from 2026-01-10T06:00Z to 2026-01-10T07:00Z --source \"Other App\" "
       "--bundle com.other --source-version 2.1 --product-type Watch6,1 --device \"Ann's Watch\" "
       "--manufacturer Example --model Watch --meta a=1 --meta b=x --meta c=1.5 "
       "--uuid 55555555-2222-4333-8444-555555555555",
       0,
       R"({"uuid":"55555555-2222-4333-8444-555555555555","kind":"steps","type":"HKQuantityTypeIdentifierStepCount","start":"2026-01-10T06:00:00.000Z","end":"2026-01-10T07:00:00.000Z","value":1200.0,"unit":"count","source":"Other App","bundle":"com.other","sourceVersion":"2.1","productType":"Watch6,1","device":{"name":"Ann's Watch","manufacturer":"Example","model":"Watch"},"metadata":{"a":1,"b":"x","c":1.5},"stored":true})"
       "\n"},
      {"add sleep rem from 2026-01-10T03:00Z to 2026-01-10T03:20Z "
       "--uuid 66666666-2222-4333-8444-555555555555",
       0,
       R"({"uuid":"66666666-2222-4333-8444-555555555555","kind":"sleep","type":"HKCategoryTypeIdentifierSleepAnalysis","start":"2026-01-10T03:00:00.000Z","end":"2026-01-10T03:20:00.000Z","value":5,"stage":"rem",)" +
           tail + R"(,"stored":true})" + "\n"},
  };
  expectLines(table, [this](const std::string& l) { return run(l); });

  // Listed by start, then UUID, the same lines without "stored".
  auto listed = lines("list");
  ASSERT_EQ(listed.size(), 6u);
  std::vector<std::string> kinds;
  for (const auto& l : listed) kinds.push_back(l["kind"]);
  // From sleep at 03:00 to blood glucose at 08:10, which is not the order they were added in.
  EXPECT_EQ(kinds, (std::vector<std::string>{"sleep", "steps", "active-energy", "heart-rate", "hrv",
                                             "blood-glucose"}));
  // "stored" tells how one add went and is not part of the object, so a listing leaves it out.
  EXPECT_FALSE(listed[1].contains("stored"));
  EXPECT_EQ(listed[1]["device"]["name"], "Ann's Watch");

  // A blood-pressure reading is one correlation; its members show only in its line.
  auto bp = lines(
      "add blood-pressure 120/80 at 2026-01-10T09:00Z --uuid "
      "77777777-2222-4333-8444-555555555555");
  ASSERT_EQ(bp.size(), 1u);
  EXPECT_EQ(bp[0]["systolic"], 120.0);
  EXPECT_EQ(bp[0]["diastolic"], 80.0);
  EXPECT_EQ(bp[0]["unit"], "mmHg");
  EXPECT_FALSE(bp[0].contains("value"));
  ASSERT_EQ(bp[0]["members"].size(), 2u);
  // The six from before and the correlation make seven; listing the two members as well would make
  // nine.
  EXPECT_EQ(lines("list").size(), 7u);
  auto systolic = lines("query samples bp-systolic");
  ASSERT_EQ(systolic.size(), 1u);
  // The members stand with the systolic one first, and the sample found by its own kind carries
  // the same UUID.
  EXPECT_EQ(systolic[0]["uuid"], bp[0]["members"][0]);
  EXPECT_EQ(systolic[0]["kind"], "bp-systolic");
  EXPECT_EQ(systolic[0]["value"], 120.0);
}

// Bad input is refused whole, with a line that says what, and the store is left as it was.
TEST_F(CommandTest, BadInputChangesNothing) {
  // One object is there from the start, so that the line repeating its UUID has something to
  // collide with and a wrong delete would show.
  ok(std::string("add heart-rate 72 at 2026-01-10T08:00Z --uuid ") + kU1);
  const std::string before = ok("status");
  // Each line breaks one rule. A time may have the right shape and still not exist, such as
  // February 30 or 24:00. Limits are told in the unit of the line, so hrv in seconds stops at 1
  // and blood glucose in mmol/L at 55.5. A reading of 120/120 is refused like 80/120, since the
  // systolic value must be strictly above. For --times, 0 is the least allowed and only lower or
  // unreadable numbers fail.
  const std::vector<Line> table = {
      {"", 2, "wants a command"},
      {"frobnicate", 2, "unknown command 'frobnicate'"},
      {"add pulse 72 at now", 2, "unknown kind 'pulse'"},
      {"add heart-rate 72 at tomorrow", 2, "'tomorrow' is not a time"},
      {"add heart-rate 72 at 2026-02-30T08:00Z", 2, "is not a time"},
      {"add heart-rate 72 at 2026-01-10T24:00Z", 2, "is not a time"},
      {"add heart-rate 72 at -99999999999d", 2,
       "at '-99999999999d' lies outside the years 1900 to 2200"},
      {"add heart-rate 72 at 1899-12-31T23:59:59Z", 2, "outside the years 1900 to 2200"},
      {"add heart-rate 72 from -1h to 2201-01-01T00:00Z", 2, "to '2201-01-01T00:00Z' lies outside"},
      {"add heart-rate -1 at now", 2, "'-1' is not a finite value of at least 0"},
      {"add heart-rate nan at now", 2, "not a finite value"},
      {"add heart-rate inf at now", 2, "not a finite value"},
      {"add heart-rate 72 bpm at now", 2, "'bpm' is not a unit of heart-rate (count/min)"},
      {"add heart-rate 72", 2, "'at TIME' or 'from TIME to TIME'"},
      {"add heart-rate 72 from -1h to -2h", 2, "the end lies before the start"},
      {"add sleep deep at now", 2, "sleep wants 'from TIME to TIME'"},
      {"add sleep nap from -2h to -1h", 2, "is not a sleep stage"},
      {"add sleep 6 from -2h to -1h", 2, "is not a sleep stage"},
      {"add blood-pressure 120 at now", 2, "SYSTOLIC/DIASTOLIC"},
      {"add blood-pressure 120/-80 at now", 2, "not a finite value"},
      // Values no device reports.
      {"add steps 1e20 at now", 2, "'1e20' count is more than a device reports (at most 100000)"},
      {"add heart-rate 1e308 at now", 2, "more than a device reports (at most 300)"},
      {"add hrv 5 s at now", 2, "'5' s is more than a device reports (at most 1)"},
      {"add blood-glucose 200 mmol/L at now", 2, "more than a device reports (at most 55.5)"},
      {"add active-energy 100000 kJ from -1h to now", 2, "more than a device reports"},
      {"add blood-pressure 400/80 at now", 2, "more than a device reports (at most 300)"},
      {"add blood-pressure 80/120 at now", 2, "wants the systolic value above the diastolic"},
      {"add blood-pressure 120/120 at now", 2, "wants the systolic value above the diastolic"},
      {std::string("add heart-rate 80 at now --uuid ") + kU1, 2, "already saved"},
      {"add heart-rate 80 at now --uuid 1234", 2, "'1234' is not a UUID"},
      {"add heart-rate 80 at now --sync-id a", 2, "--sync-id and --sync-version go together"},
      {"add heart-rate 80 at now --sync-id a --sync-version two", 2, "wants a whole number"},
      {"add heart-rate 80 at now --meta novalue", 2, "--meta wants KEY=VALUE"},
      {"add heart-rate 80 at now --colour red", 2, "unknown option --colour"},
      {"add heart-rate 80 at now --source", 2, "--source wants a value"},
      {"add heart-rate 80 at now --source a --source b", 2, "--source is given twice"},
      {"list pulse", 2, "unknown kind 'pulse'"},
      {"list --from soon", 2, "is not a time"},
      {"delete", 2, "delete wants --uuid UUID..., --all or KIND..."},
      {"delete --all heart-rate", 2, "takes no other selection"},
      {std::string("delete --uuid ") + kU1 + " --from -1d", 2, "takes no other selection"},
      {"delete --uuid nope", 2, "is not a UUID"},
      {"query", 2, "query wants samples or anchored"},
      {"query samples", 2, "wants one KIND"},
      {"query samples heart-rate --sort sideways", 2, "--sort wants"},
      {"query samples heart-rate --strict-start --strict-end", 2, "exclude each other"},
      {"query samples heart-rate --limit 0", 2, "--limit wants a whole number of at least 1"},
      {"query anchored heart-rate --anchor bm90IGFuIGFuY2hvcg==", 2, "is not an anchor"},
      {"auth grant all", 2, "auth wants list, allow, deny or reset"},
      {"auth allow", 2, "wants all or NAME"},
      {"auth allow read:pulse", 2, "unknown type name 'read:pulse'"},
      {"fault add explode", 2, "unknown operation 'explode'"},
      {"fault add save --code boom", 2, "unknown code 'boom'"},
      {"fault add save --code not-completed", 2, "not-completed is for authorize only"},
      {"fault add save --times -1", 2, "--times wants a whole number of at least 0"},
      {"fault add save --times x", 2, "--times wants a whole number of at least 0"},
      {"fault clear 99", 2, "no fault 99 is armed"},
      {"device broken", 2, "device wants available or unavailable"},
      {"seed --days 0", 2, "--days wants a whole number of at least 1"},
      {"seed --seed -3", 2, "--seed wants a whole number"},
      {"seed --end 2300-01-01T00:00Z", 2,
       "--end '2300-01-01T00:00Z' lies outside the years 1900 to 2200"},
      {"seed --end 1899-12-31T00:00Z", 2, "lies outside the years 1900 to 2200"},
      {"seed --end 1900-01-10T00:00Z --days 30", 2, "reaches back before the year 1900"},
      {"status now", 2, "status takes nothing more"},
  };
  expectLines(table, [this](const std::string& l) { return run(l); });
  // The status line holds the object and tombstone counts, the sequence, the device flag and the
  // faults, so a refused line that left a trace in any of them shows here.
  EXPECT_EQ(ok("status"), before);
  EXPECT_EQ(lines("list").size(), 1u);
}

TEST_F(CommandTest, ListAndDeleteSelectByStartKindSourceAndSyncIdentifier) {
  ok(std::string("add heart-rate 60 at 2026-01-10T08:00Z --uuid ") + kU1);
  ok(std::string(
         "add heart-rate 61 at 2026-01-10T09:00Z --source Other --bundle com.other --uuid ") +
     kU2);
  ok(std::string("add steps 10 from 2026-01-10T09:00Z to 2026-01-10T10:00Z --uuid ") + kU3);
  ok("add hrv 40 at 2026-01-10T10:00Z --sync-id Tavrillon.r1 --sync-version 1");
  // Reduces a listing to its UUIDs in the order printed, so one comparison checks both the
  // selection and the sorting.
  auto uuids = [&](const std::string& line) {
    std::vector<std::string> out;
    for (const auto& l : lines(line)) out.push_back(l["uuid"]);
    return out;
  };
  // [from, to) by start.
  EXPECT_EQ(uuids("list --from 2026-01-10T08:00Z --to 2026-01-10T09:00Z"),
            (std::vector<std::string>{kU1}));
  // Without --to the range has no end. Both objects start at 09:00, so the UUID decides their
  // order.
  EXPECT_EQ(uuids("list heart-rate steps --from 2026-01-10T09:00Z"),
            (std::vector<std::string>{kU2, kU3}));
  EXPECT_EQ(uuids("list --bundle com.other"), (std::vector<std::string>{kU2}));
  // The quotes keep the blank inside one word. This is the source name an add uses by default, so
  // the reading from Other is left out.
  EXPECT_EQ(uuids("list heart-rate --source \"Health Tool\""), (std::vector<std::string>{kU1}));

  // A selection that matches nothing succeeds with a count of 0; it is not an error.
  EXPECT_EQ(ok("delete hrv --sync-id Tavrillon.other"), "{\"deleted\":0}\n");
  EXPECT_EQ(ok("delete hrv --sync-id Tavrillon.r1"), "{\"deleted\":1}\n");
  EXPECT_EQ(ok("delete heart-rate --bundle com.other"), "{\"deleted\":1}\n");
  EXPECT_EQ(ok(std::string("delete --uuid ") + kU1 + " " + kU3), "{\"deleted\":2}\n");
  // The three deletes before it took all four objects, so nothing is left and no further tombstone
  // is made.
  EXPECT_EQ(ok("delete --all"), "{\"deleted\":0}\n");
  auto stones = lines("list --deleted");
  ASSERT_EQ(stones.size(), 4u);
  // The first object deleted was the hrv reading, yet it stands last and kU1 first: tombstones are
  // not listed in the order of deletion.
  EXPECT_EQ(stones[0]["uuid"], kU1);
  EXPECT_TRUE(stones[0].contains("deleted"));
  // A tombstone drops the value but keeps the metadata and the source, so it can still be found by
  // bundle below.
  EXPECT_FALSE(stones[0].contains("value"));
  EXPECT_EQ(stones[3]["metadata"]["HKMetadataKeySyncIdentifier"], "Tavrillon.r1");
  EXPECT_EQ(uuids("list --deleted --bundle com.other"), (std::vector<std::string>{kU2}));
  auto status = lines("status")[0];
  EXPECT_EQ(status["objects"], 0);
  EXPECT_EQ(status["tombstones"], 4);
}

// A newer sync version replaces the older object (which leaves a tombstone); an older or equal
// one is not stored.
TEST_F(CommandTest, SyncVersionsDecideWhatIsStored) {
  // The same reading is offered as versions 2, 1, 2 and 3 in turn. No UUID is given, so the sync
  // identifier alone ties them together.
  const std::string base = "add blood-glucose 100 at 2026-01-10T08:00Z --sync-id Tavrillon.g1 ";
  EXPECT_EQ(lines(base + "--sync-version 2")[0]["stored"], true);
  // Not storing an older version is no failure: lines() still expects status 0, and only the
  // "stored" field tells.
  EXPECT_EQ(lines(base + "--sync-version 1")[0]["stored"], false);
  EXPECT_EQ(lines(base + "--sync-version 2")[0]["stored"], false);
  auto newer = lines(base + "--sync-version 3")[0];
  EXPECT_EQ(newer["stored"], true);
  EXPECT_EQ(newer["metadata"]["HKMetadataKeySyncVersion"], 3);
  auto kept = lines("list");
  ASSERT_EQ(kept.size(), 1u);
  // The kept object carries the UUID of the last add, so version 3 took the place of version 2 and
  // did not alter it.
  EXPECT_EQ(kept[0]["uuid"], newer["uuid"]);
  auto stones = lines("list --deleted");
  ASSERT_EQ(stones.size(), 1u);
  // Only the replaced version 2 left a tombstone; the two that were not stored left none.
  EXPECT_EQ(stones[0]["metadata"]["HKMetadataKeySyncVersion"], 2);
}

// The anchor one run prints carries the next run on from there: what was added and what was
// deleted since, then a new anchor.
TEST_F(CommandTest, AnchorsCarryOverBetweenRuns) {
  ok(std::string("add heart-rate 60 at 2026-01-10T08:00Z --uuid ") + kU1);
  auto first = lines("query anchored heart-rate");
  // The one reading, then the anchor that closes the output.
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0]["uuid"], kU1);
  const std::string anchor = first[1]["anchor"];

  ok(std::string("add heart-rate 61 at 2026-01-10T09:00Z --uuid ") + kU2);
  // kU1 was handed out before the first anchor, so the next run must tell that it is gone, while
  // kU2 comes as new.
  ok(std::string("delete --uuid ") + kU1);
  auto next = lines("query anchored heart-rate --anchor " + anchor);
  // The added reading, the deletion and the new anchor.
  ASSERT_EQ(next.size(), 3u);
  EXPECT_EQ(next[0]["uuid"], kU2);
  EXPECT_EQ(next[1], core::parseJson(std::string(R"({"deleted":")") + kU1 + "\"}"));
  const std::string last = next[2]["anchor"];
  EXPECT_NE(last, anchor);
  // Nothing since: the anchor alone.
  EXPECT_EQ(lines("query anchored heart-rate --anchor " + last).size(), 1u);
  // A limit cuts the list and the anchor goes on after what was handed out.
  ok(std::string("add heart-rate 62 at 2026-01-10T10:00Z --uuid ") + kU3);
  // Starts again from the first anchor, behind which now lie kU2, the deletion of kU1 and kU3. A
  // limit of 1 hands out one of them and an anchor placed right after it.
  auto limited = lines("query anchored heart-rate --anchor " + anchor + " --limit 1");
  ASSERT_EQ(limited.size(), 2u);
  auto rest = lines("query anchored heart-rate --anchor " + std::string(limited[1]["anchor"]));
  // The two entries that the limit held back, and an anchor. The added reading comes before the
  // deletion here, although kU1 was deleted before kU3 was added.
  ASSERT_EQ(rest.size(), 3u);
  EXPECT_EQ(rest[0]["uuid"], kU3);
  EXPECT_EQ(rest[1]["deleted"], kU1);
}

// Access and queries as a named application: its own objects always, others' once it may read.
TEST_F(CommandTest, AccessAsANamedApplication) {
  ok(std::string("add heart-rate 60 at 2026-01-10T08:00Z --uuid ") + kU1);
  ok(std::string("add heart-rate 61 at 2026-01-10T09:00Z --bundle com.a --uuid ") + kU2);
  // The closing line of an anchored query has no UUID and is written as "anchor", so the
  // comparison covers its place as well.
  auto seen = [&](const std::string& line) {
    std::vector<std::string> out;
    for (const auto& l : lines(line)) out.push_back(l.contains("uuid") ? l["uuid"] : "anchor");
    return out;
  };
  // Nothing has been allowed yet, so com.a gets its own reading and the other one is left out
  // without an error.
  EXPECT_EQ(seen("query samples heart-rate --app com.a"), (std::vector<std::string>{kU2}));
  EXPECT_EQ(seen("query samples heart-rate"), (std::vector<std::string>{kU1, kU2}));
  // A prefix limits a name to one direction. Blood pressure stands for its two members, which is
  // why both bp types show as authorized for writing below.
  ok("auth allow --app com.a read:heart-rate write:blood-pressure");
  EXPECT_EQ(seen("query samples heart-rate --app com.a --sort -start"),
            (std::vector<std::string>{kU2, kU1}));
  // The reading from the other source is part of an anchored query as well once reading is
  // allowed.
  EXPECT_EQ(seen("query anchored heart-rate --app com.a"),
            (std::vector<std::string>{kU1, kU2, "anchor"}));

  // Takes the option with its leading blank, because the text is joined straight onto the command.
  // Each entry is the name, the write status and the read status, in the order printed.
  auto statuses = [&](const std::string& app) {
    std::vector<std::string> out;
    for (const auto& l : lines("auth list" + app)) {
      out.push_back(std::string(l["name"]) + " " + std::string(l["write"]) + " " +
                    std::string(l["read"]));
    }
    return out;
  };
  EXPECT_EQ(
      statuses(" --app com.a"),
      (std::vector<std::string>{
          "heart-rate notDetermined authorized", "bp-systolic authorized notDetermined",
          "bp-diastolic authorized notDetermined", "blood-glucose notDetermined notDetermined",
          "hrv notDetermined notDetermined", "steps notDetermined notDetermined",
          "active-energy notDetermined notDetermined", "sleep notDetermined notDetermined"}));
  // Without --app: the application's own bundle.
  EXPECT_EQ(lines("auth list")[0]["app"], "com.tavrillon.zuzudi");
  ok("auth deny --app com.a all");
  // The types come in the fixed order of the full list above, where hrv is the fifth and so has
  // index 4.
  EXPECT_EQ(statuses(" --app com.a")[4], "hrv denied denied");
  // Resets one direction only: writing goes back to not determined, while reading stays denied.
  ok("auth reset --app com.a write:hrv");
  EXPECT_EQ(statuses(" --app com.a")[4], "hrv notDetermined denied");
  EXPECT_EQ(seen("query samples heart-rate --app com.a"), (std::vector<std::string>{kU2}));
  // Another application's access stays as it was.
  EXPECT_EQ(statuses("")[0], "heart-rate notDetermined notDetermined");
}

// Faults hit the application they name (every one without --app) for as many replies as asked,
// and answer their code; the tool itself meets none.
TEST_F(CommandTest, FaultsHitNamedApplications) {
  // The number printed is the one fault clear takes. No code is given here, and the list below
  // shows the one used instead.
  EXPECT_EQ(ok("fault add samples --app com.a --times 1"), "{\"fault\":1}\n");
  // --times 0 is the standing fault that no --times gives.
  EXPECT_EQ(ok("fault add anchored --type heart-rate --code authorization-denied --times 0"),
            "{\"fault\":2}\n");
  EXPECT_EQ(ok("fault add authorize --code not-completed"), "{\"fault\":3}\n");
  EXPECT_EQ(
      ok("fault list"),
      "{\"fault\":1,\"operation\":\"samples\",\"app\":\"com.a\",\"times\":1,\"code\":"
      "\"database-inaccessible\"}\n"
      "{\"fault\":2,\"operation\":\"anchored\",\"type\":\"HKQuantityTypeIdentifierHeartRate\","
      "\"code\":\"authorization-denied\"}\n"
      "{\"fault\":3,\"operation\":\"authorize\",\"code\":\"not-completed\"}\n");
  // The order counts. The second line uses up the single reply of fault 1, so the same query
  // succeeds right after it. Fault 2 names a type but no application: steps pass it by, and com.b
  // meets it each time.
  const std::vector<Line> table = {
      {"query samples heart-rate --app com.b", 0, ""},
      {"query samples heart-rate --app com.a", 1, "The health database is inaccessible."},
      {"query samples heart-rate --app com.a", 0, ""},  // used up
      {"query anchored steps --app com.a", 0, ""},      // another type
      {"query anchored heart-rate --app com.b", 1, "Authorization is denied."},
      {"query anchored heart-rate --app com.b", 1, "Authorization is denied."},  // until cleared
  };
  expectLines(table, [this](const std::string& l) {
    CommandResult r = run(l);
    // The anchor line of a successful anchored query is not what this table is about.
    if (r.status == 0 && r.output.rfind("{\"anchor\"", 0) == 0) r.output.clear();
    return r;
  });
  // Fault 2 still stands at this point, yet the query is run without --app, as the tool itself.
  EXPECT_EQ(run("query anchored heart-rate").status, 0);
  ok("fault clear 2");
  EXPECT_EQ(run("query anchored heart-rate --app com.b").status, 0);
  // Without a number, fault clear takes whatever is left, here the fault on authorize among them.
  ok("fault clear");
  EXPECT_EQ(ok("fault list"), "");
  EXPECT_EQ(lines("status")[0]["faults"], 0);
}

TEST_F(CommandTest, StatusAndDeviceFlag) {
  EXPECT_EQ(ok("status"),
            "{\"objects\":0,\"tombstones\":0,\"sequence\":0,\"available\":true,\"faults\":0,"
            "\"backgroundDelivery\":[]}\n");
  ok("device unavailable");
  EXPECT_EQ(lines("status")[0]["available"], false);
  // An application's query then fails as the store answers it.
  CommandResult r = run("query samples heart-rate --app com.a");
  // The line is well formed and it is the store that refuses, so the status is 1 and not 2.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.error, "Health data is unavailable on this device.");
  ok("device available");
  EXPECT_EQ(lines("status")[0]["available"], true);
}

// The tool on a file a store of the first layout left: its first run takes the file to this
// build's layout, and every line answers as it did on the file before.
TEST_F(CommandTest, AFileOfTheFirstLayoutAnswersAsItDid) {
  // A reading of a year that ends in the window, one in it and one before it.
  ok(std::string("add heart-rate 60 from 2025-01-10T08:00Z to 2026-01-10T08:30Z --uuid ") + kU1);
  ok(std::string("add heart-rate 61 at 2026-01-10T09:00Z --uuid ") + kU2);
  ok(std::string("add heart-rate 62 at 2026-01-01T09:00Z --uuid ") + kU3);
  // The window queries meet the reading that began a year before the window, the sorted one also
  // checks order and limit, and status compares the counts and the sequence.
  const char* table[] = {
      "query samples heart-rate --from 2026-01-10T00:00Z",
      "query samples heart-rate --from 2026-01-10T00:00Z --sort -end --limit 1",
      "list heart-rate",
      "status",
  };
  std::map<std::string, std::string> before;
  for (const char* line : table) before[line] = ok(line);
  // kU1 starts in 2025 but ends inside the window at 08:30 and is found with kU2; kU3 ended nine
  // days before it. A sample need only reach into the window, unlike with list --from, which goes
  // by the start.
  ASSERT_EQ(lines(table[0]).size(), 2u);

  testing::PlantingConnection file(dir.path() / "platform" / "health.sqlite");
  // The answers above must be taken before this step, because the first run after it changes the
  // layout again.
  file.backToLayoutOne();
  // The first line meets the old layout and converts it; the others then run on the converted file
  // and must answer the same.
  for (const char* line : table) EXPECT_EQ(ok(line), before[line]) << line;
  // No line of the table adds or deletes anything, so reading alone is enough to bring the file to
  // the new layout.
  EXPECT_EQ(file.integer("PRAGMA user_version"), detail::Database::kSchemaVersion);
}

TEST_F(CommandTest, AStoreThatCannotBeOpenedFailsWithItsDescription) {
  // "platform" is a file, so the store's folder cannot be made.
  std::ofstream(dir / "platform") << "not a folder";
  // Listing, counting, writing and access all need the store and must fail alike, with one
  // description.
  for (const char* line : {"list", "status", "add heart-rate 60 at now", "auth list"}) {
    SCOPED_TRACE(line);
    CommandResult r = run(line);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.error, "The health database is inaccessible.");
  }
  // Bad input is still bad input.
  EXPECT_EQ(run("add pulse 60 at now").status, 2);
}

TEST_F(CommandTest, SeedIsReproducibleAndRealistic) {
  // The end is given as a fixed time, so the result does not depend on when the test runs.
  const std::string line = "seed --seed 1 --days 7 --end 2026-01-10T12:00Z";
  auto added = lines(line);
  // The command prints a single line for the whole seeding, not one for each object.
  ASSERT_EQ(added.size(), 1u);
  const std::string first = ok("list");
  // A folder of its own gives a second, empty store, so equal results can come only from the
  // options and not from objects already there.
  core::testing::TempDir other;
  CommandResult again = runCommand(*splitCommandWords(line), {other.path(), ""});
  ASSERT_EQ(again.status, 0);
  // The first output was parsed, so it is written out again as JSON and given back the newline
  // that ended it.
  EXPECT_EQ(again.output, core::dumpJson(added[0]) + "\n");
  CommandResult otherList = runCommand({"list"}, {other.path(), ""});
  // The listings agree in every byte, UUIDs included. The UUIDs thus come from the seed too, which
  // is why seeding the same store twice is refused.
  EXPECT_EQ(otherList.output, first);
  // The same seed again in the same store: its objects are already there.
  EXPECT_EQ(run(line).status, 2);

  std::map<std::string, int> perKind;
  std::map<int, int> stages;
  for (const auto& l : lines("list")) {
    perKind[l["kind"]]++;
    if (l["kind"] == "sleep") stages[l["value"]]++;
    // These times have a fixed width and are in UTC, so comparing them as text compares them as
    // times.
    EXPECT_GE(std::string(l["start"]), "2026-01-03T12:00:00.000Z");
    EXPECT_LE(std::string(l["end"]), "2026-01-10T12:00:00.000Z");
  }
  // Heart rate every ten minutes over the week, both ends included.
  EXPECT_EQ(perKind["heart-rate"], 7 * 24 * 6 + 1);
  EXPECT_GT(perKind["steps"], 7 * 12);
  // Each step count is expected to have its active energy, so the two numbers must match exactly.
  EXPECT_EQ(perKind["steps"], perKind["active-energy"]);
  EXPECT_GE(perKind["hrv"], 7 * 3);
  EXPECT_EQ(stages[0], 7);  // one night in bed a day
  // More than 7 in seven nights means that each of these stages comes back within at least one
  // night.
  for (int stage : {3, 4, 5}) EXPECT_GT(stages[stage], 7) << stage;
  EXPECT_GT(stages[2], 0);
}

TEST(CommandTimeTest, TimesReadAgainstNow) {
  const core::Date now{1768046400};  // 2026-01-10T12:00:00Z
  // Texts without a zone are read in the machine's own. Their expected values are worked out with
  // the same calendar, so the test passes in any time zone.
  core::Calendar local;
  const auto localAt = [&](int y, int mo, int d, int h, int mi) {
    return *local.date({y, mo, d, h, mi, 0, 0});
  };
  struct Case {
    const char* text;
    std::optional<core::Date> expected;
  };
  // A sign holds for all the parts after it: -1d2h goes back 86400 + 7200 = 93600 seconds. Without
  // a sign the offset points ahead, so 1.5h adds 5400. Both 09:00+01:00 and 03:00-05:00 come to
  // 08:00Z. Among the refused ones, -90 has no unit, @7:00 lacks its leading zero, 2025 has no
  // February 29, and a time followed by other text is not read in part.
  const std::vector<Case> cases = {
      {"now", now},
      {"-90m", now.addingTimeInterval(-5400)},
      {"-1d2h", now.addingTimeInterval(-93600)},
      {"+30s", now.addingTimeInterval(30)},
      {"1.5h", now.addingTimeInterval(5400)},
      {"-1w", now.addingTimeInterval(-7 * 86400)},
      {"@07:00", localAt(local.components(now).year, local.components(now).month,
                         local.components(now).day, 7, 0)},
      {"2026-01-10T08:00Z", core::Date{1768032000}},
      {"2026-01-10T08:00:30.5Z", core::Date{1768032030.5}},
      {"2026-01-10T09:00+01:00", core::Date{1768032000}},
      {"2026-01-10T03:00-05:00", core::Date{1768032000}},
      {"2026-01-10", localAt(2026, 1, 10, 0, 0)},
      {"2026-01-10T08:00", localAt(2026, 1, 10, 8, 0)},
      {"2024-02-29T00:00Z", core::Date{1709164800}},
      {"", std::nullopt},
      {"soon", std::nullopt},
      {"-", std::nullopt},
      {"-90", std::nullopt},
      {"-90x", std::nullopt},
      {"--1d", std::nullopt},
      {"@7:00", std::nullopt},
      {"@24:00", std::nullopt},
      {"x@07:00", std::nullopt},
      {"2026-13-01", std::nullopt},
      {"2025-02-29", std::nullopt},
      {"2026-01-10T08", std::nullopt},
      {"2026-01-10T08:00:61Z", std::nullopt},
      {"2026-01-10T08:00.Z", std::nullopt},
      {"2026-01-10T08:00+1", std::nullopt},
      {"2026-01-10T08:00Zjunk", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Text that cannot be read gives no value at all, never a nearby time.
    EXPECT_EQ(parseCommandTime(c.text, now), c.expected);
  }
  // The day of now + the offset, at the local clock time.
  const core::Date yesterday = now.addingTimeInterval(-86400);
  // The offset picks the day and the clock time then replaces the hour, so 12:00Z less one day
  // becomes 23:00 local time on that day.
  EXPECT_EQ(parseCommandTime("-1d@23:00", now),
            localAt(local.components(yesterday).year, local.components(yesterday).month,
                    local.components(yesterday).day, 23, 0));

  EXPECT_EQ(formatCommandTime(core::Date{1768032000}), "2026-01-10T08:00:00.000Z");
  // Rounded to the nearest millisecond: 0.2506 s gives .251, where cutting off would give .250.
  EXPECT_EQ(formatCommandTime(core::Date{1768032000.2506}), "2026-01-10T08:00:00.251Z");
  // Before 1970 the second must be rounded down: -0.5 is second -1 plus 500 ms. Rounding toward
  // zero would give midnight with a negative fraction.
  EXPECT_EQ(formatCommandTime(core::Date{-0.5}), "1969-12-31T23:59:59.500Z");
}

TEST(CommandWordsTest, QuotesKeepBlanksAndAccessNamesSelectDirections) {
  // Outside quotes a backslash stands for itself, so it stays in the third word. Inside quotes,
  // one before a quote mark keeps that mark in the word.
  EXPECT_EQ(splitCommandWords("  add  \"Two words\" a\\b \"say \\\"hi\\\"\" "),
            (std::vector<std::string>{"add", "Two words", "a\\b", "say \"hi\""}));
  EXPECT_EQ(splitCommandWords(""), std::vector<std::string>{});
  // An unclosed quote gives no list, which keeps it apart from the empty line above, whose list is
  // merely empty.
  EXPECT_EQ(splitCommandWords("add \"open"), std::nullopt);

  std::string error;
  auto both = accessSelection(
      {"blood-pressure", "read:sleep", "write:HKQuantityTypeIdentifierStepCount"}, error);
  // A bare name selects both directions, a prefix just one. Blood pressure becomes its two members
  // in each direction, and a full type identifier is taken as well as a kind's name.
  ASSERT_TRUE(both) << error;
  EXPECT_EQ(both->write,
            (std::set<std::string>{kBloodPressureSystolic, kBloodPressureDiastolic, kStepCount}));
  EXPECT_EQ(both->read, (std::set<std::string>{kBloodPressureSystolic, kBloodPressureDiastolic,
                                               kSleepAnalysis}));
  EXPECT_EQ(accessSelection({"read:bp-diastolic"}, error)->read,
            (std::set<std::string>{kBloodPressureDiastolic}));
  // One unknown name refuses the whole selection, although heart-rate before it is good, and the
  // error quotes the name at fault.
  EXPECT_FALSE(accessSelection({"heart-rate", "write:"}, error));
  EXPECT_EQ(error, "unknown type name 'write:'");
}

}  // namespace
}  // namespace healthstore
