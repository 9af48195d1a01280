/*
 * Gives analytics tests a temporary installation, virtual time and fakes that record what would
 * leave the process. Construction puts the fakes in place, installs the services and then restarts
 * the simulated process, so that the singletons begin under these conditions; destruction takes
 * the fakes away again. A test writes settings or remote files, triggers work, calls drain() and
 * reads the captured posts, log lines and journal entries. Posts and log lines may be captured on
 * other threads, so they share one mutex.
 */
#pragma once

#include <gtest/gtest.h>

#include <any>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "basics/console_log.h"
#include "platform/core/clock.h"
#include "platform/core/dispatch_queue.h"
#include "platform/core/locale.h"
#include "platform/core/notification_center.h"
#include "platform/core/run_loop.h"
#include "platform/core/settings.h"
#include "platform/core/settle.h"
#include "platform/system/authorization_status.h"
#include "platform/system/device_info.h"
#include "platform/vendors/analytics.h"
#include "platform/vendors/analytics_presets.h"
#include "platform/vendors/attribution.h"
#include "platform/vendors/installations.h"
#include "platform/vendors/journal.h"
#include "platform/vendors/remote_config.h"
#include "services/adjust.h"
#include "services/analytics_services.h"
#include "services/firebase_remote.h"
#include "services/network.h"
#include "services/network_upload.h"
#include "services/shushu.h"
#include "tests/basics/app_home.h"
#include "tests/platform/core/temp_dir.h"

namespace analytics_testing {

// One record the relay would have received.
struct RelayPost {
  std::string path;
  core::Value body;
  // Noted at the moment the poster is called, so a test can tell whether the sender had moved to
  // the main thread by then.
  bool onMainThread = false;
};

// A fresh installation with recording fakes at the edges: relay records are kept instead of
// posted, log-console lines and vendor journal entries are captured, the device has fixed facts
// and the en-US locale, and time is virtual (2024-01-01 00:00:00 UTC). The attribution tokens
// are unset unless a test writes them.
class AnalyticsFixture : public ::testing::Test {
 protected:
  AnalyticsFixture() {
    writeSettings(core::Value::object());
    sys::DeviceFacts facts;
    facts.systemVersion = "12";
    facts.machine = "x86_64";
    sys::DeviceInfo::setFactsForTesting(facts);
    core::Locale::setOverride(std::vector<std::string>{"en-US"}, "US");
    // The lambda holds `this`, so the destructor has to remove it before the fixture goes away.
    Tavrillon_ShuShu_QX::setPosterForTesting([this](const Tavrillon_NetworkTarget_QX& target) {
      std::lock_guard lock(mutex_);
      posts_.push_back({target.path(), target.parameters(), core::DispatchQueue::isMainThread()});
    });
    logObserver_ = core::NotificationCenter::defaultCenter().addObserver(
        std::string(kConsoleLogNotificationName), nullptr, [this](const core::Notification& n) {
          std::lock_guard lock(mutex_);
          // The pointer form of any_cast gives null for an object that is not a string, so such a
          // notification is ignored instead of throwing.
          if (auto* line = std::any_cast<std::string>(&n.object)) lines_.push_back(*line);
        });
    services::installAnalyticsServices();
    restartProcess();
  }

  ~AnalyticsFixture() override {
    // Comes first so that pending work drains while the fakes are still installed; with them
    // removed, late records would pass the capture by.
    restartProcess();
    logObserver_.reset();
    core::RunLoop::main().discardPending();
    services::setAnalyticsBridge(nullptr);
    Tavrillon_ShuShu_QX::setPosterForTesting(nullptr);
    Tavrillon_ShuShu_QX::setTimeZoneForTesting("");
    vendors::AnalyticsPresetProperties::setPropertiesForTesting(std::nullopt);
    sys::setPhotoLibraryAuthorizationStatusForTesting(std::nullopt);
    sys::setContactsAuthorizationStatusForTesting(std::nullopt);
    core::Locale::setOverride(std::nullopt);
    sys::DeviceInfo::setFactsForTesting(std::nullopt);
    core::Settings::resetStandard();
  }

  // What a new process sees: every instance gone, the files kept.
  void restartProcess() {
    // Work already queued is finished before the instances go; left for later, it could run
    // against the new ones.
    drain();
    Tavrillon_FirebaseRemote::resetSharedForTesting();
    Tavrillon_Adjust_QX::resetSharedForTesting();
    Tavrillon_Network_Upload_QX::resetShared();
    Tavrillon_Network_QX::resetShared();
    vendors::RemoteConfig::resetSharedForTesting();
    vendors::Installations::resetSharedForTesting();
    vendors::Attribution::resetSharedForTesting();
    vendors::Analytics::resetForTesting();
    app_testing::AppHome::restartProcess();
    // Drops main-queue work left behind by the resets, so the next instances start with an empty
    // queue.
    core::RunLoop::main().discardPending();
  }

  // Runs the stand-ins' queues, the writes someone waits for (a save's before its result
  // screen) and the main queue until none has work left.
  static void drain() {
    const std::shared_ptr<core::DispatchQueue> queues[] = {vendors::RemoteConfig::queue(),
                                                           vendors::Installations::queue(),
                                                           vendors::Attribution::queue()};
    // One pass may not be enough, since a block on a service queue can post to the main queue and
    // that task can queue more. With one such post, the first round runs it and the second finds
    // nothing and returns. The limit turns endless work into a failure instead of a hang. Call
    // this from the main thread; on one of the queues, sync would wait for itself.
    for (int round = 0; round < 1000; ++round) {
      for (const auto& q : queues) q->sync([] {});
      core::SettleHooks::runAll();
      if (core::RunLoop::main().runPending() == 0) return;
    }
    ADD_FAILURE() << "work keeps coming";
  }

  void writeSettings(const core::Value& settings) {
    core::testing::writeFile(home.path() / "settings.json", core::dumpJson(settings));
    // Makes the next reader load the file just written instead of keeping settings loaded earlier.
    core::Settings::resetStandard();
  }
  void writeTokens() {
    // This replaces the whole file, so settings a test wrote before are lost.
    writeSettings(
        {{kAttributionAppTokenSetting, "a1b2c3d4e5f6"}, {kAttributionEventTokenSetting, "ev1234"}});
  }

  // The "server" of remote configuration.
  void putRemote(const std::string& json) const {
    core::testing::writeFile(vendors::Journal::directory() / vendors::RemoteConfig::kRemoteFile,
                             json);
  }

  std::vector<RelayPost> posts() const {
    std::lock_guard lock(mutex_);
    return posts_;
  }
  std::vector<RelayPost> userPosts() const {
    std::vector<RelayPost> out;
    // posts() locks and returns a copy. Holding the lock here as well would deadlock, as
    // std::mutex is not recursive.
    for (auto& p : posts()) {
      if (p.path == "/te/userReport") out.push_back(p);
    }
    return out;
  }
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  std::size_t countLines(const std::string& fragment) const {
    std::size_t n = 0;
    // The comparison adds 1 or 0 per line, so a line holding the fragment twice counts once.
    for (const auto& line : lines()) n += line.find(fragment) != std::string::npos;
    return n;
  }
  // Names of the events the analytics service got, in order.
  std::vector<std::string> analyticsEvents() const {
    std::vector<std::string> names;
    for (const auto& e : journal.entries(vendors::Analytics::kJournal)) {
      if (e.call == "logEvent") names.push_back(e.fields["name"]);
    }
    return names;
  }
  // The parameters of every analytics event of that name, in order (null for none).
  std::vector<core::Value> eventParameters(const std::string& name) const {
    std::vector<core::Value> out;
    for (const auto& e : journal.entries(vendors::Analytics::kJournal))
      if (e.call == "logEvent" && e.fields.value("name", "") == name)
        out.push_back(e.fields.contains("parameters") ? e.fields["parameters"] : core::Value());
    return out;
  }
  std::size_t journalCalls(const char* service, const std::string& call) const {
    std::size_t n = 0;
    for (const auto& e : journal.entries(service)) n += e.call == call;
    return n;
  }
  static std::vector<core::Value> uploadQueue() {
    return Tavrillon_Network_Upload_QX::shared()->qxs_events;
  }

  // Declared first, so it exists before the constructor writes settings into it and is destroyed
  // after the other members.
  app_testing::AppHome home;
  core::VirtualClockScope clock;
  vendors::JournalCapture journal;

 private:
  mutable std::mutex mutex_;
  std::vector<RelayPost> posts_;
  std::vector<std::string> lines_;
  core::ObserverToken logObserver_;
};

}  // namespace analytics_testing
