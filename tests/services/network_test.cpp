/*
 * Runs the network client against loopback HTTP servers, one for configuration and feedback and
 * one for the relay, and checks requests, the reading of replies, and the outbox on disk. A failed
 * upload is sent again after one second of virtual time, then kept in the outbox until
 * retryFailedUploads sends it once more; a feedback form is stored before its first send. The
 * second argument of send is the attempt: 0 allows the delayed resend, 1 reports the outcome
 * directly. Tests that look at a call in flight hold the server's reply with a promise and must
 * release it before they settle.
 */
#include "services/network.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <future>
#include <limits>
#include <set>

#include "basics/device_uuid.h"
#include "basics/key.h"
#include "platform/core/log.h"
#include "platform/core/user_defaults.h"
#include "services/failed_request_store.h"
#include "services/outside_state_file.h"
#include "tests/services/server_fixture.h"

namespace {

using services_testing::LoopbackServer;
using services_testing::ServerFixture;
using Target = Tavrillon_NetworkTarget_QX;

// What one call ended in.
struct Outcome {
  bool succeeded = false;
  bool failed = false;
  // Counts both callbacks together, so a call that reports twice, or reports success and failure,
  // is noticed by a check for exactly 1.
  int calls = 0;
  std::optional<Tavrillon_AllModel_QX> model;
  std::optional<std::string> message;

  Tavrillon_Network_QX::Success success() {
    // The callback keeps a pointer to this object. An Outcome must therefore stay where it is,
    // neither moved nor destroyed, until its call has ended.
    return [this](std::optional<Tavrillon_AllModel_QX> m) {
      ++calls;
      succeeded = true;
      model = m;
    };
  }
  Tavrillon_Network_QX::Failure failure() {
    return [this](std::optional<std::string> m) {
      ++calls;
      failed = true;
      message = m;
    };
  }
  bool done() const { return calls > 0; }
};

class NetworkTest : public ServerFixture {
 protected:
  // A strong reference beside the one behind shared(). A test that plays the end of the
  // application has to drop both before the client is destroyed.
  std::shared_ptr<Tavrillon_Network_QX> client = Tavrillon_Network_QX::shared();


  // Starts the monitor as the session start does and returns the scope that plays paths.
  void startMonitor() {
    // The monitor's callback holds the client weakly, so a running monitor does not keep it alive.
    // A path update after the client has gone finds nothing to lock and does nothing.
    std::weak_ptr<Tavrillon_Network_QX> weak = client;
    client->startMonitor([weak] {
      if (auto c = weak.lock()) c->onNetworkAvailable();
    });
  }
};

TEST_F(NetworkTest, EachTargetPostsItsBodyToItsServerWithItsHeaders) {
  struct Case {
    Target target;
    LoopbackServer* server;
    const char* path;
    bool hasPkg;
  };
  // The body mixes text, number, boolean, null and a nested list. The expected text further down
  // keeps "n" before "list", so the keys must go out in the order they were inserted, not sorted.
  const core::Value body = {{"k", "v"}, {"n", 1}, {"list", {1, true, nullptr}}};
  const std::vector<Case> cases = {
      {Target::qxs_api_url_all(body), &config, "/dwx/conf", false},
      {Target::qxs_api_url_feedback(body), &config, "/dwx/feedback", false},
      {Target::qxs_api_url_upload_shushu_event(body), &relay, "/te/eventReport", true},
      {Target::qxs_api_url_upload_shushu_user(body), &relay, "/te/userReport", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    Outcome out;
    client->send(c.target, 1, out.success(), out.failure());
    // Must stop the test on failure, because the code below takes the first recorded request.
    ASSERT_TRUE(runMainUntil([&] { return out.done(); }));
    ASSERT_EQ(c.server->count(c.path), 1u);
    const auto r = c.server->requests(c.path).front();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    EXPECT_EQ(r.header("Accept"), "application/json");
    EXPECT_EQ(r.header("pkg").has_value(), c.hasPkg);
    if (c.hasPkg) {
      EXPECT_EQ(r.header("pkg"), "com.tavrillon.zuzudi");
    }
    EXPECT_EQ(r.body, R"({"k":"v","n":1,"list":[1,true,null]})");
  }
  // Four calls made four requests over both servers together, so none was duplicated or also sent
  // to the other server.
  EXPECT_EQ(config.requests().size() + relay.requests().size(), 4u);

  // "pkg" is the bundle's identifier; the product name only stands in when it has none.
  sys::BundleInfo::setInfoDictionaryForTesting(core::Value{{"CFBundleIdentifier", "org.other"}});
  // Reads the last header, so this relies on "pkg" being appended after the common ones.
  EXPECT_EQ(Target::qxs_api_url_upload_shushu_user(body).headers().back().second, "org.other");
  sys::BundleInfo::setInfoDictionaryForTesting(core::Value::object());
  EXPECT_EQ(Target::qxs_api_url_upload_shushu_user(body).headers().back().second,
            "com.tavrillon.zuzudi");
}

TEST_F(NetworkTest, TheCommonBodyCarriesTheDeviceLocaleTimeAndVersions) {
  // The fixture's device, locale and clock supply these values. Times are whole milliseconds since
  // 1970, so the clock's 1704067200 seconds become 1704067200000.
  const core::Value p = Tavrillon_Network_QX::commonParameters();
  EXPECT_EQ(p["projectName"], "com.tavrillon.zuzudi");
  EXPECT_EQ(p["andriodId"], Tavrillon_UUID_QX::deviceUUID());
  EXPECT_FALSE(p["andriodId"].get<std::string>().empty());
  EXPECT_EQ(p["langue"], "de");
  EXPECT_EQ(p["state_name"], "AT");
  EXPECT_EQ(p["nowTime"], 1704067200000);    // the virtual clock's 2024-01-01
  EXPECT_EQ(p["firstOpen"], 1704067200000);  // no install date yet: now
  EXPECT_FALSE(p.contains("googleCode"));    // absent, not an empty text
  EXPECT_EQ(p["plmn"], "");
  EXPECT_EQ(p["sim_area"], "");
  EXPECT_EQ(p["kitCode"], 17);
  EXPECT_EQ(p["release"], "1");

  Tavrillon_Key_QX::idfaStringKey.set(std::string("AD-ID"));
  // The install date has a finer fraction than the body can carry: 1700000000.1234 seconds comes
  // out as 1700000000123 milliseconds.
  Tavrillon_Key_QX::setFirstInstallDate(core::Date{1700000000.1234});
  // Moves the virtual clock by 2500 milliseconds, which shows in "nowTime". "firstOpen" now
  // follows the stored install date and no longer the clock.
  advance(2.5);
  const core::Value later = Tavrillon_Network_QX::commonParameters();
  EXPECT_EQ(later["googleCode"], "AD-ID");
  EXPECT_EQ(later["firstOpen"], 1700000000123);
  EXPECT_EQ(later["nowTime"], 1704067202500);
}

TEST_F(NetworkTest, VersionsAndCarrierCodesFollowTheDeviceAndBundle) {
  struct Case {
    std::string systemVersion;
    std::optional<std::string> bundleVersion;
    std::optional<sys::CarrierInfo> carrier;
    std::optional<std::int64_t> kitCode;
    std::string release;
    std::string plmn;
    std::string simArea;
  };
  const sys::CarrierInfo full{"Carrier", "310", "260", "us"};
  // Without the network code there is no complete carrier number, so "plmn" must be empty rather
  // than a bare "310". The country is still reported.
  const sys::CarrierInfo noNetworkCode{"Carrier", "310", std::nullopt, "us"};
  // Only the leading number of a version counts: "17.4.1" gives 17 and "6.18.44-fc" gives 6. A
  // system version that does not start with a number leaves "kitCode" out, while a bundle version
  // without one, such as ".5", an empty text or a missing entry, gives the release "7".
  const std::vector<Case> cases = {
      {"17.4.1", "12.3", full, 17, "12", "310260", "us"},
      {"17", "12", noNetworkCode, 17, "12", "", "us"},
      {"12", std::nullopt, std::nullopt, 12, "7", "", ""},
      {"", ".5", std::nullopt, std::nullopt, "7", "", ""},
      {"beta.1", "", std::nullopt, std::nullopt, "7", "", ""},
      {"6.18.44-fc", "3.0.1", std::nullopt, 6, "3", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.systemVersion);
    sys::DeviceFacts facts;
    facts.systemVersion = c.systemVersion;
    facts.cellularProvider = c.carrier;
    sys::DeviceInfo::setFactsForTesting(facts);
    core::Value info = core::Value::object();
    // The key is added only when the case has a version, which keeps a missing entry distinct from
    // an empty one.
    if (c.bundleVersion) info["CFBundleVersion"] = *c.bundleVersion;
    sys::BundleInfo::setInfoDictionaryForTesting(info);

    const core::Value p = Tavrillon_Network_QX::commonParameters();
    // Presence is compared first. Looking up a missing number and comparing its value would hide
    // the difference between absent and zero.
    EXPECT_EQ(p.contains("kitCode"), c.kitCode.has_value());
    if (c.kitCode) {
      EXPECT_EQ(p["kitCode"], *c.kitCode);
    }
    EXPECT_EQ(p["release"], c.release);
    EXPECT_EQ(p["plmn"], c.plmn);
    EXPECT_EQ(Tavrillon_Network_QX::carrierPLMN(), c.plmn);
    EXPECT_EQ(p["sim_area"], c.simArea);
  }
}

TEST_F(NetworkTest, FeedbackGoesToTheConfigurationServerAndItsTextNeverToTheLog) {
  core::LogCapture log;
  // A rejection sends the form through the longest path, with a resend and a stay in the outbox,
  // so the lines logged at each stage are covered.
  config.reply("/dwx/feedback", 200, R"({"status":500,"msg":"later"})");
  client->uploadFeedback("my chest hurts", "me@example.com");
  ASSERT_TRUE(receive(config, 1));
  const core::Value body = bodyOf(config.requests().front());
  EXPECT_EQ(body["descFeed"], "my chest hurts");
  EXPECT_EQ(body["email"], "me@example.com");
  EXPECT_EQ(body["productName"], "com.tavrillon.zuzudi");
  EXPECT_EQ(body["nationState"], "AT");
  EXPECT_EQ(body["coupleTitle"], "Feedback");
  for (const char* key : {"projectName", "andriodId", "langue", "nowTime", "release"}) {
    EXPECT_TRUE(body.contains(key)) << key;
  }
  // Through the resend and the store: still nothing of the body in any line.
  advance(1);
  ASSERT_TRUE(receive(config, 2));
  ASSERT_TRUE(runMainUntil([&] { return storedFailures().is_array(); }));
  // The device identifier is part of the common body, so it counts as content that must not reach
  // the network layer's lines.
  const std::string uuid = Tavrillon_UUID_QX::deviceUUID();
  EXPECT_TRUE(log.contains("[QXS_Network]: Param = "));
  // The line about keeping a failed call names its path. That is enough to tell which call failed
  // without showing what was in it.
  EXPECT_TRUE(log.contains("[QXS_Network] Faild -Save- api:/dwx/feedback"));
  for (const auto& line : log.lines()) {
    if (line.find("Tavrillon_: UUID = ") == 0) continue;  // the identifier helper's own line
    EXPECT_EQ(line.find("chest"), std::string::npos) << line;
    EXPECT_EQ(line.find("me@example.com"), std::string::npos) << line;
    EXPECT_EQ(line.find(uuid), std::string::npos) << line;
  }
}

// The feedback's completion tells that the form is on disk in the outbox, before any answer:
// from there the network layer sends it, sends it again after a failure and lets it go once it
// is accepted, with nobody told anything more.
TEST_F(NetworkTest, AFeedbacksCompletionTellsThatItIsStoredBeforeTheServerAnswers) {
  // Replies to the first attempt and to the resend a second later.
  struct Case {
    const char* name;
    std::string first;
    std::string second;
    bool storedAfter;
  };
  const std::string ok = R"({"status":200,"response":{}})";
  const std::vector<Case> cases = {
      {"accepted at once", ok, ok, false},
      {"accepted on the resend", R"({"status":500})", ok, false},
      {"rejected twice", R"({"status":500})", R"({"status":500,"msg":"no"})", true},
      {"status 200 without response", R"({"status":200})", R"({"status":200})", true},
      {"not json", "<html>", "<html>", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty outbox, so the sizes checked below count its own form alone.
    storeFailures(core::Value::array());
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // A new server for each case starts with no requests, which lets the counts be absolute. The
    // settings are pointed at it before the form is sent.
    LoopbackServer server;
    writeSettings(server.baseURL(), relay.baseURL());
    // Atomic because the handler raises it away from the test's own flow, while the test reads it.
    std::atomic<int> seen{0};
    server.handle("/dwx/feedback", [&, released](const LoopbackServer::Received&) {
      // Only the first request is held. The second read of the counter still sees 1 after the
      // wait, since the resend starts a second after the first answer at the earliest.
      if (++seen == 1) released.wait();
      return LoopbackServer::Reply{200, seen == 1 ? c.first : c.second};
    });
    std::vector<bool> told;
    client->uploadFeedback("text", "a@b.c", [&told](bool stored) { told.push_back(stored); });
    // The result is kept instead of asserted on the spot. A fatal assertion here would leave the
    // test while the handler is still waiting, so the reply is released first and the result
    // asserted afterwards.
    const bool out = arrived(server, 1) && runMainUntil([&] { return !told.empty(); });
    EXPECT_TRUE(out);
    EXPECT_EQ(told, std::vector<bool>{true}) << "told while the server holds the form";
    EXPECT_EQ(storedFailures().size(), 1u);
    release.set_value();
    ASSERT_TRUE(out);
    ASSERT_TRUE(settle());
    // An accepted form has no resend pending, so time is moved and a second request awaited only
    // when the first reply was something else.
    if (c.first != ok) {
      advance(1);
      ASSERT_TRUE(receive(server, 2));
    }
    EXPECT_EQ(told, std::vector<bool>{true}) << "told once";
    // One request if the first answer was accepted, otherwise two. For "accepted on the resend"
    // the counter is 2 and the outbox is empty; for "rejected twice" it is 2 with the form still
    // stored.
    EXPECT_EQ(seen.load(), c.first == ok ? 1 : 2);
    EXPECT_EQ(storedFailures().size(), c.storedAfter ? 1u : 0u);
  }
}

TEST_F(NetworkTest, AFeedbackToAClosedPortIsToldAsStoredAndStaysStoredOnce) {
  int closedPort = 0;
  {
    // Opening a server and closing it again yields a port number on which nothing listens any
    // more, so connections are refused quickly instead of timing out.
    LoopbackServer gone;
    closedPort = gone.port();
  }
  writeSettings("http://127.0.0.1:" + std::to_string(closedPort), std::nullopt);
  std::vector<bool> told;
  client->uploadFeedback("text", "a@b.c", [&told](bool stored) { told.push_back(stored); });
  ASSERT_TRUE(runMainUntil([&] { return !told.empty(); }));
  EXPECT_EQ(told, std::vector<bool>{true});
  ASSERT_TRUE(settle());
  // Reaches the moment of the resend, which fails as well. The form must then be in the outbox
  // once, not once for each attempt.
  advance(1);
  ASSERT_TRUE(settle());
  EXPECT_EQ(told, std::vector<bool>{true});
  const core::Value stored = storedFailures();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]["/dwx/feedback"]["descFeed"], "text");
}

// A form the outbox cannot take (a full disk, no server address to send it to) is told as not
// stored, and is neither sent nor kept in memory for a later write of the outbox.
TEST_F(NetworkTest, AFeedbackThatCannotBeStoredIsToldSoAndNeitherSentNorKept) {
  struct Case {
    const char* name;
    bool fullDisk;
    bool address;
  };
  // The two reasons are kept apart: the first case has a reachable server but no way to write, the
  // second can write but has nowhere to send.
  for (const Case& c : {Case{"full disk", true, true}, Case{"no server address", false, false}}) {
    SCOPED_TRACE(c.name);
    // The server is shared by both cases, so a count taken now is needed to show that the lost
    // form caused no request.
    const std::size_t sentBefore = config.count("/dwx/feedback");
    storeFailures(core::Value::array());
    writeSettings(c.address ? std::optional(config.baseURL()) : std::nullopt, std::nullopt);
    if (c.fullDisk)
      services::OutsideStateFile::outbox().setWriteFailureHookForTesting(
          [](core::WriteStep step) { return step == core::WriteStep::kWrite ? ENOSPC : 0; });
    std::vector<bool> told;
    client->uploadFeedback("lost", "a@b.c", [&told](bool stored) { told.push_back(stored); });
    ASSERT_TRUE(runMainUntil([&] { return !told.empty(); }));
    ASSERT_TRUE(settle());
    // Goes past the one second after which a failed call would be sent again, so a hidden resend
    // would show in the count.
    advance(2);
    ASSERT_TRUE(settle());
    EXPECT_EQ(told, std::vector<bool>{false});
    EXPECT_EQ(config.count("/dwx/feedback"), sentBefore);
    // The hook sits on the shared outbox file and would make the next form fail too if it were
    // left in place.
    services::OutsideStateFile::outbox().setWriteFailureHookForTesting(nullptr);

    // The next form the outbox takes is the only one in it.
    writeSettings(config.baseURL(), std::nullopt);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The reply is held so that the outbox can be read while the form is still in it; once
    // accepted, the form is removed. A leftover of the form that could not be stored would appear
    // here as a second entry.
    config.handle("/dwx/feedback", [released](const LoopbackServer::Received&) {
      released.wait();
      return LoopbackServer::Reply{200, R"({"status":200,"response":{}})"};
    });
    client->uploadFeedback("kept", "a@b.c");
    const bool out = arrived(config, 1);
    const core::Value stored = storedFailures();
    release.set_value();
    ASSERT_TRUE(out);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["/dwx/feedback"]["descFeed"], "kept");
    ASSERT_TRUE(settle());
    EXPECT_EQ(bodyOf(config.requests("/dwx/feedback").back())["descFeed"], "kept");
  }
}

TEST_F(NetworkTest, RepliesAreClassifiedByTheirJsonNotByTheirHttpStatus) {
  struct Case {
    const char* name;
    Target target;
    int httpStatus;
    std::string reply;
    bool success;
    std::optional<std::string> message;
  };
  // An empty body will do, as only the replies matter here.
  const core::Value b = core::Value::object();
  // The configuration server's replies need the number 200 in "status" and an object in
  // "response"; the relay's need the number 200 in "code". A text "200" is refused in both. A
  // rejection passes on "msg" if it is text and otherwise gives no message, as with the number 7.
  // The HTTP status does not decide: a 500 with a good body succeeds.
  const std::vector<Case> cases = {
      {"conf ok", Target::qxs_api_url_all(b), 200, R"({"status":200,"response":{"rate_d":true}})",
       true, std::nullopt},
      {"http 500, status 200", Target::qxs_api_url_all(b), 500, R"({"status":200,"response":{}})",
       true, std::nullopt},
      {"status as text", Target::qxs_api_url_all(b), 200, R"({"status":"200","msg":"m"})", false,
       "m"},
      {"status 500", Target::qxs_api_url_all(b), 200,
       R"({"status":500,"msg":"bad","respMessage":{"x":1}})", false, "bad"},
      {"msg not text", Target::qxs_api_url_feedback(b), 200, R"({"status":404,"msg":7})", false,
       std::nullopt},
      {"no response", Target::qxs_api_url_all(b), 200, R"({"status":200})", false,
       "json to model error"},
      {"response not object", Target::qxs_api_url_feedback(b), 200,
       R"({"status":200,"response":[1]})", false, "json to model error"},
      {"feedback ok", Target::qxs_api_url_feedback(b), 200, R"({"status":200,"response":{}})", true,
       std::nullopt},
      {"relay code 200", Target::qxs_api_url_upload_shushu_event(b), 200, R"({"code":200})", true,
       std::nullopt},
      {"relay code text", Target::qxs_api_url_upload_shushu_user(b), 200, R"({"code":"200"})",
       false, "zuan model error"},
      {"relay status", Target::qxs_api_url_upload_shushu_event(b), 200, R"({"status":200})", false,
       "zuan model error"},
      {"not json", Target::qxs_api_url_all(b), 200, "<html>", false, "WQ json parse error"},
      {"json array", Target::qxs_api_url_upload_shushu_user(b), 200, "[1,2]", false,
       "WQ json parse error"},
      {"empty body", Target::qxs_api_url_feedback(b), 200, "", false, "WQ json parse error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer& server = c.target.isRelay() ? relay : config;
    server.reply(c.target.path(), c.httpStatus, c.reply);
    Outcome out;
    // A second attempt: the outcome is told at once, without the delayed resend.
    client->send(c.target, 1, out.success(), out.failure());
    ASSERT_TRUE(runMainUntil([&] { return out.done(); }));
    // Exactly one callback, so no case reports both a success and a failure.
    EXPECT_EQ(out.calls, 1);
    EXPECT_EQ(out.succeeded, c.success);
    if (!c.success) {
      EXPECT_EQ(out.message, c.message);
    } else {
      // A configuration or feedback success brings a model, a relay success brings none.
      EXPECT_EQ(out.model.has_value(), !c.target.isRelay());
    }
  }
}

TEST_F(NetworkTest, NoReplyAtAllFailsWithTheTransportError) {
  int closedPort = 0;
  {
    LoopbackServer gone;
    closedPort = gone.port();
  }
  const std::string closed = "http://127.0.0.1:" + std::to_string(closedPort);
  // Both addresses lead to the closed port, so the two kinds of target are seen to fail alike,
  // with the transport's text as the message.
  writeSettings(closed, closed);
  core::LogCapture log;
  struct Case {
    Target target;
    const char* description;
  };
  const core::Value b = core::Value::object();
  for (const auto& c :
       {Case{Target::qxs_api_url_all(b), "Could not connect to the server."},
        Case{Target::qxs_api_url_upload_shushu_event(b), "Could not connect to the server."}}) {
    SCOPED_TRACE(c.target.path());
    Outcome out;
    client->send(c.target, 1, out.success(), out.failure());
    ASSERT_TRUE(runMainUntil([&] { return out.done(); }));
    EXPECT_TRUE(out.failed);
    EXPECT_EQ(out.message, c.description);
    EXPECT_TRUE(log.contains(std::string("[QXS_Network]: Response Error = ") + c.description));
  }
}

TEST_F(NetworkTest, TheServerConfigurationIsTakenCachedAndItsAnimationTimeSaved) {
  config.reply("/dwx/conf", 200, R"({"status":200,"response":{"rate_d":true,"extra":null}})");
  client->requestConfig();
  ASSERT_TRUE(receive(config, 1));
  ASSERT_TRUE(client->qxs_model_global);
  EXPECT_TRUE(client->qxs_model_global->rate_d);
  EXPECT_EQ(client->qxs_model_global->subType, 1);
  // The reply has neither "subType" nor "time_open", so the model's defaults of 1 and 5.0 apply,
  // and that default time is saved like a received one.
  EXPECT_EQ(client->qxs_model_global->time_open, 5.0);
  EXPECT_EQ(Tavrillon_Key_QX::animationTime(), 5.0);
  // The cache holds the "response" object as it came, including a key the model does not use and
  // its null, not the model's fields written back.
  EXPECT_EQ(cachedReply(), core::Value::parse(R"({"rate_d":true,"extra":null})"));
  EXPECT_TRUE(
      core::UserDefaults::standard()->objectForKey("qxs_myGet_AnimationTime")->is_number_float());
  const auto body = bodyOf(config.requests("/dwx/conf").front());
  // The virtual clock has not moved since the request, so a body built now equals the one sent,
  // times included.
  EXPECT_EQ(body, Tavrillon_Network_QX::commonParameters());
}

TEST_F(NetworkTest, TheLaunchAnimationTakesOnlyAFiniteTimeUpToTenSeconds) {
  struct Case {
    const char* timeOpen;
    double saved;
    double model;
  };
  // The model keeps a number as received, but one outside 0 to 10 is not used for the animation:
  // with 10.5 or -1 the model says so while the animation time reads 4.0. A value of the wrong
  // type gets the model's default of 5.0 first, which is within range and is saved.
  const Case cases[] = {
      {"3.5", 3.5, 3.5}, {"0", 0.0, 0.0},     {"10", 10.0, 10.0}, {"10.5", 4.0, 10.5},
      {"-1", 4.0, -1.0}, {"\"2\"", 5.0, 5.0}, {"null", 5.0, 5.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.timeOpen);
    // Without clearing, a value saved by the previous case could pass for the result of a rejected
    // one.
    Tavrillon_Key_QX::animationTimeKey.set(std::nullopt);
    config.reply("/dwx/conf", 200,
                 std::string(R"({"status":200,"response":{"time_open":)") + c.timeOpen + "}}");
    const std::size_t before = config.count("/dwx/conf");
    client->requestConfig();
    ASSERT_TRUE(receive(config, before + 1));
    ASSERT_TRUE(client->qxs_model_global);
    EXPECT_EQ(client->qxs_model_global->time_open, c.model);
    EXPECT_EQ(Tavrillon_Key_QX::animationTime(), c.saved);
  }
}

TEST_F(NetworkTest, AFailedConfigurationFallsBackToTheCacheAndIsNeitherResentNorStored) {
  // A rejected reply with nothing cached: there is no model to fall back to, and the global one
  // stays unset.
  config.reply("/dwx/conf", 200, R"({"status":500})");
  client->requestConfig();
  ASSERT_TRUE(receive(config, 1));
  EXPECT_FALSE(client->qxs_model_global);  // empty cache: nothing changes

  core::testing::writeFile(home.path() / "configuration-reply.json",
                           R"({"subType":3,"rate_d":true})");
  // A value that differs from the default, so that any write made while the cached reply is taken
  // would be visible.
  Tavrillon_Key_QX::animationTimeKey.set(2.0);
  core::LogCapture log;
  client->requestConfig();
  ASSERT_TRUE(receive(config, 2));
  ASSERT_TRUE(client->qxs_model_global);
  EXPECT_EQ(client->qxs_model_global->subType, 3);
  EXPECT_TRUE(client->qxs_model_global->rate_d);
  EXPECT_TRUE(log.contains("[qxs_AD] 使用数据：本地最新配置"));
  EXPECT_EQ(Tavrillon_Key_QX::animationTime(), 2.0);  // the cache never sets it

  // Well past the second after which an upload would be resent. The count stays at the two
  // explicit requests.
  advance(5);
  ASSERT_TRUE(settle());
  EXPECT_EQ(config.count("/dwx/conf"), 2u);
  // No list means that the outbox was not even started for a failed configuration request.
  EXPECT_FALSE(storedFailures().is_array());
}

TEST(AllModelTest, EachFieldTakesOnlyAValueOfItsType) {
  struct Case {
    const char* json;
    bool model;
    std::int64_t subType;
    bool rate;
    double time;
  };
  // A wrong type counts as a missing field and leaves the default: 1 is not a boolean and 2.5 is
  // not an integer. A whole number is accepted for the time, so 3 becomes 3.0. The largest
  // unsigned 64-bit number does not fit the signed field and also falls back to 1. Anything but an
  // object gives no model, and the numbers in those rows are not looked at.
  const Case cases[] = {
      {R"({})", true, 1, false, 5.0},
      {R"({"subType":7,"rate_d":true,"time_open":2.5})", true, 7, true, 2.5},
      {R"({"subType":"7","rate_d":1,"time_open":"2"})", true, 1, false, 5.0},
      {R"({"subType":2.5,"time_open":3})", true, 1, false, 3.0},
      {R"({"subType":-4})", true, -4, false, 5.0},
      {R"({"subType":18446744073709551615})", true, 1, false, 5.0},
      {R"([1])", false, 0, false, 0},
      {R"("x")", false, 0, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    auto m = Tavrillon_AllModel_QX::mapping(core::Value::parse(c.json));
    // Must end the test on a mismatch, since the fields are read through the optional below.
    ASSERT_EQ(m.has_value(), c.model);
    if (!m) continue;
    EXPECT_EQ(m->subType, c.subType);
    EXPECT_EQ(m->rate_d, c.rate);
    EXPECT_EQ(m->time_open, c.time);
  }
}

TEST_F(NetworkTest, AFailureIsResentOnceAfterASecondThenStoredThenResentWhenTheNetworkReturns) {
  // The scope has to exist before the monitor starts, so that the monitor takes its paths from the
  // test.
  net::PathMonitor::TestingScope paths;
  startMonitor();
  config.reply("/dwx/feedback", 503, "unavailable");
  const core::Value body = {{"descFeed", "x"}, {"flags", {true, false}}, {"none", nullptr}};
  Outcome out;
  client->send(Target::qxs_api_url_feedback(body), 0, out.success(), out.failure());
  ASSERT_TRUE(receive(config, 1));
  // The attempt was 0, so the first failure is held back: the caller learns the outcome of the
  // resend instead.
  EXPECT_FALSE(out.done());  // the caller hears nothing before the resend

  // Stops just short of the second to show that the resend waits for it, then the remaining tenth
  // completes it.
  advance(0.9);
  ASSERT_TRUE(settle());
  EXPECT_EQ(config.count("/dwx/feedback"), 1u);
  advance(0.1);
  ASSERT_TRUE(arrived(config, 2));
  ASSERT_TRUE(runMainUntil([&] { return out.done(); }));
  EXPECT_TRUE(out.failed);
  EXPECT_EQ(out.message, "WQ json parse error");
  // An outbox entry pairs the path with the body, which is all that is needed to build the call
  // again later.
  EXPECT_EQ(storedFailures(), core::Value::array({entry("/dwx/feedback", body)}));

  // The same call failing twice again is not stored twice, arrays and nulls notwithstanding.
  Outcome again;
  client->send(Target::qxs_api_url_feedback(body), 1, again.success(), again.failure());
  ASSERT_TRUE(runMainUntil([&] { return again.done(); }));
  EXPECT_EQ(storedFailures().size(), 1u);

  // The network comes back and the server is well again: the entry goes out and away.
  config.reply("/dwx/feedback", 200, R"({"status":200,"response":{}})");
  // The return of the network also requests the configuration, so that path needs a good reply
  // too.
  config.reply("/dwx/conf", 200, R"({"status":200,"response":{}})");
  paths.playSatisfied(true);
  ASSERT_TRUE(runMainUntil([&] { return storedFailures().empty(); }));
  // Four requests: the first attempt, its delayed resend, the repeated call and the one sent from
  // the outbox.
  EXPECT_EQ(config.count("/dwx/feedback"), 4u);
  EXPECT_EQ(bodyOf(config.requests("/dwx/feedback").back()), body);
  EXPECT_EQ(bridge->steps, (std::vector<std::string>{"remoteConfiguration", "installationToken",
                                                     "userProperties"}));
}

TEST_F(NetworkTest, EveryReturnOfTheNetworkRunsTheWholeStartOfConnectivityWork) {
  net::PathMonitor::TestingScope paths;
  config.reply("/dwx/conf", 200, R"({"status":200,"response":{}})");
  core::LogCapture log;
  startMonitor();  // starts unsatisfied: nothing
  ASSERT_TRUE(settle());
  EXPECT_EQ(config.count("/dwx/conf"), 0u);

  paths.playSatisfied(true);
  ASSERT_TRUE(receive(config, 1));
  paths.playSatisfied(false);
  ASSERT_TRUE(settle());
  // Losing the network starts no work. The work belongs to the change to a satisfied path.
  EXPECT_EQ(config.count("/dwx/conf"), 1u);
  paths.playSatisfied(true);
  ASSERT_TRUE(receive(config, 2));
  // Three steps for each of the two returns, so the work is repeated in full and not only done the
  // first time.
  EXPECT_EQ(bridge->steps.size(), 6u);
  EXPECT_TRUE(log.contains("[QXS_Net] 获取网络权限-成功"));
  EXPECT_TRUE(log.contains("[QXS_API_ERROR] Could Api = nil"));

  // Once the client is gone a path update does nothing.
  std::weak_ptr<Tavrillon_Network_QX> weak = client;
  // Both strong references have to go, the fixture's and the shared one. The check on the weak
  // pointer confirms that no callback or pending call still holds the client.
  client.reset();
  Tavrillon_Network_QX::resetShared();
  ASSERT_TRUE(weak.expired());
  paths.playSatisfied(true);
  ASSERT_TRUE(settle());
  EXPECT_EQ(config.count("/dwx/conf"), 2u);
}

TEST_F(NetworkTest, AMissingAddressFailsAtOnceAndNothingIsTriedKeptOrLogged) {
  // Calls kept for a server without an address were only tried again at every return of the
  // network, each with two log lines, until the outbox was full of them.
  writeSettings(std::nullopt, std::nullopt);
  const core::Value body = {{"type", "track"}};
  core::LogCapture log;
  Outcome event, feedback;
  // Attempt 0 would normally wait a second before the caller hears of a failure. Here the clock is
  // not moved, so the answer must come without a resend being planned.
  client->send(Target::qxs_api_url_upload_shushu_event(body), 0, event.success(),
               event.failure());
  client->send(Target::qxs_api_url_feedback(body), 0, feedback.success(), feedback.failure());
  ASSERT_TRUE(runMainUntil([&] { return event.done() && feedback.done(); }));
  for (const Outcome* out : {&event, &feedback}) {
    EXPECT_TRUE(out->failed);
    EXPECT_EQ(out->message, "no server address");
  }
  // The configuration request falls back to the cached reply at once.
  core::testing::writeFile(home.path() / "configuration-reply.json", R"({"subType":4})");
  client->requestConfig();
  ASSERT_TRUE(runMainUntil([&] { return client->qxs_model_global.has_value(); }));
  EXPECT_EQ(client->qxs_model_global->subType, 4);
  // Nothing was started on the network, and below, no outbox file was created either.
  EXPECT_EQ(net::URLSession::tasksInProgress(), 0u);
  EXPECT_FALSE(std::filesystem::exists(home.path() / "outbox.json"));
  EXPECT_TRUE(config.requests().empty());
  EXPECT_TRUE(relay.requests().empty());
  for (const auto& line : log.lines()) {
    EXPECT_EQ(line.find("[QXS_Network]"), std::string::npos) << line;
  }

  // Calls stored while an address was set stay for when it is set again; the others go.
  writeSettings(config.baseURL(), std::nullopt);
  config.reply("/dwx/feedback", 200, R"({"status":200,"response":{}})");
  storeFailures(core::Value::array(
      {entry("/te/eventReport", body), entry("/dwx/feedback", core::Value{{"descFeed", "a"}})}));
  client->retryFailedUploads();
  ASSERT_TRUE(runMainUntil([&] { return storedFailures().size() == 1; }));
  ASSERT_TRUE(settle());
  EXPECT_EQ(storedFailures(), core::Value::array({entry("/te/eventReport", body)}));
  EXPECT_EQ(config.count("/dwx/feedback"), 1u);
  // With the relay's address back, the entry kept so far is sent by the next round and removed
  // when it is accepted.
  writeSettings(config.baseURL(), relay.baseURL());
  relay.reply("/te/eventReport", 200, R"({"code":200})");
  client->retryFailedUploads();
  ASSERT_TRUE(runMainUntil([&] { return storedFailures().empty(); }));
  EXPECT_EQ(relay.count("/te/eventReport"), 1u);
}

TEST_F(NetworkTest, TheStoreSkipsWhatItCannotUseAndKeepsItWhereItIs) {
  const core::Value good = {{"descFeed", "a"}};
  // Of the five elements only the one at index 1 is usable. The others are a number, a text, an
  // entry with an unknown path and one whose body is not an object.
  storeFailures(core::Value::array({42, entry("/dwx/feedback", good), "text",
                                    entry("/unknown", good), entry("/te/userReport", "notdict")}));
  config.reply("/dwx/feedback", 200, R"({"status":200,"response":{}})");
  core::LogCapture log;
  client->retryFailedUploads();
  // Waits for the accepted entry to be taken out. The remaining four keep their order, and removal
  // must cope with elements that are not entries at all.
  ASSERT_TRUE(runMainUntil([&] { return storedFailures().size() == 4; }));
  EXPECT_EQ(config.count("/dwx/feedback"), 1u);
  EXPECT_EQ(bodyOf(config.requests("/dwx/feedback").front()), good);
  EXPECT_EQ(storedFailures(), core::Value::array({42, "text", entry("/unknown", good),
                                                  entry("/te/userReport", "notdict")}));
  // The indexes in the log are positions in the list as stored, counting the unusable elements.
  // Index 1 is absent because that entry was sent.
  for (int i : {0, 2, 3, 4}) {
    EXPECT_TRUE(log.contains("[QXS_API_ERROR] Could: i:" + std::to_string(i) + " No apiTaget"));
  }
  EXPECT_FALSE(log.contains("Could: i:1 "));
}

TEST_F(NetworkTest, AStoreThatIsNoListReadsAsEmptyAndTheNextCallIsStoredInItsPlace) {
  // Valid JSON, but a text where a list is expected.
  storeFailures("not an array");
  core::LogCapture log;
  client->retryFailedUploads();
  // Needs no wait: with nothing to send, the line is written within the call.
  EXPECT_TRUE(log.contains("[QXS_API_ERROR] Could Api = nil"));

  relay.reply("/te/eventReport", 200, R"({"code":200})");
  relay.reply("/te/userReport", 200, R"({"code":500})");
  Outcome ok, bad;
  // One call succeeds and one fails, both as second attempts. Only the failed one is stored, in a
  // new list that replaces the unreadable content.
  client->send(Target::qxs_api_url_upload_shushu_event(core::Value{{"a", 1}}), 1, ok.success(),
               ok.failure());
  client->send(Target::qxs_api_url_upload_shushu_user(core::Value{{"b", 2}}), 1, bad.success(),
               bad.failure());
  ASSERT_TRUE(runMainUntil([&] { return ok.done() && bad.done(); }));
  EXPECT_TRUE(ok.succeeded);
  EXPECT_TRUE(bad.failed);
  EXPECT_EQ(storedFailures(), core::Value::array({entry("/te/userReport", {{"b", 2}})}));
}

TEST_F(NetworkTest, ASuccessRemovesOnlyItsOwnEntriesAndKeepsTheOthersInOrder) {
  const core::Value a = {{"n", 1}}, b = {{"n", 2}}, c = {{"n", 3}}, d = {{"n", 4}};
  storeFailures(core::Value::array({entry("/te/userReport", a), entry("/te/userReport", b),
                                    entry("/te/userReport", c), entry("/te/userReport", d)}));
  // Answers by the body's number: odd ones are accepted and even ones refused, so a and c leave
  // while b and d stay. This spreads the removals over the list and would expose removal by a
  // stale index.
  relay.handle("/te/userReport", [](const LoopbackServer::Received& r) {
    const int n = core::parseJson(r.body).value_or(core::Value())["n"].get<int>();
    return LoopbackServer::Reply{200, n % 2 == 0 ? R"({"code":500})" : R"({"code":200})"};
  });
  client->retryFailedUploads();
  ASSERT_TRUE(receive(relay, 4));
  ASSERT_TRUE(runMainUntil([&] { return storedFailures().size() == 2; }));
  EXPECT_EQ(storedFailures(),
            core::Value::array({entry("/te/userReport", b), entry("/te/userReport", d)}));
  // The two that failed are resent once after a second and, failing again, stay as they are.
  advance(1);
  ASSERT_TRUE(receive(relay, 6));
  EXPECT_EQ(storedFailures(),
            core::Value::array({entry("/te/userReport", b), entry("/te/userReport", d)}));
}

TEST_F(NetworkTest, EntriesBeingResentAreNotSentAgainByAQuickSecondAvailability) {
  const core::Value body = {{"n", 1}};
  storeFailures(core::Value::array({entry("/te/eventReport", body)}));
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  relay.handle("/te/eventReport", [released](const LoopbackServer::Received&) {
    released.wait();
    return LoopbackServer::Reply{200, R"({"code":200})"};
  });
  client->retryFailedUploads();
  // Waits for the request to reach the server and not for its answer, which the handler is still
  // holding.
  ASSERT_TRUE(arrived(relay, 1));
  // The same entry is still in the outbox, since it leaves only on success. The client has to know
  // that it is already on its way.
  client->retryFailedUploads();
  // A send would have started its request within the call.
  EXPECT_EQ(net::URLSession::tasksInProgress(), 1u);
  EXPECT_EQ(relay.count("/te/eventReport"), 1u);
  release.set_value();
  ASSERT_TRUE(runMainUntil([&] { return storedFailures().empty(); }));

  // Once its resend has ended the entry may be sent again.
  storeFailures(core::Value::array({entry("/te/eventReport", body)}));
  client->retryFailedUploads();
  ASSERT_TRUE(receive(relay, 2));
}

// The outbox stays within 500 entries, and what makes room is the oldest of what is not a form:
// a form leaves only when the server takes it.
TEST_F(NetworkTest, AFullOutboxMakesRoomWithItsOldestRecordsAndNeverWithAForm) {
  const auto event = [](int i) { return entry("/te/eventReport", core::Value{{"i", i}}); };
  const auto form = [](int i) { return entry("/dwx/feedback", core::Value{{"descFeed", i}}); };
  const core::Value added = entry("/te/userReport", core::Value{{"new", true}});
  struct Case {
    const char* name;
    std::function<core::Value(int)> element;  // element i of the full outbox
    bool kept;                                // whether the new record finds room
    core::Value dropped;                      // the element that makes room, if any
  };
  // In the second case the forms take indexes 0 to 2, so the first record is at 3. In the third,
  // records sit at 7, 107, 207, 307 and 407 among the forms, and the one at 7 has to go. With
  // nothing but forms there is nothing to give up, and the new record is refused.
  const Case cases[] = {
      {"records only", event, true, event(0)},
      {"forms first, then records", [&](int i) { return i < 3 ? form(i) : event(i); }, true,
       event(3)},
      {"records among forms", [&](int i) { return i % 100 == 7 ? event(i) : form(i); }, true,
       event(7)},
      {"forms only", form, false, {}},
  };
  // The relay refuses the new record, which is what makes it a candidate for the full outbox.
  relay.reply("/te/userReport", 200, R"({"code":0})");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    core::Value full = core::Value::array();
    // Filled exactly to the limit, so that one more entry forces a choice.
    for (int i = 0; i < 500; ++i) full.push_back(c.element(i));
    storeFailures(full);
    core::LogCapture log;
    Outcome out;
    client->send(Target::qxs_api_url_upload_shushu_user(core::Value{{"new", true}}), 1,
                 out.success(), out.failure());
    ASSERT_TRUE(runMainUntil([&] { return out.done(); }));
    const core::Value stored = storedFailures();
    ASSERT_EQ(stored.size(), 500u);
    core::Value expected = full;
    if (c.kept) {
      // Each record carries its own index, so the search finds the one meant. The new entry goes
      // to the end, and the rest keep their order.
      expected.erase(std::find(expected.begin(), expected.end(), c.dropped));
      expected.push_back(added);
      EXPECT_TRUE(log.contains("[QXS_Network] Faild -Drop- api:/te/eventReport"));
    } else {
      // When no room can be made, the line names the new record's own path, since that is what was
      // lost.
      EXPECT_TRUE(log.contains("[QXS_Network] Faild -Drop- api:/te/userReport"));
    }
    EXPECT_EQ(stored, expected);
    EXPECT_FALSE(log.contains("Faild -Drop- api:/dwx/feedback"));
  }

  // Even 500 forms keep their place: a new one is told as not stored, and is not sent.
  core::Value forms = core::Value::array();
  for (int i = 0; i < 500; ++i) forms.push_back(form(i));
  storeFailures(forms);
  std::vector<bool> told;
  client->uploadFeedback("one too many", "a@b.c", [&told](bool stored) { told.push_back(stored); });
  ASSERT_TRUE(runMainUntil([&] { return !told.empty(); }));
  ASSERT_TRUE(settle());
  EXPECT_EQ(told, std::vector<bool>{false});
  EXPECT_EQ(config.count("/dwx/feedback"), 0u);
  EXPECT_EQ(storedFailures(), forms);
}

// With both servers unreachable a thanked form waits while trip after trip to the background
// adds an analytics record, far more than the outbox holds; once its server answers, it goes,
// once.
TEST_F(NetworkTest, AFormOutlivesSixHundredRecordsAndIsThenSentExactlyOnce) {
  // Switched by the test while the server's handler may read it, hence atomic. Until then the form
  // is answered with a rejection.
  std::atomic<bool> accepting{false};
  config.handle("/dwx/feedback", [&accepting](const LoopbackServer::Received&) {
    return LoopbackServer::Reply{
        200, accepting ? R"({"status":200,"response":{}})" : R"({"status":500})"};
  });
  int closedPort = 0;
  {
    LoopbackServer gone;
    closedPort = gone.port();
  }
  writeSettings(config.baseURL(), "http://127.0.0.1:" + std::to_string(closedPort));
  std::vector<bool> told;
  client->uploadFeedback("keep me", "a@b.c", [&told](bool stored) { told.push_back(stored); });
  ASSERT_TRUE(receive(config, 1));
  // Lets the form use up its delayed resend before the records begin, so that from here on it can
  // leave only through a round over the outbox.
  advance(1);
  ASSERT_TRUE(receive(config, 2));
  EXPECT_EQ(told, std::vector<bool>{true});

  core::LogCapture log;
  for (int i = 0; i < 600; i += 20) {
    // The vector gets its full size at once. The callbacks point at its elements, which must not
    // move while the calls are out.
    std::vector<Outcome> outcomes(20);
    for (int k = 0; k < 20; ++k)
      client->send(Target::qxs_api_url_upload_shushu_event(core::Value{{"i", i + k}}), 1,
                   outcomes[k].success(), outcomes[k].failure());
    ASSERT_TRUE(runMainUntil([&] {
      return std::all_of(outcomes.begin(), outcomes.end(),
                         [](const Outcome& o) { return o.done(); });
    }));
  }
  // Of the 500 places the form holds one, so the latest 499 of the 600 records remain: 600 - 499 =
  // 101, which makes 101 the oldest left and 599 the newest.
  const core::Value waiting = storedFailures();
  ASSERT_EQ(waiting.size(), 500u);
  EXPECT_EQ(waiting[0].value("/dwx/feedback", core::Value::object()).value("descFeed", ""),
            "keep me");
  EXPECT_EQ(waiting[1], entry("/te/eventReport", core::Value{{"i", 101}}));
  EXPECT_EQ(waiting[499], entry("/te/eventReport", core::Value{{"i", 599}}));
  EXPECT_FALSE(log.contains("Faild -Drop- api:/dwx/feedback"));

  // The configuration server answers again; the relay stays away (no address: kept, not tried).
  accepting = true;
  // Without an address the relay's records are not tried, so the only request in the next round is
  // the form.
  writeSettings(config.baseURL(), std::nullopt);
  client->retryFailedUploads();
  ASSERT_TRUE(receive(config, 3));
  ASSERT_TRUE(runMainUntil([&] { return storedFailures().size() == 499; }));
  // A second round after the form was accepted, followed by time enough for a delayed resend, must
  // produce no further request.
  client->retryFailedUploads();
  ASSERT_TRUE(settle());
  advance(2);
  ASSERT_TRUE(settle());
  // The rejected first attempt, its rejected resend and the accepted send from the outbox.
  EXPECT_EQ(config.count("/dwx/feedback"), 3u);
  EXPECT_EQ(bodyOf(config.requests("/dwx/feedback").back())["descFeed"], "keep me");
  EXPECT_EQ(storedFailures()[0], entry("/te/eventReport", core::Value{{"i", 101}}));
}

TEST_F(NetworkTest, StoredCallsAreResentAFewAtATime) {
  // All at once, a store of hundreds of calls held as many answers in memory together.
  core::Value stored = core::Value::array();
  for (int i = 0; i < 10; ++i) stored.push_back(entry("/te/eventReport", core::Value{{"i", i}}));
  storeFailures(stored);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  relay.handle("/te/eventReport", [released](const LoopbackServer::Received&) {
    released.wait();
    return LoopbackServer::Reply{200, R"({"code":200})"};
  });
  client->retryFailedUploads();
  // Each send starts its request within the call.
  EXPECT_EQ(net::URLSession::tasksInProgress(), 4u);
  ASSERT_TRUE(arrived(relay, 4));
  // Newest first, as before.
  std::set<int> first;
  for (const auto& r : relay.requests()) first.insert(bodyOf(r)["i"].get<int>());
  // Sending starts at the end of the list, so of 0 to 9 the last four go first. A set is used
  // because the order in which they arrive is not fixed.
  EXPECT_EQ(first, (std::set<int>{6, 7, 8, 9}));
  release.set_value();
  // No further round is started here: each answer makes room for the next entry until the list is
  // empty. The count of ten shows that none was sent twice.
  ASSERT_TRUE(runMainUntil([&] { return storedFailures().empty(); }));
  EXPECT_EQ(relay.count("/te/eventReport"), 10u);
}

TEST_F(NetworkTest, AFeedbackIsStoredBeforeItIsSentSoAQuitWhileTheServerHangsLosesNothing) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  config.handle("/dwx/feedback", [released](const LoopbackServer::Received&) {
    released.wait();
    return LoopbackServer::Reply{200, R"({"status":200,"response":{}})"};
  });
  std::vector<bool> told;
  client->uploadFeedback("text", "a@b.c", [&told](bool stored) { told.push_back(stored); });
  ASSERT_TRUE(arrived(config, 1));
  // Read while the server holds the request. The copy also serves later to show that the quit left
  // the outbox unchanged.
  const core::Value waiting = storedFailures();
  ASSERT_EQ(waiting.size(), 1u);
  EXPECT_EQ(waiting[0]["/dwx/feedback"]["descFeed"], "text");
  ASSERT_TRUE(runMainUntil([&] { return !told.empty(); }));
  EXPECT_EQ(told, std::vector<bool>{true});

  // The application quits before the answer: the form stays stored.
  client.reset();
  resetShared();
  // The server now accepts the form, but nobody is there to remove it. It stays stored and will be
  // sent again, so the server may receive a form twice, but it is not lost.
  release.set_value();
  ASSERT_TRUE(settle());
  EXPECT_EQ(told, std::vector<bool>{true});
  EXPECT_EQ(storedFailures(), waiting);

  // The next start sends it and, accepted, lets it go.
  client = Tavrillon_Network_QX::shared();
  client->retryFailedUploads();
  ASSERT_TRUE(runMainUntil([&] { return storedFailures().empty(); }));
  EXPECT_EQ(bodyOf(config.requests("/dwx/feedback").back())["descFeed"], "text");
}

TEST_F(NetworkTest, ACallSentAgainWhileStillOutIsNotResentFromTheStoreBesideIt) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  relay.handle("/te/eventReport", [released](const LoopbackServer::Received&) {
    released.wait();
    return LoopbackServer::Reply{200, R"({"code":200})"};
  });
  Outcome out;
  // An ordinary first attempt and not a send from the outbox, so calls started by send must be
  // known to the round over the outbox as well.
  client->send(Target::qxs_api_url_upload_shushu_event(core::Value{{"n", 1}}), 0, out.success(),
               out.failure());
  ASSERT_TRUE(arrived(relay, 1));
  // The network returns while the call is out: its stored copy is not sent a second time.
  client->retryFailedUploads();
  // Starting a second send would have raised this number within the call, so no waiting is needed
  // to rule it out.
  EXPECT_EQ(net::URLSession::tasksInProgress(), 1u);
  release.set_value();
  ASSERT_TRUE(runMainUntil([&] { return out.done(); }));
  EXPECT_TRUE(out.succeeded);
  EXPECT_TRUE(storedFailures().empty());
  EXPECT_EQ(relay.count("/te/eventReport"), 1u);
}

TEST(ParametersEqualTest, BodiesCompareByStructure) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  // Numbers compare by value, so 1 equals 1.0, but -1 must not equal the largest unsigned 64-bit
  // number, which it would if the bits were simply converted. Booleans, texts and nulls equal
  // nothing of another type. The order of elements counts in lists and does not count in objects,
  // at any depth.
  const Case cases[] = {
      {R"({})", R"({})", true},
      {R"({"n":1})", R"({"n":1.0})", true},
      {R"({"n":1})", R"({"n":1.5})", false},
      {R"({"n":18446744073709551615})", R"({"n":18446744073709551615})", true},
      {R"({"n":-1})", R"({"n":18446744073709551615})", false},
      {R"({"n":1})", R"({"n":"1"})", false},
      {R"({"b":true})", R"({"b":1})", false},
      {R"({"b":true})", R"({"b":true})", true},
      {R"({"z":null})", R"({"z":null})", true},
      {R"({"z":null})", R"({"z":0})", false},
      {R"({"l":[1,[2,{"x":"y"}]]})", R"({"l":[1.0,[2,{"x":"y"}]]})", true},
      {R"({"l":[1,2]})", R"({"l":[2,1]})", false},
      {R"({"l":[1,2]})", R"({"l":[1,2,3]})", false},
      {R"({"d":{"a":1,"b":2}})", R"({"d":{"b":2,"a":1}})", true},
      {R"({"a":1})", R"({"a":1,"b":2})", false},
      {R"({"a":1,"b":2})", R"({"a":1,"c":2})", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    const auto a = core::Value::parse(c.a), b = core::Value::parse(c.b);
    EXPECT_EQ(parametersEqual(a, b), c.equal);
    // The comparison is also made the other way round. Checking only that each key of the first
    // body is in the second would accept {"a":1} against {"a":1,"b":2}, and one of the two
    // directions reveals that.
    EXPECT_EQ(parametersEqual(b, a), c.equal);
  }
}

}  // namespace
