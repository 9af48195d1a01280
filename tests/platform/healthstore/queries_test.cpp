/*
 * Runs sample, anchored and observer queries against a store on disk and checks which samples come
 * back, in what order, and how anchors move. An anchored query takes the anchor of an earlier one
 * and returns the additions and deletions since, along with a new anchor, so those tests are
 * chains in which each step depends on the one before. Most data is saved through the store; one
 * test plants rows directly in its file to make a long read.
 */
#include <mutex>

#include "platform/core/dispatch_queue.h"
#include "platform/healthstore/testing.h"
#include "tests/platform/healthstore/planting.h"
#include "tests/platform/healthstore/store_fixture.h"

namespace healthstore::testing {
namespace {

class QueryTest : public StoreTest {
 protected:
  void SetUp() override {
    grant("com.example.app", {kHeartRate, kStepCount});
    store = open();
  }
  std::unique_ptr<HealthStore> store;
};

TEST_F(QueryTest, SampleQueriesSortLimitAndFilter) {
  // Starts 0, 300, 100, 200 with ends that order them differently.
  auto a = quantity(kHeartRate, 60, "count/min", kT0 + 0, kT0 + 1000);
  auto b = quantity(kHeartRate, 61, "count/min", kT0 + 300, kT0 + 310);
  auto c = quantity(kHeartRate, 62, "count/min", kT0 + 100, kT0 + 500);
  auto d = quantity(kHeartRate, 63, "count/min", kT0 + 200, kT0 + 200);
  ASSERT_TRUE(save(*store, {a, b, c, d}).success);
  // A sample of another type in the same store: it must not turn up in any of the heart-rate
  // results below.
  ASSERT_TRUE(save(*store, quantity(kStepCount, 100, "count", kT0)).success);

  struct Case {
    const char* name;
    std::optional<Predicate> predicate;
    std::vector<SortDescriptor> sort;
    std::size_t limit;
    std::vector<std::string> expected;
  };
  // A limit of 0 means no limit; otherwise the cut comes after filtering and sorting, so
  // descending by start with limit 2 gives the starts 300 and 200. In the range from 310, b still
  // counts because it ends exactly there, while d, which ended at 200, is out. The strict range
  // [100, 300) leaves out b, which starts at 300.
  const Case cases[] = {
      {"store order", std::nullopt, {}, 0, {a->uuid(), b->uuid(), c->uuid(), d->uuid()}},
      {"start ascending",
       std::nullopt,
       {{SortKey::startDate, true}},
       0,
       {a->uuid(), c->uuid(), d->uuid(), b->uuid()}},
      {"start descending, two",
       std::nullopt,
       {{SortKey::startDate, false}},
       2,
       {b->uuid(), d->uuid()}},
      {"end ascending",
       std::nullopt,
       {{SortKey::endDate, true}},
       0,
       {d->uuid(), b->uuid(), c->uuid(), a->uuid()}},
      {"end descending",
       std::nullopt,
       {{SortKey::endDate, false}},
       0,
       {a->uuid(), c->uuid(), b->uuid(), d->uuid()}},
      {"reaching into [250, 400)",
       Predicate::samplesWithDates(at(kT0 + 250), at(kT0 + 400)),
       {{SortKey::startDate, true}},
       0,
       {a->uuid(), c->uuid(), b->uuid()}},
      {"reaching into [310, open), store order",
       Predicate::samplesWithDates(at(kT0 + 310), std::nullopt),
       {},
       0,
       {a->uuid(), b->uuid(), c->uuid()}},
      {"reaching into [310, open), store order, two",
       Predicate::samplesWithDates(at(kT0 + 310), std::nullopt),
       {},
       2,
       {a->uuid(), b->uuid()}},
      {"starting in [100, 300)",
       Predicate::samplesWithDates(at(kT0 + 100), at(kT0 + 300), kQueryOptionStrictStartDate),
       {{SortKey::startDate, true}},
       0,
       {c->uuid(), d->uuid()}},
      {"ending before 400, open start",
       Predicate::samplesWithDates(std::nullopt, at(kT0 + 400), kQueryOptionStrictEndDate),
       {{SortKey::startDate, true}},
       0,
       {d->uuid(), b->uuid()}},
      {"by UUIDs and dates",
       Predicate::andPredicate(
           {Predicate::objectsWithUUIDs({a->uuid(), b->uuid()}),
            Predicate::samplesWithDates(at(kT0 + 250), std::nullopt, kQueryOptionStrictStartDate)}),
       {},
       0,
       {b->uuid()}},
      {"by source", Predicate::objectsFromSources({"com.example.app"}), {}, 1, {a->uuid()}},
      {"by another source", Predicate::objectsFromSources({"com.example.other"}), {}, 0, {}},
  };
  for (const auto& c : cases) {
    auto out = samples(*store, kHeartRate, c.predicate, c.sort, c.limit);
    EXPECT_FALSE(out.error) << c.name;
    EXPECT_EQ(uuids(out.samples), c.expected) << c.name;
  }
}

// Sample queries read side by side, but answer in the order they were given: a long read holds
// back the short ones given after it.
TEST_F(QueryTest, SampleQueriesAnswerInTheOrderTheyWereGiven) {
  // The temporary connection closes at the end of this statement, before the store writes to the
  // same file. Its 20,000 rows make a heart-rate query a long read, while a step-count query has a
  // single row to fetch.
  PlantingConnection(HealthStore::fileIn(dir.path()))
      .run(
          "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 19999) "
          "INSERT INTO objects(uuid, type, start, end, value, unit, source_name, bundle, seq, "
          "added) SELECT 'HR-' || i, '" +
          std::string(kHeartRate) + "', " + number(kT0) + " + i, " + number(kT0) +
          " + i, 70, 'count/min', 'Watch', 'com.example.app', 1 + i, 0 FROM n");
  ASSERT_TRUE(save(*store, quantity(kStepCount, 100, "count", kT0)).success);

  // Set before the first query is given, so all six replies gather before any handler runs and the
  // order they are released in can be checked.
  holdReplies(Operation::samples);
  std::mutex mutex;
  std::vector<std::string> answered;
  std::vector<std::string> asked;
  for (int i = 0; i < 3; ++i) {
    // Long and short reads alternate, so each step-count query follows a heart-rate query that
    // takes longer to read. Answering by completion could put the short ones first.
    for (const char* typeId : {kHeartRate, kStepCount}) {
      const std::string name = std::string(typeId) + " " + std::to_string(i);
      asked.push_back(name);
      store->execute(std::make_shared<SampleQuery>(
          type(typeId), std::nullopt, 0, std::vector<SortDescriptor>{},
          [&mutex, &answered, name](std::shared_ptr<SampleQuery>, SampleList,
                                    std::optional<Error>) {
            std::lock_guard lock(mutex);
            answered.push_back(name);
          }));
    }
  }
  ASSERT_TRUE(waitForHeldReplies(Operation::samples, asked.size()));
  // One after another, oldest first: in the order they were handed over.
  EXPECT_EQ(releaseReplies(Operation::samples), asked.size());
  // The handlers write to answered and lock mutex by reference, so they must have finished before
  // the result is compared and these locals go out of scope.
  ASSERT_TRUE(core::DispatchQueue::waitForNoWork());
  std::lock_guard lock(mutex);
  EXPECT_EQ(answered, asked);
}

TEST_F(QueryTest, AnchoredQueriesReportAdditionsAndTombstonesAfterTheAnchor) {
  // Even over an empty store a query without an anchor returns one, which serves as the starting
  // point for the additions below.
  auto first = anchored(*store, kHeartRate, std::nullopt);
  ASSERT_TRUE(first.anchor);
  EXPECT_TRUE(first.samples.empty());

  auto a = heartRate(60, kT0);
  auto b = heartRate(61, kT0 + 100);
  ASSERT_TRUE(save(*store, {a, b}).success);
  ASSERT_TRUE(save(*store, quantity(kStepCount, 5, "count", kT0)).success);
  // The step count was saved after the anchor as well, but the query reports only its own type.
  auto second = anchored(*store, kHeartRate, first.anchor);
  EXPECT_EQ(uuids(second.samples), (std::vector<std::string>{a->uuid(), b->uuid()}));
  EXPECT_TRUE(second.deleted.empty());

  ASSERT_EQ(remove(*store, kHeartRate, Predicate::objectWithUUID(a->uuid())).count, 1u);
  auto c = heartRate(62, kT0 + 200);
  ASSERT_TRUE(save(*store, c).success);
  // Sample a was already reported before this anchor and has been deleted since, so it now appears
  // only as a tombstone, beside the newly added c.
  auto third = anchored(*store, kHeartRate, second.anchor);
  EXPECT_EQ(uuids(third.samples), std::vector<std::string>{c->uuid()});
  ASSERT_EQ(third.deleted.size(), 1u);
  EXPECT_EQ(third.deleted[0].uuid, a->uuid());

  auto nothing = anchored(*store, kHeartRate, third.anchor);
  EXPECT_TRUE(nothing.samples.empty());
  EXPECT_TRUE(nothing.deleted.empty());
  // With nothing new the anchor comes back equal to the one given, which lets a caller tell that
  // it has caught up.
  EXPECT_EQ(nothing.anchor, third.anchor);

  // Without an anchor: what is there now, no deletions.
  auto all = anchored(*store, kHeartRate, std::nullopt);
  EXPECT_EQ(uuids(all.samples), (std::vector<std::string>{b->uuid(), c->uuid()}));
  EXPECT_TRUE(all.deleted.empty());
}

TEST_F(QueryTest, AnchorsSurviveReopeningAndAnotherStoresAnchorCountsAsNone) {
  auto a = heartRate(60, kT0);
  ASSERT_TRUE(save(*store, a).success);
  // The anchor is kept only in its archived form while the store is closed, as an application
  // would carry it from one run to the next.
  const auto archived = anchored(*store, kHeartRate, std::nullopt).anchor->archivedData();
  store.reset();
  closeControl();

  store = open();
  auto b = heartRate(61, kT0 + 1);
  ASSERT_TRUE(save(*store, b).success);
  auto anchor = QueryAnchor::fromArchivedData(archived);
  ASSERT_TRUE(anchor);
  EXPECT_EQ(uuids(anchored(*store, kHeartRate, anchor).samples),
            std::vector<std::string>{b->uuid()});

  // This leaves a tombstone that a valid anchor from before the deletion would report. Its absence
  // below shows that the foreign anchors are treated as no anchor at all.
  ASSERT_EQ(remove(*store, kHeartRate, Predicate::objectWithUUID(a->uuid())).count, 1u);
  // The first anchor has a usable sequence but another store's identifier; the second has this
  // store's identifier but a sequence beyond what its few changes have reached. The anchor
  // returned for either belongs to this store again.
  for (const auto& foreign : {QueryAnchor("ANOTHER-STORE", anchor->sequence()),
                              QueryAnchor(anchor->storeIdentifier(), 999)}) {
    auto out = anchored(*store, kHeartRate, foreign);
    EXPECT_EQ(uuids(out.samples), std::vector<std::string>{b->uuid()});
    EXPECT_TRUE(out.deleted.empty());
    EXPECT_EQ(out.anchor->storeIdentifier(), anchor->storeIdentifier());
  }
}

TEST_F(QueryTest, ALimitCutsAdditionsAndDeletionsAtOnePointAndTheRestFollows) {
  auto a = heartRate(60, kT0);
  auto b = heartRate(61, kT0 + 1);
  auto c = heartRate(62, kT0 + 2);
  // Taken before anything is saved, so every change made below lies after it.
  auto start = anchored(*store, kHeartRate, std::nullopt).anchor;
  ASSERT_TRUE(save(*store, {a, b}).success);
  ASSERT_EQ(remove(*store, kHeartRate, Predicate::objectWithUUID(a->uuid())).count, 1u);
  ASSERT_TRUE(save(*store, c).success);

  std::vector<std::string> added, deleted;
  auto anchor = start;
  // Three changes are left to report: b, the tombstone of a, and c. At one per round they take
  // three rounds, and a fourth returns the same anchor and ends the loop. Ten is only a ceiling,
  // in case the anchor keeps moving.
  for (int round = 0; round < 10; ++round) {
    auto out = anchored(*store, kHeartRate, anchor, std::nullopt, 1);
    // The limit covers additions and deletions together, not each list separately.
    ASSERT_LE(out.samples.size() + out.deleted.size(), 1u);
    for (const auto& s : out.samples) added.push_back(s->uuid());
    for (const auto& d : out.deleted) deleted.push_back(d.uuid);
    if (out.anchor == anchor) break;
    anchor = out.anchor;
  }
  // a came and went after the start anchor: only its tombstone is left to report.
  EXPECT_EQ(added, (std::vector<std::string>{b->uuid(), c->uuid()}));
  EXPECT_EQ(deleted, std::vector<std::string>{a->uuid()});
}

TEST_F(QueryTest, AnAnchoredQueryFromARecentAnchorReadsOnlyWhatChangedSince) {
  // Readings ten minutes apart, with values running from 60 to 89 and then starting over.
  auto history = [](int count) {
    std::vector<std::shared_ptr<const Sample>> out;
    for (int i = 0; i < count; ++i) out.push_back(heartRate(60 + i % 30, kT0 + i * 600.0));
    return out;
  };
  // Three readings added and two removed after the anchor, over a short and a long history.
  auto stepsFromAnchor = [&](const std::vector<std::shared_ptr<const Sample>>& stored) {
    // Taken after the history was saved, so the stored samples lie before the anchor and only the
    // changes below count as new.
    auto anchor = anchored(*store, kHeartRate, std::nullopt).anchor;
    auto added = history(3);
    EXPECT_TRUE(save(*store, added).success);
    // The removed readings come from the history before the anchor, so they are reported as two
    // tombstones and do not cancel out any of the three additions.
    for (int i : {0, 1}) {
      EXPECT_EQ(remove(*store, kHeartRate, Predicate::objectWithUUID(stored[i]->uuid())).count, 1u);
    }
    auto out = anchored(*store, kHeartRate, anchor);
    EXPECT_EQ(uuids(out.samples), uuids(added));
    EXPECT_EQ(out.deleted.size(), 2u);
    // Read straight after the anchored query, so the steps are those of that query and not of the
    // one that fetched the anchor.
    return lastQueryCost(Operation::anchored).steps;
  };
  const auto shortHistory = history(100);
  ASSERT_TRUE(save(*store, shortHistory).success);
  const std::int64_t fromShort = stepsFromAnchor(shortHistory);
  const auto longHistory = history(2000);
  ASSERT_TRUE(save(*store, longHistory).success);
  const std::int64_t fromLong = stepsFromAnchor(longHistory);
  // The second history is about twenty times as long, while the changes after the anchor are the
  // same in number. Reading through the whole history would go far past twice the steps; the
  // factor of two leaves room for small differences.
  EXPECT_LT(fromLong, 2 * fromShort)
      << fromShort << " steps over 100 samples, " << fromLong << " over 2100";
}

TEST_F(QueryTest, TombstonesMatchAsTheirObjectDidAndFollowReadAccess) {
  grant("com.example.other", {kHeartRate});
  auto other = open("com.example.other");
  auto start = anchored(*store, kHeartRate, std::nullopt).anchor;
  auto early = heartRate(60, kT0);
  auto late = heartRate(61, kT0 + 1000);
  ASSERT_TRUE(save(*other, {early, late}).success);
  // The other application deletes both of its own samples, so what remains after the start anchor
  // is two tombstones.
  ASSERT_EQ(remove(*other, kHeartRate, std::nullopt).count, 2u);

  // A tombstone is still matched by the dates of its sample: early ended at 0, before the range
  // from 500, and late lies at 1000 inside it.
  auto windowed =
      anchored(*store, kHeartRate, start, Predicate::samplesWithDates(at(kT0 + 500), std::nullopt));
  ASSERT_EQ(windowed.deleted.size(), 1u);
  EXPECT_EQ(windowed.deleted[0].uuid, late->uuid());

  ASSERT_TRUE(
      control().setAccess("com.example.app", kHeartRate, std::nullopt, AccessStatus::denied));
  // The anchor is the same as before; only the read access has changed, and the other
  // application's tombstones disappear with it.
  auto unreadable = anchored(*store, kHeartRate, start);
  EXPECT_TRUE(unreadable.deleted.empty()) << "another application's deletions are not told";
}

TEST_F(QueryTest, ExecutedQueriesAreRecordedInOrderUntilReset) {
  samples(*store, kHeartRate);
  // The anchor from this query goes into the next one, so the two records differ only in their
  // last field, which tells whether an anchor was given.
  const auto first = anchored(*store, kStepCount, std::nullopt);
  anchored(*store, kStepCount, first.anchor);
  store->execute(
      std::make_shared<ObserverQuery>(type(kHeartRate), std::nullopt,
                                      [](std::shared_ptr<ObserverQuery>, std::function<void()> done,
                                         std::optional<Error>) { done(); }));
  // Checked straight after execute with no wait for an update, so a query has to be recorded by
  // the time execute returns, not when it is answered.
  EXPECT_EQ(executedQueries(), (std::vector<ExecutedQuery>{
                                   {Operation::samples, kHeartRate, false},
                                   {Operation::anchored, kStepCount, false},
                                   {Operation::anchored, kStepCount, true},
                                   {Operation::observer, kHeartRate, false},
                               }));
  reset();
  EXPECT_TRUE(executedQueries().empty());
}

}  // namespace
}  // namespace healthstore::testing
