#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/notification_center.h"
#include "platform/core/timer.h"
#include "platform/core/value.h"
#include "platform/net/url_session.h"

// The application notifications the upload client follows, under the names the phone (and the
// view kit's Application) posts them with.
inline constexpr const char* kApplicationWillEnterForegroundNotification =
    "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* kApplicationDidEnterBackgroundNotification =
    "UIApplicationDidEnterBackgroundNotification";

// Why an upload request failed.
struct OZB_NetworkError {
  enum class Case { apiError, unknown, invalidURL, noData, decodingError };

  Case kind = Case::unknown;
  // apiError
  std::string code;
  std::string message;
  // unknown: the transport error.
  std::optional<net::URLError> error;

  static OZB_NetworkError apiError(std::string code, std::string message);
  static OZB_NetworkError unknown(net::URLError error);
  static OZB_NetworkError invalidURL();
  static OZB_NetworkError noData();
  static OZB_NetworkError decodingError();

  // The value as the log prints it: "invalidURL", "unknown(The request timed out.)", ...
  std::string description() const;
};

// The maker's event-upload endpoint: an in-memory queue of upload records posted as one batch at
// every entry into the background, and a switch asked once per process. The queue and the flags
// are touched on the main thread only.
class Tavrillon_Network_Upload_QX
    : public std::enable_shared_from_this<Tavrillon_Network_Upload_QX> {
 public:
  // An answer that is neither a success nor a failure: the caller changes nothing.
  struct Unrecognised {};
  using PostResult = std::variant<core::Value, OZB_NetworkError, Unrecognised>;
  using PostCompletion = std::function<void(PostResult)>;
  enum class PostVariant { kSwitch, kBatch };

  static std::shared_ptr<Tavrillon_Network_Upload_QX> shared();
  // Drops the shared instance (tests).
  static void resetShared();

  Tavrillon_Network_Upload_QX();
  Tavrillon_Network_Upload_QX(const Tavrillon_Network_Upload_QX&) = delete;
  Tavrillon_Network_Upload_QX& operator=(const Tavrillon_Network_Upload_QX&) = delete;

  // Queues one record on the shared instance, then asks for the switch. From any thread: the
  // record is built on the caller's, queued on the main thread.
  static void appendEvent(const std::string& eventName, std::optional<core::Value> params);
  static core::Value uploadParameters();

  void requestSwitch();
  void flushEvents();
  void post(const std::string& address, const core::Value& body, PostVariant variant,
            PostCompletion completion);

  std::shared_ptr<net::URLSession> session;
  std::string qxs_baseURL;
  std::int64_t qxs_launchCount = 0;
  std::vector<core::Value> qxs_events;
  bool qxs_isUpload = false;
  bool qxs_isEvent = true;
  std::vector<core::ObserverToken> cancelalbles;

  // True while a batch is on its way: its records stay queued but are not posted again.
  bool batchInFlight() const { return batchInFlight_; }
  // Runs `done` once no batch is on its way: at once, or when the batch in flight has its answer.
  void whenBatchSettled(std::function<void()> done);

 private:
  void subscribe();

  void batchSettled();

  bool batchInFlight_ = false;
  std::vector<std::function<void()>> settledWaiters_;
  std::shared_ptr<core::Timer> rearmTimer_;
};
