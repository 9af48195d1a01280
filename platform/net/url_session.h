#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace core {
class DispatchQueue;
}

namespace net {

using HeaderFields = std::vector<std::pair<std::string, std::string>>;

struct URLRequest {
  std::string url;
  std::string httpMethod = "GET";
  HeaderFields headers;
  std::string httpBody;
  // Seconds for the whole exchange; the session's timeoutIntervalForRequest when absent.
  std::optional<double> timeoutInterval;

  URLRequest() = default;
  explicit URLRequest(std::string address) : url(std::move(address)) {}

  // Replaces a field of the same name (names compare without case).
  void setValue(std::string value, std::string_view field);
  std::optional<std::string> value(std::string_view field) const;
};

struct HTTPURLResponse {
  long statusCode = 0;
  // The address that answered (after redirects).
  std::string url;
  // In the order received, of the final answer only.
  HeaderFields headerFields;

  std::optional<std::string> value(std::string_view field) const;
};

struct URLError {
  enum class Code {
    kBadURL,
    kUnsupportedURL,
    kTimedOut,
    kCannotFindHost,
    kCannotConnectToHost,
    kNetworkConnectionLost,
    kSecureConnectionFailed,
    kServerCertificateUntrusted,
    kTooManyRedirects,
    kDataLengthExceedsMaximum,
    kCancelled,
    kUnknown,
  };
  Code code = Code::kUnknown;
  std::string description;
};

// What a finished task reports: a transport error and nothing else, or an answer (status and
// headers) with its body, which may be empty.
struct URLResult {
  std::optional<std::string> data;
  std::optional<HTTPURLResponse> response;
  std::optional<URLError> error;
};

using DataTaskCompletion = std::function<void(URLResult)>;

struct URLSessionConfiguration {
  double timeoutIntervalForRequest = 60;
  // Sent with every request unless the request sets the same field.
  HeaderFields httpAdditionalHeaders;
  // A larger answer ends the task with kDataLengthExceedsMaximum.
  std::size_t maximumResponseBytes = 64u << 20;
  // A PEM file of the certificates trusted in place of the system's (a test's own TLS server);
  // the system's when empty. Verification itself is never switched off.
  std::string trustedCertificatesFile;
};

namespace detail {
class Engine;
struct Transfer;
}  // namespace detail

// One request. Nothing is sent before resume(); the completion runs exactly once, on the queue
// named when the task was made, unless the task is cancelled before it is resumed.
class URLSessionDataTask : public std::enable_shared_from_this<URLSessionDataTask> {
  struct PassKey {};

 public:
  enum class State { kSuspended, kRunning, kCompleted };

  explicit URLSessionDataTask(PassKey);

  ~URLSessionDataTask();
  URLSessionDataTask(const URLSessionDataTask&) = delete;
  URLSessionDataTask& operator=(const URLSessionDataTask&) = delete;

  void resume();
  // A running task completes with kCancelled; a suspended one never completes.
  void cancel();
  State state() const;

 private:
  friend class URLSession;
  friend class detail::Engine;

  mutable std::mutex mutex_;
  State state_ = State::kSuspended;
  std::shared_ptr<detail::Engine> engine_;
  std::unique_ptr<detail::Transfer> transfer_;
};

// Requests over http and https sent by libcurl from the session's own thread. TLS peer and host
// verification are always on. Each session keeps its own settings; tasks of one session run
// concurrently. Destroying the session cancels the tasks still running.
class URLSession {
 public:
  // A process-wide session with the default configuration.
  static std::shared_ptr<URLSession> shared();
  static std::shared_ptr<URLSession> make(URLSessionConfiguration configuration = {});

  explicit URLSession(URLSessionConfiguration configuration);
  ~URLSession();
  URLSession(const URLSession&) = delete;
  URLSession& operator=(const URLSession&) = delete;

  const URLSessionConfiguration& configuration() const { return configuration_; }

  // `queue` null: the completion runs on the session's own serial queue.
  std::shared_ptr<URLSessionDataTask> dataTask(URLRequest request,
                                               std::shared_ptr<core::DispatchQueue> queue,
                                               DataTaskCompletion completion);

  // Cancels every running task; later tasks complete with kCancelled when resumed.
  void invalidateAndCancel();

  // Before the process exits: cancels the running tasks of every session (they complete with
  // kCancelled), ends the transfer threads and closes their connections while the TLS library is
  // still there. Sessions made afterwards send nothing.
  static void finishAllBeforeExit();

  // Tasks of all sessions that were resumed and whose completion has not finished running (or
  // been dropped unrun by its queue). Lets a test wait until every answer has been taken in.
  static std::size_t tasksInProgress();

 private:
  const URLSessionConfiguration configuration_;
  std::shared_ptr<core::DispatchQueue> delegateQueue_;
  std::shared_ptr<detail::Engine> engine_;
};

}  // namespace net
