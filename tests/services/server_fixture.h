#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/dispatch_queue.h"
#include "platform/core/file_io.h"
#include "platform/core/locale.h"
#include "platform/core/run_loop.h"
#include "platform/core/settings.h"
#include "platform/core/value.h"
#include "platform/net/path_monitor.h"
#include "platform/system/bundle_info.h"
#include "platform/system/device_info.h"
#include "services/analytics_bridge.h"
#include "services/network.h"
#include "services/network_upload.h"
#include "services/outside_state_file.h"
#include "tests/basics/app_home.h"
#include "tests/platform/core/temp_dir.h"
#include "tests/platform/net/loopback_server.h"

namespace services_testing {

using net::testing::LoopbackServer;

// Records the steps the server traffic asks of the analytics side, in order.
class RecordingBridge : public services::AnalyticsBridge {
 public:
  void refreshRemoteConfiguration() override { steps.push_back("remoteConfiguration"); }
  void refreshInstallationToken() override { steps.push_back("installationToken"); }
  void reportUserProperties() override { steps.push_back("userProperties"); }
  services::AttributionFields attribution() const override { return fields; }

  std::vector<std::string> steps;
  services::AttributionFields fields;
};

// A fresh data directory, a configuration server and an analytics relay on loopback named in
// settings.json, fixed device facts, the de-AT locale and the virtual clock (2024-01-01).
class ServerFixture : public ::testing::Test {
 protected:
  ServerFixture() {
    writeSettings(config.baseURL(), relay.baseURL());
    sys::DeviceFacts facts;
    facts.systemVersion = "17.4.1";
    facts.machine = "iPhone17,1";
    facts.volumeTotalCapacity = 1000;
    facts.volumeAvailableCapacityForImportantUsage = 400;
    sys::DeviceInfo::setFactsForTesting(facts);
    core::Locale::setOverride(std::vector<std::string>{"de-AT"}, "AT");
    services::setAnalyticsBridge(bridge);
    resetShared();
  }

  ~ServerFixture() override {
    // A test that stopped halfway must not leave the outbox failing for the next one.
    services::OutsideStateFile::outbox().setWriteFailureHookForTesting(nullptr);
    resetShared();
    core::RunLoop::main().discardPending();
    services::setAnalyticsBridge(nullptr);
    core::Locale::setOverride(std::nullopt);
    sys::DeviceInfo::setFactsForTesting(std::nullopt);
    sys::BundleInfo::setInfoDictionaryForTesting(std::nullopt);
    core::Settings::resetStandard();
  }

  static void resetShared() {
    Tavrillon_Network_QX::resetShared();
    Tavrillon_Network_Upload_QX::resetShared();
  }

  // Either address may be left out (nullopt).
  void writeSettings(std::optional<std::string> configBase, std::optional<std::string> relayBase) {
    core::Value settings = core::Value::object();
    if (configBase) settings["configServerBaseURL"] = *configBase;
    if (relayBase) settings["analyticsRelayBaseURL"] = *relayBase;
    settings["someLaterSetting"] = "kept and ignored";
    core::testing::writeFile(home.path() / "settings.json", core::dumpJson(settings));
    core::Settings::resetStandard();
  }

  // Runs main-queue work as it arrives until `done` holds; waits in real time only for socket
  // replies (generously), never moving the virtual clock.
  static bool runMainUntil(const std::function<bool()>& done, double seconds = 10) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      core::RunLoop::main().runPending();
      if (done()) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // Runs the main queue until `server` has seen `n` requests.
  static bool arrived(const LoopbackServer& server, std::size_t n) {
    return runMainUntil([&] { return server.requests().size() >= n; });
  }

  // Runs the main queue until `server` has seen `n` requests and every answer has been taken in.
  static bool receive(const LoopbackServer& server, std::size_t n) {
    return arrived(server, n) && settle();
  }

  // Runs the main queue until no request is on its way and every answer has been handled.
  static bool settle() {
    return runMainUntil([] { return net::URLSession::tasksInProgress() == 0; });
  }

  void advance(double seconds) { clock.advance(seconds); }

  static core::Value bodyOf(const LoopbackServer::Received& r) {
    return core::parseJson(r.body).value_or(core::Value());
  }

  // The outbox and the cached configuration reply as they are on disk (null when absent).
  core::Value storedFailures() const { return fileValue("outbox.json"); }
  void storeFailures(const core::Value& value) const {
    core::testing::writeFile(home.path() / "outbox.json", core::dumpJson(value));
  }
  core::Value cachedReply() const { return fileValue("configuration-reply.json"); }
  core::Value fileValue(const char* name) const {
    std::string text;
    if (core::readWholeFile(home.path() / name, text) != core::ReadStatus::kOk) return {};
    return core::parseJson(text).value_or(core::Value());
  }
  // One outbox element.
  static core::Value entry(const std::string& path, const core::Value& body) {
    return core::Value{{path, body}};
  }

  app_testing::AppHome home;
  core::VirtualClockScope clock;
  LoopbackServer config;
  LoopbackServer relay;
  std::shared_ptr<RecordingBridge> bridge = std::make_shared<RecordingBridge>();
};

}  // namespace services_testing
