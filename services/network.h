#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/date.h"
#include "platform/core/value.h"
#include "platform/net/path_monitor.h"
#include "platform/net/url_session.h"
#include "services/failed_request_store.h"
#include "services/network_target.h"

// Milliseconds since 1970 of `date`, truncated; 0 for a date that has no such integer.
std::int64_t tavrillonMilliseconds(core::Date date);

// The client of the maker's configuration server and analytics relay: the one transport, its
// reply classification, the server configuration, the failed-request store and the network
// path monitor. Replies, the classification and every read or write of the configuration and of
// the store run on the main queue.
class Tavrillon_Network_QX : public std::enable_shared_from_this<Tavrillon_Network_QX> {
 public:
  using Success = std::function<void(std::optional<Tavrillon_AllModel_QX>)>;
  using Failure = std::function<void(std::optional<std::string>)>;

  static std::shared_ptr<Tavrillon_Network_QX> shared();
  // Drops the shared instance (tests); the next shared() makes a new one.
  static void resetShared();

  Tavrillon_Network_QX();
  virtual ~Tavrillon_Network_QX();
  Tavrillon_Network_QX(const Tavrillon_Network_QX&) = delete;
  Tavrillon_Network_QX& operator=(const Tavrillon_Network_QX&) = delete;

  // The server configuration in force; empty until a configuration request succeeds or the
  // cached configuration is loaded.
  std::optional<Tavrillon_AllModel_QX> qxs_model_global;
  std::shared_ptr<net::PathMonitor> monitor;

  // Starts `monitor` on the global queue; `onAvailable` runs on the main queue at every
  // satisfied path while the client exists.
  virtual void startMonitor(std::function<void()> onAvailable);
  virtual void requestConfig();
  // The start-of-connectivity work, on the main queue.
  void onNetworkAvailable();
  void loadCachedConfig();

  static core::Value commonParameters();
  static std::string carrierPLMN();
  // Told on the main queue, before any answer, whether the feedback is on disk in the outbox.
  // From there it is sent, sent again after a failure (a second later, then at each return of
  // the network) and let go once accepted, whether or not anyone listens. A feedback that could
  // not be stored (the outbox cannot be written or read, no server address) is not sent.
  using FeedbackCompletion = std::function<void(bool stored)>;
  void uploadFeedback(const std::string& content, const std::string& email,
                      FeedbackCompletion completion = {});

  // The one transport. Exactly one of `success` and `failure` runs in the end (on the main
  // queue), after the resend when there is one. Every call but the configuration request is
  // written to the failed-request store before it goes out and taken out when it succeeds. A
  // call whose server has no base address fails at once with "no server address": nothing is
  // tried, kept or logged. Callable from any thread (the call starts on the main queue).
  void send(const Tavrillon_NetworkTarget_QX& target, int retryCount, Success success,
            Failure failure);
  void handleResponse(const net::URLResult& result, const Tavrillon_NetworkTarget_QX& target,
                      int retryCount, Success success, Failure failure);

  // The failure and success paths of every call, and the resend of the store.
  void retryOrStore(std::optional<std::string> message, const Tavrillon_NetworkTarget_QX& target,
                    int retryCount, Success success, Failure failure);
  void updateFailedUploads(std::optional<Tavrillon_AllModel_QX> value,
                           const Tavrillon_NetworkTarget_QX& target, int retryCount,
                           Success success);
  // Resends the stored calls, kResendsAtOnce of them at a time; those whose server has no base
  // address stay stored.
  void retryFailedUploads();

 private:
  // One attempt of a call (the first, or its resend a second later).
  void transmit(const Tavrillon_NetworkTarget_QX& target, int retryCount, Success success,
                Failure failure);
  void resendMore();
  // Puts the call in the outbox unless it is there already; whether it is on disk there.
  bool storeInOutbox(const Tavrillon_NetworkTarget_QX& target);
  bool isInFlight(const std::string& path, const core::Value& body) const;
  void endFlight(const std::string& path, const core::Value& body);

  std::shared_ptr<net::URLSession> session_;
  // Calls on their way (one element per call), so that a return of the network does not send a
  // stored one again while it is out.
  std::vector<std::pair<std::string, core::Value>> inFlight_;
  // The stored calls of this round of resending still to go, and how many are out.
  std::deque<FailedRequestStore::Entry> resendQueue_;
  std::size_t resendsRunning_ = 0;
};
