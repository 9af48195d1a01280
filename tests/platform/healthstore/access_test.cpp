/*
 * Tests how an application is given access to health data and what it can see with it. A request
 * goes out through the fixture, and the store's callback fills the reply that the test holds. In
 * the ordinary case the test waits for the sheet, answers it and only then collects the reply,
 * since the store withholds it until then. Where the sheet is not the subject, access is set
 * directly through grant() or control().
 */
#include <future>
#include <thread>

#include "tests/platform/healthstore/store_fixture.h"

namespace healthstore::testing {
namespace {

class AccessTest : public StoreTest {
 protected:
  // Opened without a name, the store acts for com.example.app, the application the grants below
  // are made to.
  void SetUp() override { store = open(); }

  // Returns without waiting, so a test can look at the sheet, or send more requests, while the
  // reply is still to come.
  Await<Outcome> request(const std::vector<const char*>& share,
                         const std::vector<const char*>& read) {
    std::vector<SampleType> s, r;
    for (auto id : share) s.push_back(type(id));
    for (auto id : read) r.push_back(type(id));
    Await<Outcome> reply;
    // The callback may run after this function has returned, so it holds the setter by value and
    // not a reference to the local reply.
    auto set = reply.setter();
    store->requestAuthorization(s, r, [set](bool ok, std::optional<Error> e) { set({ok, e}); });
    return reply;
  }

  // Waits for the sheet to go up (the request travels through the database queue first).
  static std::optional<AccessRequest> waitForSheet() { return waitForPresentedSheet(); }

  static std::vector<std::string> ids(const std::vector<SampleType>& types) {
    std::vector<std::string> out;
    for (const auto& t : types) out.push_back(t.identifier());
    return out;
  }

  std::unique_ptr<HealthStore> store;
};

// A screen asks for the status on the main thread while a sync's query of months of samples has
// the store's queue: the answer does not wait for it, and still tells what was committed.
TEST_F(AccessTest, TheStatusIsToldWhileTheStoresQueueIsBusy) {
  // A denial is committed first, so that a right answer differs from the one for a type never
  // asked.
  grant("com.example.app", {kHeartRate}, AccessStatus::denied);
  // This must be the queue the store itself works on; blocking any other would prove nothing.
  auto db = detail::Database::open(dir.path() / "platform" / "health.sqlite");
  std::promise<void> release;
  // share() makes the future copyable, and with it the lambda. The task then occupies the queue
  // until release is set.
  db->queue()->async([done = release.get_future().share()] { done.wait(); });
  auto asked = std::async(std::launch::async, [&] {
    return std::pair(store->authorizationStatus(type(kHeartRate)),
                     store->authorizationStatus(type(kStepCount)));
  });
  // An answer that waited for the queue would never come: the watchdog ends the test.
  asked.wait();
  // Only after both answers have come, which shows that they were given while the task still held
  // the queue.
  release.set_value();
  EXPECT_EQ(asked.get(),
            std::pair(AuthorizationStatus::sharingDenied, AuthorizationStatus::notDetermined));
  grant("com.example.app", {kStepCount});
  EXPECT_EQ(store->authorizationStatus(type(kStepCount)), AuthorizationStatus::sharingAuthorized)
      << "a later commit is seen";
}

TEST_F(AccessTest, TheSheetListsWhatWasNotAskedAndItsAnswerSetsBothDirections) {
  auto reply = request({kHeartRate, kBloodGlucose}, {kHeartRate, kStepCount});
  auto sheet = waitForSheet();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->applicationName, "Example com.example.app");
  // Heart rate is asked in both directions and so stands in both lists, each in the order of the
  // request.
  EXPECT_EQ(ids(sheet->share), (std::vector<std::string>{kHeartRate, kBloodGlucose}));
  EXPECT_EQ(ids(sheet->read), (std::vector<std::string>{kHeartRate, kStepCount}));
  EXPECT_FALSE(reply.arrived(std::chrono::milliseconds(20))) << "waits for the answer";

  // The first list allows sharing, the second reading. What the sheet asked and the answer leaves
  // out is denied.
  ASSERT_TRUE(answerSheet(AccessAnswer{{kHeartRate}, {kStepCount}}));
  const auto out = reply.get();
  EXPECT_TRUE(out.success) << "success whatever was allowed";
  EXPECT_FALSE(out.error);
  EXPECT_EQ(store->authorizationStatus(type(kHeartRate)), AuthorizationStatus::sharingAuthorized);
  EXPECT_EQ(store->authorizationStatus(type(kBloodGlucose)), AuthorizationStatus::sharingDenied);
  EXPECT_EQ(store->authorizationStatus(type(kStepCount)), AuthorizationStatus::notDetermined)
      << "the read answer is never told";
  // Sharing first, then reading: heart rate was allowed only in the first list.
  EXPECT_EQ(control().access("com.example.app", kHeartRate),
            std::pair(AccessStatus::authorized, AccessStatus::denied));

  // Everything asked now: success at once, no sheet.
  auto again = request({kHeartRate, kBloodGlucose}, {kStepCount});
  // A denied type counts as asked, so blood glucose raises no second sheet.
  EXPECT_TRUE(again.get().success);
  EXPECT_FALSE(presentedSheet());
}

TEST_F(AccessTest, ADismissedSheetFailsWithoutAnErrorAndChangesNothing) {
  auto reply = request({kHeartRate}, {});
  ASSERT_TRUE(waitForSheet());
  // No answer at all is a dismissal and leaves the types open to be asked again. An empty
  // AccessAnswer is different: it denies what the sheet lists.
  answerSheet(std::nullopt);
  const auto out = reply.get();
  EXPECT_FALSE(out.success);
  EXPECT_FALSE(out.error);
  EXPECT_EQ(store->authorizationStatus(type(kHeartRate)), AuthorizationStatus::notDetermined);
}

TEST_F(AccessTest, AnAnswerGivenBeforeTheSheetIsKeptForIt) {
  // False says that no sheet was up to take the answer. It is kept, so the request below is
  // answered without a wait for the sheet.
  EXPECT_FALSE(answerSheet(AccessAnswer{{kHeartRate}, {}}));
  EXPECT_TRUE(request({kHeartRate, kBloodGlucose}, {}).get().success);
  EXPECT_EQ(store->authorizationStatus(type(kHeartRate)), AuthorizationStatus::sharingAuthorized);
  EXPECT_EQ(store->authorizationStatus(type(kBloodGlucose)), AuthorizationStatus::sharingDenied);
}

TEST_F(AccessTest, RequestsMadeWhileASheetIsUpWaitAndAreDecidedAgain) {
  auto first = request({kHeartRate}, {});
  // The first sheet must be up before the next two requests go out, or they would not be waiting
  // behind it.
  ASSERT_TRUE(waitForSheet());
  auto covered = request({kHeartRate}, {});            // answered by the first sheet
  auto wider = request({kHeartRate, kStepCount}, {});  // still has a type to ask
  EXPECT_FALSE(covered.arrived(std::chrono::milliseconds(20)));

  answerSheet(AccessAnswer{{kHeartRate}, {}});
  ASSERT_TRUE(first.get().success);
  ASSERT_TRUE(covered.get().success);
  // The wider request is weighed again after the first answer: heart rate is settled, so the
  // second sheet asks for step count alone.
  auto sheet = waitForSheet();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(ids(sheet->share), std::vector<std::string>{kStepCount});
  answerSheet(AccessAnswer{});
  ASSERT_TRUE(wider.get().success);
  EXPECT_EQ(store->authorizationStatus(type(kStepCount)), AuthorizationStatus::sharingDenied);
}

TEST_F(AccessTest, BadRequestsFailAtOnceWithoutASheet) {
  struct Case {
    const char* name;
    std::vector<const char*> share, read;
    ErrorCode code;
  };
  const Case cases[] = {
      {"nothing asked", {}, {}, ErrorCode::invalidArgument},
      {"a correlation to share", {kBloodPressure}, {}, ErrorCode::invalidArgument},
      {"a correlation to read", {}, {kBloodPressure}, ErrorCode::invalidArgument},
  };
  for (const auto& c : cases) {
    // No sheet is answered here, so get() returns only because the store refuses the request by
    // itself.
    const auto out = request(c.share, c.read).get();
    EXPECT_FALSE(out.success) << c.name;
    ASSERT_TRUE(out.error) << c.name;
    EXPECT_EQ(out.error->code, c.code) << c.name;
  }
  ASSERT_TRUE(control().setDeviceAvailable(false));
  EXPECT_FALSE(HealthStore::isHealthDataAvailable() && store->healthDataAvailable());
  // The request itself is a good one; the device alone makes it fail.
  EXPECT_EQ(request({kHeartRate}, {}).get().error->code, ErrorCode::unavailable);
  EXPECT_FALSE(presentedSheet());
}

TEST_F(AccessTest, WithoutReadAccessOnlyOwnObjectsAreSeen) {
  // The application may write all three types but read none, so what it sees below depends on who
  // saved it.
  grant("com.example.app", {kHeartRate, kBloodPressureSystolic, kBloodPressureDiastolic},
        AccessStatus::authorized, AccessStatus::denied);
  grant("com.example.other", {kHeartRate, kBloodPressureSystolic, kBloodPressureDiastolic});
  auto other = open("com.example.other");
  auto mine = heartRate(70, kT0);
  auto theirs = heartRate(71, kT0);
  ASSERT_TRUE(save(*store, mine).success);
  ASSERT_TRUE(save(*other, theirs).success);
  ASSERT_TRUE(save(*other, bloodPressure(120, 80, kT0)).success);

  // Its own reading comes back even with reading denied; the other one, of the same time, is left
  // out without an error.
  EXPECT_EQ(uuids(samples(*store, kHeartRate).samples), std::vector<std::string>{mine->uuid()});
  EXPECT_EQ(samples(*other, kHeartRate).samples.size(), 2u);

  // A correlation needs read access to every member type.
  ASSERT_TRUE(control().setAccess("com.example.app", kBloodPressureSystolic, std::nullopt,
                                  AccessStatus::authorized));
  EXPECT_TRUE(samples(*store, kBloodPressure).samples.empty());
  // The systolic value can be read as a sample of its own while the correlation that holds it
  // stays hidden.
  EXPECT_EQ(samples(*store, kBloodPressureSystolic).samples.size(), 1u);
  ASSERT_TRUE(control().setAccess("com.example.app", kBloodPressureDiastolic, std::nullopt,
                                  AccessStatus::authorized));
  EXPECT_EQ(samples(*store, kBloodPressure).samples.size(), 1u);

  // The tool reads everything, asked or not.
  auto tool = openTool();
  EXPECT_EQ(samples(*tool, kHeartRate).samples.size(), 2u);
}

}  // namespace
}  // namespace healthstore::testing
