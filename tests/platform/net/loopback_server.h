#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace net::testing {

// An HTTP server on 127.0.0.1 and a free port, recording every request it receives. Each path
// answers with its canned reply (404 with an empty body when none is set) or its handler.
class LoopbackServer {
 public:
  struct Received {
    std::string method;
    std::string path;
    std::string body;
    httplib::Headers headers;

    std::optional<std::string> header(const std::string& name) const {
      if (!headers.count(name)) return std::nullopt;
      return headers.find(name)->second;
    }
  };
  struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    // Further header fields (a redirect's Location).
    std::vector<std::pair<std::string, std::string>> headers = {};
  };
  using Handler = std::function<Reply(const Received&)>;

  explicit LoopbackServer(std::unique_ptr<httplib::Server> server = nullptr)
      : server_(server ? std::move(server) : std::make_unique<httplib::Server>()) {
    auto handle = [this](const httplib::Request& req, httplib::Response& res) {
      Received r{req.method, req.path, req.body, req.headers};
      Handler handler;
      Reply reply{404, "", "text/plain"};
      {
        std::lock_guard lock(mutex_);
        received_.push_back(r);
        if (auto it = handlers_.find(req.path); it != handlers_.end()) handler = it->second;
        if (auto it = replies_.find(req.path); it != replies_.end()) reply = it->second;
      }
      changed_.notify_all();
      if (handler) reply = handler(r);
      res.status = reply.status;
      for (const auto& [name, value] : reply.headers) res.set_header(name, value);
      res.set_content(reply.body, reply.contentType.c_str());
    };
    // One request per connection: a kept-alive connection would hold the server's worker (and its
    // destruction) until the keep-alive time-out.
    server_->set_keep_alive_max_count(1);
    server_->Get(".*", handle);
    server_->Post(".*", handle);
    server_->Put(".*", handle);
    server_->Delete(".*", handle);
    // Bound and listening from here on: connections wait in the backlog until the loop runs.
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() only ends a loop that has started.
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  ~LoopbackServer() {
    server_->stop();
    if (thread_.joinable()) thread_.join();
  }

  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const { return port_; }
  std::string baseURL(const std::string& scheme = "http") const {
    return scheme + "://127.0.0.1:" + std::to_string(port_);
  }

  void reply(const std::string& path, int status, std::string body) {
    std::lock_guard lock(mutex_);
    replies_[path] = Reply{status, std::move(body)};
  }
  void handle(const std::string& path, Handler handler) {
    std::lock_guard lock(mutex_);
    handlers_[path] = std::move(handler);
  }

  std::vector<Received> requests() const {
    std::lock_guard lock(mutex_);
    return received_;
  }
  std::vector<Received> requests(const std::string& path) const {
    std::vector<Received> out;
    for (auto& r : requests()) {
      if (r.path == path) out.push_back(r);
    }
    return out;
  }
  std::size_t count(const std::string& path) const { return requests(path).size(); }

  // Waits until `n` requests have arrived.
  bool waitForRequests(std::size_t n) const {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return received_.size() >= n; });
    return true;
  }

 private:
  std::unique_ptr<httplib::Server> server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Received> received_;
  std::map<std::string, Reply> replies_;
  std::map<std::string, Handler> handlers_;
};

}  // namespace net::testing
