#include "platform/net/url_session.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <thread>
#include <unordered_map>

#include "platform/core/dispatch_queue.h"
#include "platform/core/never_destroyed.h"
#include "platform/net/curl_init.h"
#include "platform/net/url.h"

namespace net {

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::optional<std::string> findField(const HeaderFields& fields, std::string_view name) {
  for (const auto& [key, value] : fields) {
    if (equalsIgnoringCase(key, name)) return value;
  }
  return std::nullopt;
}

// RFC 9110 token characters: what a method or a header name may hold.
bool isToken(std::string_view text) {
  if (text.empty()) return false;
  return std::all_of(text.begin(), text.end(), [](unsigned char c) {
    return std::isalnum(c) ||
           std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
  });
}

// A header value must not be able to end its line and start another.
bool isFieldValue(std::string_view text) {
  return std::none_of(text.begin(), text.end(),
                      [](unsigned char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

std::string trim(std::string_view text) {
  auto begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) return {};
  auto end = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(begin, end - begin + 1));
}

URLError makeError(URLError::Code code, std::string description) {
  return URLError{code, std::move(description)};
}

URLError errorFor(CURLcode code, const char* detail) {
  using C = URLError::Code;
  const std::string extra = (detail && *detail) ? std::string(" (") + detail + ")" : std::string();
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return makeError(C::kTimedOut, "The request timed out.");
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return makeError(C::kCannotFindHost,
                       "A server with the specified hostname could not be found.");
    case CURLE_COULDNT_CONNECT:
      return makeError(C::kCannotConnectToHost, "Could not connect to the server.");
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
      return makeError(C::kServerCertificateUntrusted,
                       "The certificate for this server is invalid." + extra);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_USE_SSL_FAILED:
      return makeError(C::kSecureConnectionFailed,
                       "An SSL error has occurred and a secure connection to the server cannot be "
                       "made." +
                           extra);
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
      return makeError(C::kNetworkConnectionLost, "The network connection was lost.");
    case CURLE_TOO_MANY_REDIRECTS:
      return makeError(C::kTooManyRedirects, "Too many HTTP redirects.");
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      return makeError(C::kUnsupportedURL, "unsupported URL");
    default:
      return makeError(C::kUnknown, std::string(curl_easy_strerror(code)) + extra);
  }
}

std::atomic<std::size_t> gTasksInProgress{0};

// Ends one task's count when the block carrying its completion is gone, whether it ran or its
// queue dropped it.
struct InProgress {
  InProgress() = default;
  InProgress(const InProgress&) = delete;
  InProgress& operator=(const InProgress&) = delete;
  ~InProgress() { gTasksInProgress.fetch_sub(1); }
};

// For a task counted at resume().
void deliver(const std::shared_ptr<core::DispatchQueue>& queue, DataTaskCompletion completion,
             URLResult result) {
  auto counted = std::make_shared<InProgress>();
  if (!completion) return;
  queue->async([completion = std::move(completion), result = std::move(result),
                counted = std::move(counted)]() mutable { completion(std::move(result)); });
}

}  // namespace

void URLRequest::setValue(std::string value, std::string_view field) {
  for (auto& [key, existing] : headers) {
    if (equalsIgnoringCase(key, field)) {
      existing = std::move(value);
      return;
    }
  }
  headers.emplace_back(std::string(field), std::move(value));
}

std::optional<std::string> URLRequest::value(std::string_view field) const {
  return findField(headers, field);
}

std::optional<std::string> HTTPURLResponse::value(std::string_view field) const {
  return findField(headerFields, field);
}

namespace detail {

struct Transfer {
  URLRequest request;
  std::shared_ptr<core::DispatchQueue> queue;
  DataTaskCompletion completion;
  double timeout = 60;
  std::size_t maximumBytes = 0;
  HeaderFields additionalHeaders;
  std::string trustedCertificates;

  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  std::string received;
  HeaderFields responseHeaders;
  bool tooLarge = false;
  char errorBuffer[CURL_ERROR_SIZE] = {};

  ~Transfer() {
    if (easy) curl_easy_cleanup(easy);
    if (headerList) curl_slist_free_all(headerList);
  }

  static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* self = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    if (self->received.size() + n > self->maximumBytes) {
      self->tooLarge = true;
      return 0;  // makes libcurl stop with a write error
    }
    self->received.append(data, n);
    return n;
  }

  static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* self = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    std::string_view line(data, n);
    // A status line starts a new answer (after a redirect or an interim 1xx reply).
    if (line.rfind("HTTP/", 0) == 0) {
      self->responseHeaders.clear();
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
      self->responseHeaders.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
    }
    return n;
  }

  // Sets the handle up; an error when the request cannot be sent as it stands.
  std::optional<URLError> prepare() {
    if (!URL::make(request.url))
      return makeError(URLError::Code::kUnsupportedURL, "unsupported URL");
    if (!isToken(request.httpMethod)) {
      return makeError(URLError::Code::kBadURL, "The request method is not valid.");
    }
    HeaderFields fields = request.headers;
    for (const auto& [key, value] : additionalHeaders) {
      if (!findField(fields, key)) fields.emplace_back(key, value);
    }
    for (const auto& [key, value] : fields) {
      if (!isToken(key) || !isFieldValue(value)) {
        return makeError(URLError::Code::kBadURL, "A request header field is not valid.");
      }
    }
    easy = curl_easy_init();
    if (!easy) return makeError(URLError::Code::kUnknown, "The transfer could not be created.");

    for (const auto& [key, value] : fields) {
      // "Name;" is libcurl's way to send a field whose value is empty.
      const std::string line = value.empty() ? key + ";" : key + ": " + value;
      headerList = curl_slist_append(headerList, line.c_str());
    }
    // The default 100-continue handshake only adds a round trip before every larger body.
    headerList = curl_slist_append(headerList, "Expect:");

    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // A request sent over TLS is never led off it: an https address redirects to https only.
    const auto address = URL::make(request.url);
    const bool secure = address && equalsIgnoringCase(address->scheme(), "https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!trustedCertificates.empty()) {
      curl_easy_setopt(easy, CURLOPT_CAINFO, trustedCertificates.c_str());
    }
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
    if (std::isfinite(timeout) && timeout > 0) {
      const double ms = std::min(timeout * 1000.0, 1.0e12);
      curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(std::ceil(ms)));
    }

    const std::string& method = request.httpMethod;
    if (method == "GET") {
      curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
      curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
      if (method == "POST") {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
      } else {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
      }
      if (method == "POST" || !request.httpBody.empty()) {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.httpBody.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.httpBody.data());
      }
    }
    return std::nullopt;
  }

  URLResult finish(CURLcode code) {
    URLResult result;
    if (tooLarge) {
      result.error = makeError(URLError::Code::kDataLengthExceedsMaximum,
                               "The response exceeded the maximum allowed size.");
      return result;
    }
    if (code != CURLE_OK) {
      result.error = errorFor(code, errorBuffer);
      return result;
    }
    HTTPURLResponse response;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.statusCode);
    const char* effective = nullptr;
    curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective);
    response.url = effective ? effective : request.url;
    response.headerFields = std::move(responseHeaders);
    result.response = std::move(response);
    result.data = std::move(received);
    return result;
  }
};

// The session's transfer thread: one libcurl multi handle driving every running task.
class Engine : public std::enable_shared_from_this<Engine> {
 public:
  // `stopped`: made after the process began to exit; it never starts a thread.
  explicit Engine(bool stopped) : stopping_(stopped) {
    ensureCurlInitialised();
    multi_ = curl_multi_init();
  }

  ~Engine() { finish(); }

  // False once the engine has shut down.
  bool add(std::shared_ptr<URLSessionDataTask> task) {
    std::lock_guard lock(mutex_);
    if (stopping_ || !multi_) return false;
    pendingAdds_.push_back(std::move(task));
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    curl_multi_wakeup(multi_);
    return true;
  }

  void cancel(std::shared_ptr<URLSessionDataTask> task) {
    std::lock_guard lock(mutex_);
    if (stopping_ || !multi_) return;
    pendingCancels_.push_back(std::move(task));
    curl_multi_wakeup(multi_);
  }

  void cancelAll() {
    std::lock_guard lock(mutex_);
    cancelAll_ = true;
    if (multi_) curl_multi_wakeup(multi_);
  }

  // Cancels what runs and lets the transfer thread go; later tasks complete with kCancelled.
  void shutdown() {
    std::thread joining;
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      joining.swap(thread_);
      if (joining.joinable() && multi_) curl_multi_wakeup(multi_);
    }
    if (joining.joinable()) {
      if (joining.get_id() == std::this_thread::get_id()) {
        joining.detach();
      } else {
        joining.join();
      }
    }
  }

  // Shuts down and closes the multi handle with the connections it keeps (TLS sessions too).
  void finish() {
    shutdown();
    CURLM* multi = nullptr;
    {
      std::lock_guard lock(mutex_);
      std::swap(multi, multi_);
    }
    if (multi) curl_multi_cleanup(multi);
  }

 private:
  static void complete(const std::shared_ptr<URLSessionDataTask>& task, URLResult result) {
    std::unique_ptr<Transfer> transfer;
    {
      std::lock_guard lock(task->mutex_);
      if (task->state_ == URLSessionDataTask::State::kCompleted) return;
      task->state_ = URLSessionDataTask::State::kCompleted;
      transfer = std::move(task->transfer_);
    }
    if (!transfer) return;
    deliver(transfer->queue, std::move(transfer->completion), std::move(result));
  }

  static URLResult cancelledResult() {
    URLResult r;
    r.error = makeError(URLError::Code::kCancelled, "cancelled");
    return r;
  }

  void start(const std::shared_ptr<URLSessionDataTask>& task) {
    Transfer* transfer = nullptr;
    {
      std::lock_guard lock(task->mutex_);
      transfer = task->transfer_.get();
    }
    if (!transfer) return;
    if (auto error = transfer->prepare()) {
      URLResult r;
      r.error = std::move(error);
      complete(task, std::move(r));
      return;
    }
    active_[transfer->easy] = task;
    curl_multi_add_handle(multi_, transfer->easy);
  }

  void stopActive(const std::shared_ptr<URLSessionDataTask>& task) {
    for (auto it = active_.begin(); it != active_.end(); ++it) {
      if (it->second == task) {
        curl_multi_remove_handle(multi_, it->first);
        active_.erase(it);
        complete(task, cancelledResult());
        return;
      }
    }
  }

  void run() {
    for (;;) {
      std::vector<std::shared_ptr<URLSessionDataTask>> adds;
      std::vector<std::shared_ptr<URLSessionDataTask>> cancels;
      bool stop = false;
      bool all = false;
      {
        std::lock_guard lock(mutex_);
        adds.swap(pendingAdds_);
        cancels.swap(pendingCancels_);
        stop = stopping_;
        all = cancelAll_;
        cancelAll_ = false;
      }
      if (stop || all) {
        for (auto& task : adds) complete(task, cancelledResult());
        adds.clear();
        auto running = std::move(active_);
        active_.clear();
        for (auto& [easy, task] : running) {
          curl_multi_remove_handle(multi_, easy);
          complete(task, cancelledResult());
        }
        if (stop) return;
      }
      for (auto& task : adds) start(task);
      for (auto& task : cancels) stopActive(task);

      int running = 0;
      curl_multi_perform(multi_, &running);
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        CURL* easy = msg->easy_handle;
        const CURLcode code = msg->data.result;
        auto it = active_.find(easy);
        if (it == active_.end()) continue;
        auto task = it->second;
        active_.erase(it);
        curl_multi_remove_handle(multi_, easy);
        Transfer* transfer = nullptr;
        {
          std::lock_guard lock(task->mutex_);
          transfer = task->transfer_.get();
        }
        if (transfer) complete(task, transfer->finish(code));
      }
      curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
  }

  std::mutex mutex_;
  CURLM* multi_ = nullptr;
  std::thread thread_;
  bool stopping_ = false;
  bool cancelAll_ = false;
  std::vector<std::shared_ptr<URLSessionDataTask>> pendingAdds_;
  std::vector<std::shared_ptr<URLSessionDataTask>> pendingCancels_;
  // Touched by the transfer thread only.
  std::unordered_map<CURL*, std::shared_ptr<URLSessionDataTask>> active_;
};

// Every engine made, so that the process can end them all before it exits.
struct Engines {
  std::mutex mutex;
  std::vector<std::weak_ptr<Engine>> made;
  bool finished = false;
};

Engines& engines() {
  static core::NeverDestroyed<Engines> all;
  return *all;
}

std::shared_ptr<Engine> makeEngine() {
  auto& all = engines();
  std::lock_guard lock(all.mutex);
  auto engine = std::make_shared<Engine>(all.finished);
  std::erase_if(all.made, [](const std::weak_ptr<Engine>& e) { return e.expired(); });
  all.made.push_back(engine);
  return engine;
}

}  // namespace detail

URLSessionDataTask::URLSessionDataTask(PassKey) {}

URLSessionDataTask::~URLSessionDataTask() = default;

URLSessionDataTask::State URLSessionDataTask::state() const {
  std::lock_guard lock(mutex_);
  return state_;
}

void URLSessionDataTask::resume() {
  std::shared_ptr<detail::Engine> engine;
  {
    std::lock_guard lock(mutex_);
    if (state_ != State::kSuspended) return;
    state_ = State::kRunning;
    engine = engine_;
  }
  gTasksInProgress.fetch_add(1);
  // The engine keeps the task alive while it runs, whether or not the caller keeps it.
  if (engine->add(shared_from_this())) return;
  std::unique_ptr<detail::Transfer> transfer;
  {
    std::lock_guard lock(mutex_);
    state_ = State::kCompleted;
    transfer = std::move(transfer_);
  }
  if (transfer) {
    URLResult result;
    result.error = makeError(URLError::Code::kCancelled, "cancelled");
    deliver(transfer->queue, std::move(transfer->completion), std::move(result));
  }
}

void URLSessionDataTask::cancel() {
  std::shared_ptr<detail::Engine> engine;
  {
    std::lock_guard lock(mutex_);
    if (state_ == State::kCompleted) return;
    if (state_ == State::kSuspended) {
      state_ = State::kCompleted;
      transfer_.reset();
      return;
    }
    engine = engine_;
  }
  engine->cancel(shared_from_this());
}

std::shared_ptr<URLSession> URLSession::shared() {
  static const auto session = std::make_shared<URLSession>(URLSessionConfiguration{});
  return session;
}

std::shared_ptr<URLSession> URLSession::make(URLSessionConfiguration configuration) {
  return std::make_shared<URLSession>(std::move(configuration));
}

URLSession::URLSession(URLSessionConfiguration configuration)
    : configuration_(std::move(configuration)),
      delegateQueue_(core::DispatchQueue::make("net.urlsession.delegate")),
      engine_(detail::makeEngine()) {}

URLSession::~URLSession() {
  engine_->shutdown();
}

std::shared_ptr<URLSessionDataTask> URLSession::dataTask(URLRequest request,
                                                         std::shared_ptr<core::DispatchQueue> queue,
                                                         DataTaskCompletion completion) {
  auto transfer = std::make_unique<detail::Transfer>();
  transfer->timeout = request.timeoutInterval.value_or(configuration_.timeoutIntervalForRequest);
  transfer->request = std::move(request);
  transfer->queue = queue ? std::move(queue) : delegateQueue_;
  transfer->completion = std::move(completion);
  transfer->maximumBytes = configuration_.maximumResponseBytes;
  transfer->trustedCertificates = configuration_.trustedCertificatesFile;
  transfer->additionalHeaders = configuration_.httpAdditionalHeaders;
  auto task = std::make_shared<URLSessionDataTask>(URLSessionDataTask::PassKey{});
  task->engine_ = engine_;
  task->transfer_ = std::move(transfer);
  return task;
}

void URLSession::invalidateAndCancel() { engine_->cancelAll(); }

void URLSession::finishAllBeforeExit() {
  std::vector<std::shared_ptr<detail::Engine>> running;
  {
    auto& all = detail::engines();
    std::lock_guard lock(all.mutex);
    all.finished = true;
    for (const auto& weak : all.made)
      if (auto engine = weak.lock()) running.push_back(std::move(engine));
  }
  for (const auto& engine : running) engine->finish();
}

std::size_t URLSession::tasksInProgress() { return gTasksInProgress.load(); }

}  // namespace net
