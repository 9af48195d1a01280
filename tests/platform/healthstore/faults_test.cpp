/*
 * Plans failures and checks how stores report them. A test registers a fault through control(),
 * makes a matching call on a store, and expects the chosen error in place of the usual result. A
 * fault names an operation, may be narrowed to a type or an application, and carries a count that
 * runs down as it answers. Stores opened for different applications meet the same faults, so one
 * count can be spent by several of them. A separate route, failSampleQueries, lets a test decide
 * by looking at the query itself, and it comes second to a matching fault.
 */
#include <variant>

#include "tests/platform/healthstore/store_fixture.h"

namespace healthstore::testing {
namespace {

class FaultTest : public StoreTest {
 protected:
  void SetUp() override {
    // Blood glucose is in neither grant, which leaves it for the authorization test to ask for.
    grant("com.example.app", {kHeartRate, kStepCount});
    grant("com.example.other", {kHeartRate});
    store = open();
  }
  // An absent typeId or app matches any type or application, and a times of 0 means no count at
  // all, so the fault stays until cleared. The id passed here is just 0; the one to clear by comes
  // back from addFault.
  Fault fault(Operation op, std::int64_t times, std::optional<ErrorCode> code,
              std::optional<std::string> typeId = std::nullopt,
              std::optional<std::string> app = std::nullopt) {
    return Fault{0, op, std::move(typeId), std::move(app), times, code};
  }
  std::unique_ptr<HealthStore> store;
};

TEST_F(FaultTest, AFaultAnswersForItsOperationTypeAndApplicationUntilUsedUp) {
  // Of the five saves below, only 71 and 72 spend the count of 2. The step count has another type
  // and 70 comes from the tool, so neither is counted, and 73 finds the fault gone.
  ASSERT_TRUE(
      control().addFault(fault(Operation::save, 2, ErrorCode::databaseInaccessible, kHeartRate)));
  auto other = open("com.example.other");
  auto tool = openTool();

  EXPECT_TRUE(save(*store, quantity(kStepCount, 10, "count", kT0)).success) << "another type";
  EXPECT_TRUE(save(*tool, heartRate(70, kT0)).success) << "never the tool";
  auto first = save(*store, heartRate(71, kT0));
  EXPECT_EQ(first.error, Error::make(ErrorCode::databaseInaccessible));
  auto second = save(*other, heartRate(72, kT0));
  EXPECT_EQ(second.error, Error::make(ErrorCode::databaseInaccessible)) << "every application";
  EXPECT_TRUE(save(*store, heartRate(73, kT0)).success) << "used up";
  EXPECT_TRUE(control().faults().empty());
  // The two samples are 70 and 73.
  EXPECT_EQ(samples(*tool, kHeartRate).samples.size(), 2u) << "a failed save stores nothing";
}

TEST_F(FaultTest, EachOperationCanBeHitAndAFaultWithoutCountStaysUntilCleared) {
  auto id = control().addFault(fault(Operation::samples, 0, ErrorCode::authorizationDenied,
                                     std::nullopt, "com.example.app"));
  ASSERT_TRUE(id);
  ASSERT_TRUE(control().addFault(fault(Operation::anchored, 0, ErrorCode::userCanceled)));
  ASSERT_TRUE(control().addFault(fault(Operation::remove, 1, ErrorCode::invalidArgument)));
  ASSERT_TRUE(control().addFault(fault(Operation::background, 1, ErrorCode::unavailable)));
  auto other = open("com.example.other");

  // Repeating the call shows that a times of 0 is not run down by use.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(samples(*store, kHeartRate).error->code, ErrorCode::authorizationDenied);
  }
  EXPECT_FALSE(samples(*other, kHeartRate).error) << "named for another application";
  EXPECT_EQ(anchored(*store, kHeartRate, std::nullopt).error->code, ErrorCode::userCanceled);
  auto removed = remove(*store, kHeartRate, std::nullopt);
  EXPECT_EQ(removed.error->code, ErrorCode::invalidArgument);
  // Searching backwards from position 0 can match only at the very start, so this checks the
  // prefix and leaves the rest of the text free.
  EXPECT_EQ(removed.error->localizedDescription.rfind("Invalid argument: ", 0), 0u);

  Await<Outcome> reply;
  auto set = reply.setter();
  store->enableBackgroundDelivery(type(kHeartRate), BackgroundFrequency::hourly,
                                  [set](bool ok, std::optional<Error> e) {
                                    set({ok, e});
                                  });
  EXPECT_EQ(reply.get().error->code, ErrorCode::unavailable);

  // Four faults were added; the remove and background ones had a count of 1 and are spent, leaving
  // samples and anchored.
  EXPECT_EQ(control().faults().size(), 2u);
  EXPECT_TRUE(control().clearFaults(*id));
  // Clearing an id a second time reports false because nothing is left under it.
  EXPECT_FALSE(control().clearFaults(*id));
  EXPECT_FALSE(samples(*store, kHeartRate).error);
  EXPECT_TRUE(control().clearFaults());
  EXPECT_TRUE(control().faults().empty());
}

TEST_F(FaultTest, AnAuthorizationNotCompletedFailsWithoutAnError) {
  // Faults for the same operation answer in the order they were added: first the one without a
  // code, giving success false and no error, then the cancellation.
  ASSERT_TRUE(control().addFault(fault(Operation::authorize, 1, std::nullopt)));
  ASSERT_TRUE(control().addFault(fault(Operation::authorize, 1, ErrorCode::userCanceled)));
  for (std::optional<Error> expected :
       {std::optional<Error>{}, std::optional<Error>{Error::make(ErrorCode::userCanceled)}}) {
    Await<Outcome> reply;
    auto set = reply.setter();
    store->requestAuthorization({type(kBloodGlucose)}, {}, [set](bool ok, std::optional<Error> e) {
      set({ok, e});
    });
    const auto out = reply.get();
    EXPECT_FALSE(out.success);
    EXPECT_EQ(out.error, expected);
  }
  // The faults answer in place of the user, so no sheet is put up.
  EXPECT_FALSE(presentedSheet());
}

// A test picks the query it fails by what the query asks, whatever the order the store runs
// them in.
TEST_F(FaultTest, ATestFailsTheSampleQueriesItChoosesByWhatTheyAsk) {
  ASSERT_TRUE(save(*store, {heartRate(70, kT0), heartRate(71, kT0 + 7200)}).success);
  auto from = [](double start) {
    return Predicate::samplesWithDates(at(start), std::nullopt, kQueryOptionStrictEndDate);
  };
  failSampleQueries([](const SampleQuery& query) -> std::optional<Error> {
    // The first clause alone is examined, and get_if gives null when it is not a date range, so
    // other kinds of predicate pass through unharmed.
    const auto* range = query.predicate()
                            ? std::get_if<Predicate::DateRange>(&query.predicate()->clauses()[0])
                            : nullptr;
    if (!range || range->start != at(kT0 + 3600)) return std::nullopt;
    return Error::make(ErrorCode::unavailable);
  });
  EXPECT_EQ(samples(*store, kHeartRate, from(kT0)).samples.size(), 2u);
  const auto chosen = samples(*store, kHeartRate, from(kT0 + 3600));
  EXPECT_EQ(chosen.error, Error::make(ErrorCode::unavailable));
  EXPECT_TRUE(chosen.samples.empty());
  EXPECT_EQ(samples(*store, kHeartRate).samples.size(), 2u) << "no predicate";

  // A fault of the query answers before the test's choice.
  ASSERT_TRUE(control().addFault(fault(Operation::samples, 1, ErrorCode::userCanceled)));
  // The fault has a count of 1, so it takes this query and the same query on the next line falls
  // through to the test's function.
  EXPECT_EQ(samples(*store, kHeartRate, from(kT0 + 3600)).error->code, ErrorCode::userCanceled);
  EXPECT_EQ(samples(*store, kHeartRate, from(kT0 + 3600)).error->code, ErrorCode::unavailable);

  reset();
  // The samples start at kT0 and kT0 + 7200, so a range from kT0 + 3600 finds just the later one.
  EXPECT_EQ(samples(*store, kHeartRate, from(kT0 + 3600)).samples.size(), 1u) << "reset stops it";
}

TEST(FaultNames, CodesAndOperationsReadBackFromTheirNames) {
  for (auto code : {ErrorCode::unavailable, ErrorCode::invalidArgument,
                    ErrorCode::authorizationDenied, ErrorCode::authorizationNotDetermined,
                    ErrorCode::databaseInaccessible, ErrorCode::userCanceled}) {
    EXPECT_EQ(faultCodeFromName(faultCodeName(code)), code);
  }
  EXPECT_EQ(faultCodeName(ErrorCode::databaseInaccessible), "database-inaccessible");
  EXPECT_FALSE(faultCodeFromName("not-completed"));
  // The text name need not match the enumerator: remove is written "delete".
  EXPECT_EQ(operationName(Operation::remove), "delete");
  EXPECT_EQ(operationFromName("observer"), Operation::observer);
  EXPECT_FALSE(operationFromName("query"));
}

}  // namespace
}  // namespace healthstore::testing
