/*
 * Drives the shared client against the fixture's loopback servers and then reads outbox.json and
 * configuration-reply.json straight from the data directory, so what is checked is what a new
 * process would find. The tests cover a kill during a request, the move of both values out of
 * defaults.json, and entries on disk that cannot be used. Client work runs on the main queue, so a
 * test has to pump it through the fixture's helpers before it looks at a file. A restart is played
 * by resetting the shared objects and fetching the client anew.
 */
#include "services/outside_state_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/user_defaults.h"
#include "services/failed_request_store.h"
#include "tests/services/server_fixture.h"

namespace {

using services_testing::LoopbackServer;
using services_testing::ServerFixture;
using Target = Tavrillon_NetworkTarget_QX;
namespace fs = std::filesystem;

class OutboxTest : public ServerFixture {
 protected:
  // The base fixture has already written the settings and reset the shared objects when this runs.
  // The member keeps its own reference, so after a reset it has to be assigned again or the test
  // would go on using the old client.
  std::shared_ptr<Tavrillon_Network_QX> client = Tavrillon_Network_QX::shared();

  fs::path file(const char* name) const { return home.path() / name; }

  // The text of defaults.json once everything in memory is written.
  static std::string recordFileText() {
    // The flush comes first because the file is read from disk, not from memory. EXPECT is used
    // since ASSERT cannot return from a function with a result.
    auto defaults = core::UserDefaults::standard();
    EXPECT_TRUE(defaults->flush());
    std::string text;
    core::readWholeFile(defaults->path(), text);
    return text;
  }
};

TEST_F(OutboxTest, AFeedbackKilledInFlightIsOnDiskAndResentAfterTheRestart) {
  // The server holds the form; while it does, the data directory is what a kill would leave.
  std::promise<void> release;
  // The handler stays installed for the resend as well. A shared future can be waited on again, so
  // the second request passes at once after the release. If an ASSERT ends the test early, the
  // destroyed promise also makes the future ready and the server is not left blocked.
  std::shared_future<void> released = release.get_future().share();
  config.handle("/dwx/feedback", [released](const LoopbackServer::Received&) {
    released.wait();
    return LoopbackServer::Reply{200, R"({"status":200,"response":{}})"};
  });
  client->uploadFeedback("it froze", "me@example.com");
  // Waiting with receive() would time out here, because it also waits for the answer that the
  // handler is holding back.
  ASSERT_TRUE(arrived(config, 1));
  // Both snapshots are taken while the request is still unanswered. They show that the form was
  // stored before any outcome was known, and in the outbox only.
  const core::Value left = storedFailures();
  const std::string defaultsLeft = recordFileText();

  ASSERT_TRUE(left.is_array());
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0]["/dwx/feedback"]["descFeed"], "it froze");
  EXPECT_EQ(left[0]["/dwx/feedback"]["email"], "me@example.com");
  EXPECT_EQ(defaultsLeft.find("it froze"), std::string::npos);

  // The kill: nothing of this process goes on; the next start finds what was left.
  resetShared();
  client.reset();
  // The old request has to end before settle() can succeed. Its answer may still change
  // outbox.json, which is why the snapshot is written back before the new client starts.
  release.set_value();
  ASSERT_TRUE(settle());
  app_testing::AppHome::restartProcess();
  storeFailures(left);
  client = Tavrillon_Network_QX::shared();
  client->retryFailedUploads();
  ASSERT_TRUE(runMainUntil([&] { return storedFailures().empty(); }));
  // One request came from the upload before the kill and one from the retry.
  ASSERT_EQ(config.count("/dwx/feedback"), 2u);
  EXPECT_EQ(bodyOf(config.requests("/dwx/feedback").back()), left[0]["/dwx/feedback"]);
}

// Each case puts old values under the two keys of the record file, restarts, and checks which
// values the client sees and which are on disk. Without files of their own the old values are
// moved (subType 3); files already there win (subType 5). The keys are gone from the record file
// either way.
TEST_F(OutboxTest, AnOutboxAndACachedReplyInTheRecordFileMoveToFilesOfTheirOwn) {
  const core::Value oldOutbox = core::Value::array({entry("/te/eventReport", {{"n", 1}})});
  const core::Value oldReply = {{"subType", 3}};
  const core::Value newerOutbox = core::Value::array({entry("/te/userReport", {{"n", 2}})});
  const core::Value newerReply = {{"subType", 5}};
  struct Case {
    const char* name;
    bool filesThere;  // a kill came after the files were written, before the keys went
  };
  for (const Case& c : {Case{"only in the record file", false}, Case{"files there", true}}) {
    SCOPED_TRACE(c.name);
    // The case before leaves both files behind, and they would decide the outcome of this one.
    fs::remove(file("outbox.json"));
    fs::remove(file("configuration-reply.json"));
    if (c.filesThere) {
      storeFailures(newerOutbox);
      core::testing::writeFile(file("configuration-reply.json"), core::dumpJson(newerReply));
    }
    auto defaults = core::UserDefaults::standard();
    defaults->set("Upload_Faild_Api", oldOutbox);
    defaults->set("qxs_myCache_all_json", oldReply);
    ASSERT_TRUE(defaults->flush());
    app_testing::AppHome::restartProcess();
    resetShared();
    client = Tavrillon_Network_QX::shared();

    EXPECT_EQ(FailedRequestStore().elements(), c.filesThere ? newerOutbox : oldOutbox);
    client->loadCachedConfig();
    ASSERT_TRUE(client->qxs_model_global);
    EXPECT_EQ(client->qxs_model_global->subType, c.filesThere ? 5 : 3);
    EXPECT_EQ(storedFailures(), c.filesThere ? newerOutbox : oldOutbox);
    EXPECT_EQ(cachedReply(), c.filesThere ? newerReply : oldReply);
    // The text is read after a flush, so a missing key is gone from memory too and not just
    // waiting to be written.
    const std::string text = recordFileText();
    EXPECT_EQ(text.find("Upload_Faild_Api"), std::string::npos);
    EXPECT_EQ(text.find("qxs_myCache_all_json"), std::string::npos);
  }

  // Later replies and calls go to their own files; a call leaves the record file as it was.
  config.reply("/dwx/conf", 200, R"({"status":200,"response":{"subType":9}})");
  // The HTTP status is 200; the code 500 in the body is what makes this call a failure.
  relay.reply("/te/eventReport", 200, R"({"code":500})");
  client->requestConfig();
  ASSERT_TRUE(receive(config, 1));
  ASSERT_TRUE(core::UserDefaults::standard()->flush());
  // Changes still pending were flushed just before the count is taken, so a higher count after the
  // failing call could only come from later changes.
  const std::uint64_t writes = core::UserDefaults::standard()->writeCount();
  const core::Value failing = {{"n", 7}};
  bool failed = false;
  client->send(Target::qxs_api_url_upload_shushu_event(failing), 1, {},
               [&failed](std::optional<std::string>) { failed = true; });
  ASSERT_TRUE(runMainUntil([&] { return failed; }));
  EXPECT_EQ(cachedReply(), core::Value({{"subType", 9}}));
  EXPECT_EQ(storedFailures().back(), entry("/te/eventReport", failing));
  ASSERT_TRUE(core::UserDefaults::standard()->flush());
  EXPECT_EQ(core::UserDefaults::standard()->writeCount(), writes);
}

// A file of the outside services' state that cannot be used is set aside under a name of its
// own, its bytes as they were, and an empty one takes its place: the next form goes into a new
// outbox and reaches the server, the next configuration reply is kept again.
TEST_F(OutboxTest, ADamagedFileIsSetAsideWithItsBytesAndTheNextWriteGoesThrough) {
  const std::string twoCalls = core::dumpJson(core::Value::array(
      {entry("/te/eventReport", {{"n", 1}}), entry("/dwx/feedback", {{"descFeed", "old"}})}));
  const std::string reply = core::dumpJson(core::Value{{"subType", 3}, {"time_open", 2}});
  // Both texts lose at least their last closing bracket. A text shorter than 3 bytes would come
  // back whole, since the subtraction wraps around.
  const auto cut = [](const std::string& text) { return text.substr(0, text.size() - 3); };
  const auto writeText = [](std::string text) {
    return [text](const fs::path& f) { core::testing::writeFile(f, text); };
  };
  struct Case {
    const char* name;
    const char* fileName;
    std::function<void(const fs::path&)> make;
    // Compared as the start of the message after the file name, so a case may leave out what
    // follows, such as the size limit.
    const char* why;
  };
  // Opening a FIFO for reading normally waits for a writer, and /dev/zero never ends, so these
  // cases hang if the content is read before the type is looked at. The 17 MB text is a valid
  // empty list padded with spaces; only its size can rule it out.
  const std::vector<Case> cases = {
      {"outbox cut by 3 bytes", "outbox.json", writeText(cut(twoCalls)), "is not valid JSON"},
      {"outbox that is no list", "outbox.json", writeText(R"({"not":"an array"})"),
       "is not a list"},
      {"outbox that is a directory", "outbox.json",
       [](const fs::path& f) {
         fs::create_directory(f);
         core::testing::writeFile(f / "inside", "kept");
       },
       "is a directory"},
      {"outbox that is a FIFO", "outbox.json",
       [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, "is a FIFO"},
      {"outbox that links to /dev/zero", "outbox.json",
       [](const fs::path& f) { fs::create_symlink("/dev/zero", f); }, "is a symbolic link"},
      {"outbox of 17 MB", "outbox.json", writeText("[" + std::string(17u << 20, ' ') + "]"),
       "is larger than"},
      {"reply cut by 3 bytes", "configuration-reply.json", writeText(cut(reply)),
       "is not valid JSON"},
      {"reply that is no dictionary", "configuration-reply.json", writeText("[3]"),
       "is not a dictionary"},
  };
  config.reply("/dwx/feedback", 200, R"({"status":200,"response":{}})");
  config.reply("/dwx/conf", 200, R"({"status":200,"response":{"subType":9}})");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& e : fs::directory_iterator(home.path()))
      if (e.path().filename().string().find(".corrupt-") != std::string::npos)
        fs::remove_all(e.path());
    const fs::path damaged = file(c.fileName);
    fs::remove_all(damaged);
    c.make(damaged);
    // The link itself is looked at. Following it would report the device behind it.
    const auto type = fs::symlink_status(damaged).type();
    std::string bytes;
    if (type == fs::file_type::regular) core::readWholeFile(damaged, bytes);
    core::LogCapture log;

    const bool outbox = std::string(c.fileName) == "outbox.json";
    if (outbox) {
      std::vector<bool> told;
      // The server's counts go on growing from case to case, so each one waits for one request
      // more than before.
      const std::size_t sent = config.count("/dwx/feedback");
      client->uploadFeedback("after the damage", "a@b.c",
                             [&told](bool stored) { told.push_back(stored); });
      ASSERT_TRUE(receive(config, sent + 1));
      // A list shows that the callback ran exactly once, which a plain flag could not.
      EXPECT_EQ(told, std::vector<bool>{true});
      EXPECT_EQ(bodyOf(config.requests("/dwx/feedback").back())["descFeed"], "after the damage");
      // An absent file would read as null, so an empty list proves that a new outbox was written.
      EXPECT_EQ(storedFailures(), core::Value::array());
    } else {
      client->loadCachedConfig();
      const std::size_t asked = config.count("/dwx/conf");
      client->requestConfig();
      ASSERT_TRUE(receive(config, asked + 1));
      EXPECT_EQ(cachedReply(), core::Value({{"subType", 9}}));
    }
    EXPECT_EQ(fs::symlink_status(damaged).type(), fs::file_type::regular);

    std::vector<fs::path> aside;
    for (const auto& e : fs::directory_iterator(home.path()))
      if (e.path().filename().string().rfind(std::string(c.fileName) + ".corrupt-", 0) == 0)
        aside.push_back(e.path());
    ASSERT_EQ(aside.size(), 1u);
    // The same type as before shows that the entry itself was kept, not a copy of what it held or
    // pointed to.
    EXPECT_EQ(fs::symlink_status(aside[0]).type(), type);
    if (type == fs::file_type::regular) {
      std::string kept;
      core::readWholeFile(aside[0], kept);
      EXPECT_EQ(kept, bytes);
    } else if (type == fs::file_type::directory) {
      EXPECT_TRUE(fs::exists(aside[0] / "inside"));
    } else if (type == fs::file_type::symlink) {
      EXPECT_EQ(fs::read_symlink(aside[0]), "/dev/zero");
    }
    // One line names the file, what is wrong with it and where its bytes are.
    const auto lines = log.lines();
    EXPECT_NE(
        std::find_if(
            lines.begin(), lines.end(),
            [&](const std::string& line) {
              // A search with rfind from position 0 matches only at the start of the line.
              return line.rfind(std::string("[QXS_Network] ") + c.fileName + " " + c.why, 0) == 0 &&
                     line.find("; kept as " + aside[0].filename().string()) != std::string::npos;
            }),
        lines.end())
        << c.why;
    fs::remove_all(aside[0]);
  }
}

}  // namespace
