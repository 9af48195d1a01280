// The reconcile reads a kind's window in pieces split by end date, and stores each piece as it
// comes while the store reads the next; the window counts as read only once every piece is.

#include <algorithm>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "tests/health/sync_fixture.h"

namespace {

using health_testing::ChangeRecorder;
using health_testing::SyncAnswers;
using health_testing::waitForQueues;
using healthstore::Operation;

class ReconcilePiecesTest : public health_testing::SyncFixture {
 protected:
  ReconcilePiecesTest() : starts(windowPieceStarts()) {
    EXPECT_GE(starts.size(), 3u) << "six months are several pieces";
  }

  std::string heartRate(core::Date from, core::Date to) {
    return saveFrom(watchApp(), healthstore::QuantitySample::make(
                                    *healthstore::SampleType::quantityType(healthstore::kHeartRate),
                                    healthstore::Quantity(healthstore::Unit::countPerMinute(), 66),
                                    from, to));
  }
  // An hour into the piece: inside it, even the last and shortest.
  std::string heartRateIn(std::size_t piece) {
    const auto at = starts[piece].addingTimeInterval(3600);
    return heartRate(at, at);
  }
  std::vector<std::string> platformHeartRates() {
    std::vector<std::string> out;
    const auto objects = control.objects();
    EXPECT_TRUE(objects);
    for (const auto& object : objects.value_or(healthstore::SampleList{})) {
      if (object->sampleType().identifier() == healthstore::kHeartRate)
        out.push_back(object->uuid());
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  static bool holdsAll(const std::vector<std::string>& uuids) {
    const auto local = localUUIDs(Kind::heartRate);
    return std::all_of(uuids.begin(), uuids.end(), [&](const auto& uuid) {
      return std::binary_search(local.begin(), local.end(), uuid);
    });
  }
  static std::size_t lines(const core::LogCapture& log, const std::string& start,
                           const std::string& end = "") {
    const auto all = log.lines();
    return std::count_if(all.begin(), all.end(), [&](const std::string& line) {
      return line.starts_with(start) && line.ends_with(end);
    });
  }
  // The query of the heart rates' piece that starts at `start` fails with `code`.
  static void failPiece(core::Date start, healthstore::ErrorCode code) {
    healthstore::testing::failSampleQueries(
        [start, code](const healthstore::SampleQuery& query) -> std::optional<healthstore::Error> {
          if (query.sampleType().identifier() != healthstore::kHeartRate) return std::nullopt;
          const auto* range =
              std::get_if<healthstore::Predicate::DateRange>(&query.predicate()->clauses()[0]);
          if (!range || range->start != start) return std::nullopt;
          return healthstore::Error::make(code);
        });
  }

  const std::vector<core::Date> starts;
};

// Each piece's samples are in the local store once the piece has answered, before the store's
// answers for the later pieces; a sample deleted after its piece was read goes by the anchored
// query, which starts only after the last piece.
TEST_F(ReconcilePiecesTest, EachPieceIsStoredAsItAnswersAndTheAnchoredQueryWaitsForTheLast) {
  std::vector<std::string> pieces;
  for (std::size_t i = 0; i < starts.size(); ++i) pieces.push_back(heartRateIn(i));
  const std::string doomed = heartRate(starts.back(), starts.back());

  ChangeRecorder changes;
  healthstore::testing::holdReplies(Operation::samples);
  SyncAnswers answers;
  coordinator()->sync(answers.completion(0));
  waitForQueues();
  // Two pieces of each kind are asked at a time, a third only once the first is stored: a window
  // the store reads faster than it is stored is not held whole meanwhile.
  ASSERT_EQ(healthstore::testing::heldReplyCount(Operation::samples), 7 * 2u);
  removeFromStore(doomed);
  // The kinds' pieces were asked in turn, the heart rates' first, each kind's oldest first: one
  // round of seven lets one more heart-rate piece answer.
  for (std::size_t i = 0; i < starts.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(anchoredQueries(), 0u) << "before the window's last piece";
    EXPECT_EQ(healthstore::testing::heldReplyCount(Operation::samples),
              7 * std::min<std::size_t>(2, starts.size() - i));
    ASSERT_EQ(healthstore::testing::releaseReplies(Operation::samples, 7), 7u);
    waitForQueues();
    if (i + 1 == starts.size()) break;  // the anchored query has run too
    auto expected = std::vector<std::string>(pieces.begin(), pieces.begin() + i + 1);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(localUUIDs(Kind::heartRate), expected);
  }
  EXPECT_EQ(anchoredQueries(), 1u);
  healthstore::testing::stopHoldingReplies(Operation::samples);
  waitForQueues();
  ASSERT_EQ(answers.answers().size(), 1u);
  EXPECT_FALSE(answers.answers()[0].error);
  std::sort(pieces.begin(), pieces.end());
  EXPECT_EQ(localUUIDs(Kind::heartRate), pieces);
  EXPECT_EQ(changes.kinds(), (std::vector<std::string>{"heartRate", "heartRate"}))
      << "once for the whole window, once for the anchored query";
}

// Pieces meet where one ends and the next starts: a sample ending exactly there is in the later
// one only, and one ending just before in the earlier. The window's read is whole: what only the
// local store holds in it leaves, in whichever piece it lies.
TEST_F(ReconcilePiecesTest, SamplesEndingOnABoundaryAreReadOnceAndTheWindowIsReadWhole) {
  std::size_t inWindow = 0;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const core::Date at = starts[i];
    heartRate(at, at);
    heartRate(at.addingTimeInterval(-600), at);
    if (i > 0) heartRate(at.addingTimeInterval(-0.001), at.addingTimeInterval(-0.001));
    inWindow += i > 0 ? 3 : 2;
  }
  // Across a whole piece, and from before the window into it.
  heartRate(starts[0].addingTimeInterval(-86400), starts[2].addingTimeInterval(-1));
  inWindow += 1;
  {
    core::LogCapture log;
    ASSERT_EQ(syncNow(), std::nullopt);
    const std::string line = "[HealthKit] Reconciled " + std::to_string(inWindow) + "/" +
                             std::to_string(inWindow) + " heartRate samples";
    EXPECT_TRUE(log.contains(line)) << line;
    EXPECT_EQ(lines(log, "[HealthKit] Reconciled "), 7u) << "one line per kind";
  }
  ASSERT_EQ(localUUIDs(Kind::heartRate), platformHeartRates());

  // Rows no query will tell of, in the first piece, on a boundary and in the last.
  for (const core::Date at : {starts[0].addingTimeInterval(60), starts[1], starts.back()})
    plantLocalHeartRate(70, (kNow - at.secondsSince1970) / 86400);
  comeBackToTheForeground();
  ASSERT_EQ(syncNow(), std::nullopt);
  EXPECT_EQ(localUUIDs(Kind::heartRate), platformHeartRates());
}

// The window's removal keeps what any piece brought. A row another writer changed after its
// piece was stored, so that it now ends in a later piece, is still a sample the platform holds;
// a row no piece brought leaves.
TEST_F(ReconcilePiecesTest, ARowThatNowEndsInAnotherPieceThanItsOwnStays) {
  const std::string moved = heartRateIn(0);
  const auto at = starts[1].addingTimeInterval(7200);
  const std::string unknown = plantLocalHeartRate(70, (kNow - at.secondsSince1970) / 86400).uuid;

  healthstore::testing::holdReplies(Operation::samples);
  healthstore::testing::holdReplies(Operation::anchored);
  SyncAnswers answers;
  coordinator()->sync(answers.completion(0));
  waitForQueues();
  // The first round: the heart rates' first piece.
  ASSERT_EQ(healthstore::testing::releaseReplies(Operation::samples, 7), 7u);
  waitForQueues();
  auto store = Tavrillon_HealthDataStore_QX::shared();
  const auto heart = store->samples(Kind::heartRate);
  const auto row = std::find_if(heart.begin(), heart.end(),
                                [&](const auto& sample) { return sample.uuid == moved; });
  ASSERT_NE(row, heart.end());
  auto changed = *row;
  changed.endDate = starts.back().addingTimeInterval(7200);
  ASSERT_TRUE(store->upsert(changed));

  healthstore::testing::stopHoldingReplies(Operation::samples);
  waitHeld(Operation::anchored, 7);
  EXPECT_TRUE(holdsAll({moved}));
  EXPECT_FALSE(holdsAll({unknown}));
  healthstore::testing::stopHoldingReplies(Operation::anchored);
  waitForQueues();
  ASSERT_EQ(answers.answers().size(), 1u);
  EXPECT_FALSE(answers.answers()[0].error);
}

// A piece whose read fails fails the kind's reconcile: nothing leaves, though the pieces that
// were read are stored; after a batch the local store refused, the rest is only converted. The
// next run reads the window again.
TEST_F(ReconcilePiecesTest, AFailedPieceFailsTheReconcileAndRemovesNothing) {
  for (std::size_t i = 0; i < starts.size(); ++i) heartRateIn(i);
  ASSERT_EQ(syncNow(), std::nullopt);

  const std::size_t last = starts.size() - 1;
  const std::string refused = "The local sample store did not take the samples.";
  struct Case {
    const char* name;
    std::size_t piece;
    bool storeRefuses;  // the local store refuses the first batch, or the piece's read fails
  };
  const Case cases[] = {
      {"the first piece's read", 0, false},
      {"a middle piece's read", last / 2, false},
      {"the last piece's read", last, false},
      {"the first batch stored", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> planted;
    std::vector<std::string> added;
    for (std::size_t i = 0; i < starts.size(); ++i) {
      const auto at = starts[i].addingTimeInterval(7200);
      planted.push_back(plantLocalHeartRate(71, (kNow - at.secondsSince1970) / 86400).uuid);
      added.push_back(heartRateIn(i));
    }
    comeBackToTheForeground();
    const auto code = healthstore::ErrorCode::unavailable;
    if (c.storeRefuses) {
      Tavrillon_HealthDataStore_QX::shared()->failNextCommitForTesting();
    } else {
      failPiece(starts[c.piece], code);
    }

    // What the reconcile left, before the anchored query brings what it missed.
    core::LogCapture log;
    healthstore::testing::holdReplies(Operation::anchored);
    SyncAnswers answers;
    coordinator()->sync(answers.completion(0));
    waitHeld(Operation::anchored, 7);
    EXPECT_TRUE(holdsAll(planted)) << "nothing removed";
    for (std::size_t i = 0; i < starts.size(); ++i) {
      const bool stored = !c.storeRefuses && i != c.piece;
      EXPECT_EQ(holdsAll({added[i]}), stored) << "piece " << i;
    }
    healthstore::testing::stopHoldingReplies(Operation::anchored);
    waitForQueues();
    const auto got = answers.answers();
    ASSERT_EQ(got.size(), 1u);
    const auto& error = got[0].error;
    ASSERT_TRUE(error);
    const std::string failure = c.storeRefuses ? refused : error->localizedDescription();
    if (!c.storeRefuses) {
      EXPECT_EQ(error->storeError()->code, code);
    }
    EXPECT_TRUE(log.contains("[HealthKit] Reconcile heartRate failed: " + failure));
    EXPECT_EQ(lines(log, "[HealthKit] Reconcile heartRate failed"), 1u);
    EXPECT_EQ(lines(log, "[HealthKit] Reconciled ", " heartRate samples"), 0u);
    EXPECT_TRUE(holdsAll(added)) << "the anchored query brought the rest";

    healthstore::testing::failSampleQueries(nullptr);
    ASSERT_EQ(syncNow(), std::nullopt);
    EXPECT_EQ(localUUIDs(Kind::heartRate), platformHeartRates()) << "read again";
  }
}

}  // namespace
