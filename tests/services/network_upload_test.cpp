/*
 * Exercises the event upload path against a loopback server: records are queued, one request asks
 * a switch whether batches may go out, and each entry to the background may post the queue as one
 * batch. The uploader is a shared object, so the tests drive it by appending events, posting
 * lifecycle notifications, pumping the main run loop and moving a test clock. Request totals count
 * both paths, so request 1 is normally the switch and the batches follow it. An event has to
 * trigger the switch before a batch can be expected, and a batch's records leave the queue only
 * after an accepted answer.
 */
#include "services/network_upload.h"

#include <gtest/gtest.h>

#include <future>

#include "basics/device_uuid.h"
#include "basics/key.h"
#include "platform/core/log.h"
#include "platform/core/notification_center.h"
#include "tests/services/server_fixture.h"

namespace {

using services_testing::LoopbackServer;
using services_testing::ServerFixture;

constexpr const char* kSwitchPath = "/qxs/dwx/conf";
constexpr const char* kBatchPath = "/qxs/dwx/feedback";
constexpr const char* kUploadOn =
    R"({"code":"200","response":{"global_config":{"qxs_isUpload":true}}})";
constexpr const char* kBatchTaken = R"({"code":"200","response":{}})";

class UploadTest : public ServerFixture {
 protected:
  // Each test starts with the switch answering "on". A test that needs another answer replaces
  // this reply before it appends its first event, since that append already sends the request.
  UploadTest() { config.reply(kSwitchPath, 200, kUploadOn); }

  // Looks up the shared instance on every call instead of keeping it, so a test that calls
  // resetShared midway does not go on reading an old one.
  std::shared_ptr<Tavrillon_Network_Upload_QX> upload() {
    return Tavrillon_Network_Upload_QX::shared();
  }
  static void enterBackground() {
    core::NotificationCenter::defaultCenter().post(kApplicationDidEnterBackgroundNotification);
  }
  static void enterForeground() {
    core::NotificationCenter::defaultCenter().post(kApplicationWillEnterForegroundNotification);
  }
  // Parses twice: the body is JSON, and its qxs_pointEvents member is a string that holds a JSON
  // array of its own. Names come back in posted order, so callers can check order as well as
  // content.
  static std::vector<std::string> eventNames(const LoopbackServer::Received& batch) {
    std::vector<std::string> names;
    const auto events =
        core::parseJson(bodyOf(batch)["qxs_pointEvents"].get<std::string>()).value();
    for (const auto& e : events) names.push_back(e["event_name"].get<std::string>());
    return names;
  }
  std::vector<std::string> queuedNames() {
    std::vector<std::string> names;
    for (const auto& e : upload()->qxs_events) names.push_back(e["event_name"].get<std::string>());
    return names;
  }
  // Holds the batch answer until released.
  std::shared_future<void> holdBatches(std::promise<void>& release, const char* answer) {
    // get_future may be called once per promise, so each promise serves one holdBatches call. The
    // shared future lets the handler answer several batches: after the release, later ones pass at
    // once. If a test returns early, destroying the promise also makes the state ready, so a
    // waiting handler wakes up.
    std::shared_future<void> released = release.get_future().share();
    // The handler outlives this call, so it captures its own copy of the text and not the caller's
    // pointer.
    const std::string reply = answer;
    config.handle(kBatchPath, [released, reply](const LoopbackServer::Received&) {
      released.wait();
      return LoopbackServer::Reply{200, reply};
    });
    return released;
  }
};

TEST_F(UploadTest, UploadParametersExtendTheCommonBody) {
  Tavrillon_Key_QX::coldCountKey.set(std::int64_t{3});
  bridge->fields = {"camp", "tracker", "net", "creative"};
  sys::BundleInfo::setInfoDictionaryForTesting(
      core::Value{{"CFBundleDisplayName", "Tavrillon"}, {"CFBundleVersion", "12.3"}});
  const core::Value p = Tavrillon_Network_Upload_QX::uploadParameters();
  EXPECT_EQ(p["kitCode"], "17.4.1");  // the full text replaces the common major version
  // Only the part before the dot of bundle version 12.3 goes into release; qxs_build_ver below
  // carries it whole.
  EXPECT_EQ(p["release"], "12");
  EXPECT_EQ(p["qxs_isdebug"], false);
  EXPECT_EQ(p["qxs_count1"], 3);
  EXPECT_EQ(p["qxs_count2"], 0);
  EXPECT_EQ(p["qxs_totalSize"], "1000");
  EXPECT_EQ(p["qxs_freeSize"], "400");
  // Used space is total less free, 1000 - 400 = 600, and all three sizes are sent as text.
  EXPECT_EQ(p["qxs_useSize"], "600");
  EXPECT_EQ(p["qxs_app_name"], "Tavrillon");
  EXPECT_EQ(p["qxs_build_ver"], "12.3");
  EXPECT_EQ(p["qxs_device_type"], "iPhone 16 Pro");
  EXPECT_EQ(p["qxs_adjust_campaign_id"], "camp");
  EXPECT_EQ(p["qxs_adjust_tracker_name"], "tracker");
  EXPECT_EQ(p["qxs_adjust_network"], "net");
  EXPECT_EQ(p["qxs_adjust_creative"], "creative");
  EXPECT_EQ(p["andriodId"], Tavrillon_UUID_QX::deviceUUID());
  EXPECT_EQ(p["projectName"], "com.tavrillon.zuzudi");
}

TEST_F(UploadTest, SizesThatCannotBeReadCountAsZero) {
  struct Case {
    std::optional<std::uint64_t> total;
    std::optional<std::uint64_t> available;
    const char* used;
  };
  // A missing size counts as 0 and the difference stops at 0. So 1000 with no free size gives 1000
  // used, while 100 total with 400 free gives 0; a plain unsigned subtraction would wrap to a huge
  // number there.
  const Case cases[] = {{1000, std::nullopt, "1000"},
                        {std::nullopt, 400, "0"},
                        {std::nullopt, std::nullopt, "0"},
                        {100, 400, "0"}};
  for (const auto& c : cases) {
    sys::DeviceFacts facts;
    facts.volumeTotalCapacity = c.total;
    facts.volumeAvailableCapacityForImportantUsage = c.available;
    sys::DeviceInfo::setFactsForTesting(facts);
    const core::Value p = Tavrillon_Network_Upload_QX::uploadParameters();
    EXPECT_EQ(p["qxs_totalSize"], std::to_string(c.total.value_or(0)));
    EXPECT_EQ(p["qxs_freeSize"], std::to_string(c.available.value_or(0)));
    EXPECT_EQ(p["qxs_useSize"], c.used);
  }
}

TEST_F(UploadTest, ARecordHoldsTheEventDeviceMillisecondTimeAndParameters) {
  // The clock counts seconds and the record wants whole milliseconds as text, so 1.5 becomes
  // "1500".
  clock.clock().reset(core::Date{1.5});
  Tavrillon_Network_Upload_QX::appendEvent("first_open", std::nullopt);
  Tavrillon_Network_Upload_QX::appendEvent("ta_app_start", core::Value{{"source", "home"}});
  ASSERT_EQ(upload()->qxs_events.size(), 2u);
  const auto& first = upload()->qxs_events[0];
  EXPECT_EQ(first["event_name"], "first_open");
  EXPECT_EQ(first["uuid_num"], Tavrillon_UUID_QX::deviceUUID());
  EXPECT_EQ(first["timestamp"], "1500");
  // An event without parameters still carries an empty object, not null.
  EXPECT_EQ(first["params"], core::Value::object());
  EXPECT_EQ(upload()->qxs_events[1]["params"], core::Value({{"source", "home"}}));
}

TEST_F(UploadTest, AnEventFromAnotherThreadIsQueuedOnTheMainThread) {
  // The join proves the append has returned, so the empty queue on the next line means the record
  // is waiting for the main loop, not that the thread is late.
  std::thread([] { Tavrillon_Network_Upload_QX::appendEvent("remote", std::nullopt); }).join();
  EXPECT_TRUE(upload()->qxs_events.empty());
  core::RunLoop::main().runPending();
  EXPECT_EQ(queuedNames(), std::vector<std::string>{"remote"});
}

TEST_F(UploadTest, SeveralEventsBeforeTheAnswerMakeOneSwitchRequest) {
  for (const char* name : {"a", "b", "c"}) Tavrillon_Network_Upload_QX::appendEvent(name, {});
  enterForeground();
  ASSERT_TRUE(receive(config, 1));
  // The switch has been asked by now, so neither a further event nor another foreground entry may
  // send a second request.
  Tavrillon_Network_Upload_QX::appendEvent("d", {});
  enterForeground();
  ASSERT_TRUE(settle());
  ASSERT_EQ(config.count(kSwitchPath), 1u);
  const auto request = config.requests(kSwitchPath).front();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.header("Content-Type"), "application/json");
  const core::Value body = bodyOf(request);
  EXPECT_EQ(body["kitCode"], "17.4.1");
  EXPECT_FALSE(body.contains("qxs_pointEvents"));
  EXPECT_TRUE(upload()->qxs_isUpload);
}

TEST_F(UploadTest, TheSwitchAnswerDecidesWhetherBatchesGoOut) {
  struct Case {
    const char* name;
    std::string answer;
    bool isEvent;
  };
  // Batches are on by default. Turning them off takes the text code "200" together with a real
  // boolean false; a numeric 200, a flag given as text, a missing response or an unreadable body
  // leaves them on.
  const std::vector<Case> cases = {
      {"off", R"({"code":"200","response":{"global_config":{"qxs_isUpload":false}}})", false},
      {"on", kUploadOn, true},
      {"numeric code", R"({"code":200,"response":{"global_config":{"qxs_isUpload":false}}})", true},
      {"flag as text", R"({"code":"200","response":{"global_config":{"qxs_isUpload":"false"}}})",
       true},
      {"no response", R"({"code":"200"})", true},
      {"not json", "<html>", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resetShared();
    // The server keeps its request history across cases while the uploader starts anew, so the
    // checks compare against counts taken here. The "on" case adds one switch and one batch
    // request, the "off" case just the switch.
    const std::size_t switches = config.count(kSwitchPath);
    const std::size_t batches = config.count(kBatchPath);
    config.reply(kSwitchPath, 200, c.answer);
    config.reply(kBatchPath, 200, kBatchTaken);
    const std::size_t before = config.requests().size();
    Tavrillon_Network_Upload_QX::appendEvent("e", {});
    ASSERT_TRUE(receive(config, before + 1));
    EXPECT_EQ(upload()->qxs_isEvent, c.isEvent);
    enterBackground();
    enterForeground();  // an answered switch is never asked again in this process
    Tavrillon_Network_Upload_QX::appendEvent("f", {});
    ASSERT_TRUE(receive(config, before + 1 + (c.isEvent ? 1 : 0)));
    EXPECT_EQ(config.count(kSwitchPath), switches + 1);
    EXPECT_EQ(config.count(kBatchPath), batches + (c.isEvent ? 1 : 0));
  }
}

TEST_F(UploadTest, AFailedSwitchRequestMayBeRepeatedFiveSecondsLater) {
  config.reply(kSwitchPath, 200, "");  // no body: a failure
  core::LogCapture log;
  Tavrillon_Network_Upload_QX::appendEvent("a", {});
  ASSERT_TRUE(arrived(config, 1));
  // Waits until the failure has been handled on the main loop, because the five seconds are
  // measured from there; moving the clock earlier would shift the steps below.
  ASSERT_TRUE(runMainUntil([&] { return log.contains("[Tavrillon_API] noData"); }));

  advance(3);
  Tavrillon_Network_Upload_QX::appendEvent("b", {});
  ASSERT_TRUE(settle());
  EXPECT_EQ(config.count(kSwitchPath), 1u);

  // 3 + 3 = 6 seconds have now passed, beyond the five-second wait, so this event asks again where
  // "b" at 3 seconds did not.
  advance(3);
  Tavrillon_Network_Upload_QX::appendEvent("c", {});
  ASSERT_TRUE(receive(config, 2));
  EXPECT_EQ(config.count(kSwitchPath), 2u);
}

TEST_F(UploadTest, AnAddressThatIsNotAURLFailsTheSwitchAndIsAskedAgainLater) {
  writeSettings(std::nullopt, relay.baseURL());
  resetShared();
  core::LogCapture log;
  Tavrillon_Network_Upload_QX::appendEvent("a", {});
  core::RunLoop::main().runPending();
  EXPECT_TRUE(log.contains("[Tavrillon_API] invalidURL"));
  // qxs_isUpload blocks further switch requests. It stays set after the failure and is cleared by
  // the clock five seconds later; the answer itself is kept in qxs_isEvent.
  EXPECT_TRUE(upload()->qxs_isUpload);
  advance(5);
  EXPECT_FALSE(upload()->qxs_isUpload);
  enterBackground();  // the batch variant gives up quietly; the queue stays
  core::RunLoop::main().runPending();
  EXPECT_EQ(queuedNames(), std::vector<std::string>{"a"});
  // Giving up must leave no batch marked as in flight, since that mark holds back later batches.
  EXPECT_FALSE(upload()->batchInFlight());
}

TEST_F(UploadTest, TheBackgroundPostsTheQueueAsOneBatchAndASuccessEmptiesIt) {
  config.reply(kBatchPath, 200, kBatchTaken);
  enterBackground();  // empty queue: nothing
  ASSERT_TRUE(settle());
  EXPECT_EQ(config.count(kBatchPath), 0u);

  Tavrillon_Network_Upload_QX::appendEvent("one", core::Value{{"k", 1}});
  Tavrillon_Network_Upload_QX::appendEvent("two", {});
  ASSERT_TRUE(receive(config, 1));
  enterBackground();
  ASSERT_TRUE(receive(config, 2));
  ASSERT_EQ(config.count(kBatchPath), 1u);
  const auto batch = config.requests(kBatchPath).front();
  EXPECT_EQ(batch.method, "POST");
  EXPECT_EQ(batch.header("Content-Type"), "application/json");
  const core::Value body = bodyOf(batch);
  // The records travel as JSON text inside the JSON body, not as a nested array.
  EXPECT_TRUE(body["qxs_pointEvents"].is_string());
  EXPECT_EQ(eventNames(batch), (std::vector<std::string>{"one", "two"}));
  const auto events = core::parseJson(body["qxs_pointEvents"].get<std::string>()).value();
  EXPECT_EQ(events[0]["params"], core::Value({{"k", 1}}));
  EXPECT_EQ(body["qxs_device_type"], "iPhone 16 Pro");
  EXPECT_TRUE(upload()->qxs_events.empty());
}

TEST_F(UploadTest, AFailedBatchKeepsTheQueueForTheNextBackgroundEntry) {
  config.reply(kBatchPath, 200, "");  // no body: a failure
  Tavrillon_Network_Upload_QX::appendEvent("one", {});
  ASSERT_TRUE(receive(config, 1));
  enterBackground();
  ASSERT_TRUE(receive(config, 2));
  EXPECT_EQ(queuedNames(), std::vector<std::string>{"one"});

  // The HTTP status is 200 here too; it is the code inside the body that decides, so "500" keeps
  // the record queued for another try.
  config.reply(kBatchPath, 200, R"({"code":"500","response":{}})");  // not a success either
  enterBackground();
  ASSERT_TRUE(receive(config, 3));
  EXPECT_EQ(queuedNames(), std::vector<std::string>{"one"});

  config.reply(kBatchPath, 200, kBatchTaken);
  enterBackground();
  ASSERT_TRUE(receive(config, 4));
  EXPECT_EQ(eventNames(config.requests(kBatchPath).back()), std::vector<std::string>{"one"});
  EXPECT_TRUE(upload()->qxs_events.empty());
}

TEST_F(UploadTest, RecordsQueuedWhileABatchIsAwayWaitForTheNextAndAreNotPostedTwice) {
  std::promise<void> release;
  holdBatches(release, kBatchTaken);
  Tavrillon_Network_Upload_QX::appendEvent("one", {});
  Tavrillon_Network_Upload_QX::appendEvent("two", {});
  ASSERT_TRUE(receive(config, 1));
  enterBackground();
  ASSERT_TRUE(arrived(config, 2));
  EXPECT_TRUE(upload()->batchInFlight());

  // Joins the queue behind two records that are already on their way, which stay queued until
  // their answer arrives.
  Tavrillon_Network_Upload_QX::appendEvent("three", {});
  enterForeground();
  enterBackground();  // a second entry while the first batch is away
  // A post would have started its request within the call.
  EXPECT_EQ(net::URLSession::tasksInProgress(), 1u);
  EXPECT_EQ(config.count(kBatchPath), 1u);

  release.set_value();
  ASSERT_TRUE(runMainUntil([&] { return !upload()->batchInFlight(); }));
  // Success removes just the records that were posted. The queue held one, two and three, the
  // batch carried the first two, and clearing the whole queue would have lost "three".
  EXPECT_EQ(queuedNames(), std::vector<std::string>{"three"});

  enterBackground();
  ASSERT_TRUE(arrived(config, 3));
  ASSERT_TRUE(runMainUntil([&] { return upload()->qxs_events.empty(); }));
  EXPECT_EQ(eventNames(config.requests(kBatchPath).back()), std::vector<std::string>{"three"});
}

TEST_F(UploadTest, AnUnrecognisedBatchAnswerStillLetsTheNextBatchGo) {
  std::promise<void> release;
  holdBatches(release, "not json");
  Tavrillon_Network_Upload_QX::appendEvent("one", {});
  ASSERT_TRUE(receive(config, 1));
  enterBackground();
  ASSERT_TRUE(arrived(config, 2));
  release.set_value();
  // An unreadable answer has to end the flight as well, or no batch could go out again. The record
  // stays queued because nothing confirmed it.
  ASSERT_TRUE(runMainUntil([&] { return !upload()->batchInFlight(); }));
  EXPECT_EQ(queuedNames(), std::vector<std::string>{"one"});
  enterBackground();
  ASSERT_TRUE(arrived(config, 3));
  EXPECT_EQ(config.count(kBatchPath), 2u);
}

// Needs no server or uploader, hence a plain TEST without the fixture.
TEST(OZBNetworkErrorTest, ItsDescriptionIsTheCaseAndWhatItCarries) {
  EXPECT_EQ(OZB_NetworkError::invalidURL().description(), "invalidURL");
  EXPECT_EQ(OZB_NetworkError::noData().description(), "noData");
  EXPECT_EQ(OZB_NetworkError::decodingError().description(), "decodingError");
  // Carried strings are printed in quotes with their labels, whereas the unknown case below prints
  // just the underlying error's message, without quotes or its code.
  EXPECT_EQ(OZB_NetworkError::apiError("500", "busy").description(),
            "apiError(code: \"500\", message: \"busy\")");
  EXPECT_EQ(OZB_NetworkError::unknown({net::URLError::Code::kTimedOut, "The request timed out."})
                .description(),
            "unknown(The request timed out.)");
}

}  // namespace
