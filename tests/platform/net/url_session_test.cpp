/*
 * Sends real HTTP and HTTPS requests from a URLSession to servers on the loopback interface and
 * checks both ends: what the server recorded and what the completion received. Most tests go
 * through run(), which starts a task and blocks until its completion has fired on the fixture's
 * queue. Tests of time-outs and cancellation hold the server's handler on a future, and must
 * release it before the server is destroyed, since its destructor joins the listening thread. The
 * closing test checks URL parsing alone, without a network.
 */
#include "platform/net/url_session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>

#include "platform/core/dispatch_queue.h"
#include "platform/net/url.h"
#include "tests/platform/core/temp_dir.h"
#include "tests/platform/net/loopback_server.h"
#include "tests/platform/net/self_signed.h"

namespace net {
namespace {

using testing::LoopbackServer;
using testing::SelfSigned;

struct Outcome {
  URLResult result;
  bool onNamedQueue = false;
};

class URLSessionTest : public ::testing::Test {
 protected:
  // Sends `request` and waits for its completion on `queue_`.
  Outcome run(URLRequest request, std::shared_ptr<URLSession> session = nullptr) {
    if (!session) session = session_;
    // A promise can't be copied, so the completion shares ownership of it, which also keeps it
    // alive until the completion has finished with it.
    auto promise = std::make_shared<std::promise<Outcome>>();
    auto future = promise->get_future();
    auto queue = queue_;
    session
        ->dataTask(std::move(request), queue,
                   [promise, queue](URLResult r) {
                     // The queue is checked inside the completion, because after get() returns the
                     // code is back on the test's own thread.
                     promise->set_value(Outcome{std::move(r), queue->isCurrent()});
                   })
        ->resume();
    return future.get();
  }

  // Members are destroyed in reverse order, so the session goes first and the server outlives it
  // and the queue.
  LoopbackServer server_;
  std::shared_ptr<core::DispatchQueue> queue_ = core::DispatchQueue::make("test.completions");
  std::shared_ptr<URLSession> session_ = URLSession::make();
};

TEST_F(URLSessionTest, PostSendsMethodHeadersAndBodyAndDeliversTheAnswerOnTheNamedQueue) {
  server_.reply("/dwx/conf", 201, R"({"status":200})");
  URLRequest request(server_.baseURL() + "/dwx/conf");
  request.httpMethod = "POST";
  request.setValue("application/json", "Content-Type");
  request.setValue("com.example", "pkg");
  request.httpBody = R"({"a":1})";

  Outcome out = run(request);

  // An assertion rather than an expectation, because front() below needs at least one recorded
  // request.
  ASSERT_EQ(server_.count("/dwx/conf"), 1u);
  auto received = server_.requests("/dwx/conf").front();
  EXPECT_EQ(received.method, "POST");
  EXPECT_EQ(received.body, R"({"a":1})");
  EXPECT_EQ(received.header("Content-Type"), "application/json");
  EXPECT_EQ(received.header("pkg"), "com.example");
  // The body goes out directly, without asking the server first through an Expect: 100-continue
  // header.
  EXPECT_FALSE(received.header("Expect"));

  EXPECT_TRUE(out.onNamedQueue);
  EXPECT_FALSE(out.result.error);
  ASSERT_TRUE(out.result.response);
  EXPECT_EQ(out.result.response->statusCode, 201);
  // The server sends "Content-Type"; looking it up in lower case shows that response header names
  // match regardless of case.
  EXPECT_EQ(out.result.response->value("content-type"), "application/json");
  EXPECT_EQ(out.result.data, R"({"status":200})");
}

TEST_F(URLSessionTest, AnErrorStatusIsAnAnswerNotATransportError) {
  // No reply is set for this path, so the server answers 404 with an empty body.
  URLRequest request(server_.baseURL() + "/missing");
  Outcome out = run(request);
  EXPECT_FALSE(out.result.error);
  ASSERT_TRUE(out.result.response);
  EXPECT_EQ(out.result.response->statusCode, 404);
  EXPECT_EQ(out.result.data, "");
  EXPECT_EQ(server_.requests().front().method, "GET");
}

TEST_F(URLSessionTest, SessionHeadersGoWithEveryRequestUnlessTheRequestSetsThem) {
  URLSessionConfiguration config;
  config.httpAdditionalHeaders = {{"X-Session", "s"}, {"Accept", "text/plain"}};
  auto session = URLSession::make(config);
  URLRequest request(server_.baseURL() + "/h");
  // Written in lower case on purpose: it must still displace the session's "Accept", because
  // header names are case-insensitive.
  request.setValue("application/json", "accept");
  run(request, session);
  auto received = server_.requests("/h").front();
  EXPECT_EQ(received.header("X-Session"), "s");
  EXPECT_EQ(received.header("Accept"), "application/json");
}

TEST_F(URLSessionTest, AddressesOtherThanHttpAndHttpsNeverReachTheWire) {
  // Several entries carry the live server's port, so a request sent by mistake would be recorded.
  // They cover a missing scheme, a foreign scheme, a missing host, and a raw space or line break
  // in the path.
  const std::vector<std::string> addresses = {
      "",
      "/qxs/dwx/conf",
      "127.0.0.1:" + std::to_string(server_.port()) + "/x",
      "ftp://127.0.0.1:" + std::to_string(server_.port()) + "/x",
      "file:///etc/passwd",
      "gopher://127.0.0.1/",
      "http://",
      "http://127.0.0.1:" + std::to_string(server_.port()) + "/a b",
      "http://127.0.0.1:" + std::to_string(server_.port()) + "/a\nb",
  };
  for (const auto& address : addresses) {
    SCOPED_TRACE(address);
    Outcome out = run(URLRequest(address));
    ASSERT_TRUE(out.result.error);
    EXPECT_EQ(out.result.error->code, URLError::Code::kUnsupportedURL);
    EXPECT_FALSE(out.result.response);
    // A refusal that needs no network still arrives through the completion on the given queue.
    EXPECT_TRUE(out.onNamedQueue);
  }
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(URLSessionTest, AMethodOrHeaderThatCouldSplitTheRequestIsRefused) {
  struct Case {
    std::string method;
    std::string name;
    std::string value;
  };
  // CR LF ends a header line, so the first value would add a second header if sent as it is, and
  // the fourth method would supply a request line of its own. Empty names and methods are refused
  // too.
  const std::vector<Case> cases = {
      {"POST", "X-A", "1\r\nX-Injected: 1"},
      {"POST", "X-A\r\nX-Injected", "1"},
      {"POST", "", "1"},
      {"GET /other HTTP/1.1\r\n", "X-A", "1"},
      {"", "X-A", "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method + "|" + c.name + "|" + c.value);
    URLRequest request(server_.baseURL() + "/x");
    request.httpMethod = c.method;
    // Appended straight to the list, so the text reaches the session exactly as written in the
    // table.
    request.headers.emplace_back(c.name, c.value);
    Outcome out = run(request);
    ASSERT_TRUE(out.result.error);
    // The address itself is valid here; kBadURL also stands for a malformed method or header.
    EXPECT_EQ(out.result.error->code, URLError::Code::kBadURL);
  }
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(URLSessionTest, TransportFailuresAreErrorsWithoutAResponse) {
  // A port that was free a moment ago: nothing listens there.
  int closedPort = 0;
  {
    LoopbackServer gone;
    closedPort = gone.port();
  }
  Outcome refused = run(URLRequest("http://127.0.0.1:" + std::to_string(closedPort) + "/"));
  ASSERT_TRUE(refused.result.error);
  EXPECT_EQ(refused.result.error->code, URLError::Code::kCannotConnectToHost);
  EXPECT_FALSE(refused.result.response);
  // Without an answer the data is absent, unlike the 404 case, where it is present but empty.
  EXPECT_FALSE(refused.result.data);

  // The server never answers while the request waits.
  std::promise<void> release;
  // A shared future can be copied into the handler and waited on by more than one call.
  std::shared_future<void> released = release.get_future().share();
  server_.handle("/slow", [released](const LoopbackServer::Received&) {
    released.wait();
    return LoopbackServer::Reply{};
  });
  URLRequest slow(server_.baseURL() + "/slow");
  slow.timeoutInterval = 0.3;
  Outcome timedOut = run(slow);
  // Released before the assertions, so that a failing one can't return early and leave the handler
  // blocked while the fixture shuts the server down.
  release.set_value();
  ASSERT_TRUE(timedOut.result.error);
  EXPECT_EQ(timedOut.result.error->code, URLError::Code::kTimedOut);
}

TEST_F(URLSessionTest, AnAnswerLargerThanTheSessionAllowsIsRefused) {
  URLSessionConfiguration config;
  // The limit is inclusive: 5000 bytes are refused, while an answer of exactly 1000 arrives whole.
  config.maximumResponseBytes = 1000;
  auto session = URLSession::make(config);
  server_.reply("/big", 200, std::string(5000, 'x'));
  server_.reply("/small", 200, std::string(1000, 'x'));
  Outcome big = run(URLRequest(server_.baseURL() + "/big"), session);
  ASSERT_TRUE(big.result.error);
  EXPECT_EQ(big.result.error->code, URLError::Code::kDataLengthExceedsMaximum);
  Outcome small = run(URLRequest(server_.baseURL() + "/small"), session);
  EXPECT_FALSE(small.result.error);
  EXPECT_EQ(small.result.data->size(), 1000u);
}

TEST_F(URLSessionTest, TasksOfOneSessionRunAtTheSameTime) {
  // Each handler waits until all requests have arrived: one at a time would never finish.
  constexpr std::size_t kCount = 6;
  server_.handle("/together", [this](const LoopbackServer::Received&) {
    // The server records a request before it calls the handler, so each waiting handler has
    // already counted its own request towards the six.
    server_.waitForRequests(kCount);
    return LoopbackServer::Reply{200, "{}"};
  });
  std::vector<std::future<URLResult>> futures;
  for (std::size_t i = 0; i < kCount; ++i) {
    auto promise = std::make_shared<std::promise<URLResult>>();
    futures.push_back(promise->get_future());
    // The returned task is not kept, so a resumed task has to finish without its caller holding on
    // to it.
    session_
        ->dataTask(URLRequest(server_.baseURL() + "/together"), queue_,
                   [promise](URLResult r) { promise->set_value(std::move(r)); })
        ->resume();
  }
  for (auto& f : futures) {
    f.wait();
    auto r = f.get();
    ASSERT_TRUE(r.response);
    EXPECT_EQ(r.response->statusCode, 200);
  }
}

TEST_F(URLSessionTest, CancellingARunningTaskCompletesItOnceWithCancelled) {
  std::promise<void> arrived;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> signalled{false};
  server_.handle("/hold", [&, released](const LoopbackServer::Received&) {
    // A promise can be set just once; the exchange keeps a repeated request from making set_value
    // throw inside the handler.
    if (!signalled.exchange(true)) arrived.set_value();
    released.wait();
    return LoopbackServer::Reply{};
  });
  auto calls = std::make_shared<std::atomic<int>>(0);
  auto promise = std::make_shared<std::promise<URLResult>>();
  auto task = session_->dataTask(URLRequest(server_.baseURL() + "/hold"), queue_,
                                 [promise, calls](URLResult r) {
                                   // Only the first completion sets the promise. A second one
                                   // would raise the count checked below instead of throwing on
                                   // the queue.
                                   if (calls->fetch_add(1) == 0) promise->set_value(std::move(r));
                                 });
  task->resume();
  // Waits until the request is inside the handler, so that cancel() meets a running task and not
  // one still connecting.
  arrived.get_future().wait();
  task->cancel();
  auto future = promise->get_future();
  future.wait();
  // The completion has already arrived while the server was still holding its answer, so
  // cancelling did not wait for the reply.
  release.set_value();
  auto result = future.get();
  ASSERT_TRUE(result.error);
  EXPECT_EQ(result.error->code, URLError::Code::kCancelled);
  // Drains the queue, so that a second completion already waiting there would be counted.
  queue_->sync([] {});
  EXPECT_EQ(calls->load(), 1);
  EXPECT_EQ(task->state(), URLSessionDataTask::State::kCompleted);

  // A task cancelled before it was resumed sends nothing and never completes.
  bool called = false;
  auto idle = session_->dataTask(URLRequest(server_.baseURL() + "/never"), queue_,
                                 [&called](URLResult) { called = true; });
  // The order matters: resume() on a task that is already cancelled must have no effect.
  idle->cancel();
  idle->resume();
  queue_->sync([] {});
  EXPECT_FALSE(called);
  EXPECT_EQ(server_.count("/never"), 0u);
}

TEST_F(URLSessionTest, DestroyingTheSessionCancelsWhatStillRuns) {
  std::promise<void> arrived;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  server_.handle("/hold", [&, released](const LoopbackServer::Received&) {
    arrived.set_value();
    released.wait();
    return LoopbackServer::Reply{};
  });
  auto session = URLSession::make();
  auto promise = std::make_shared<std::promise<URLResult>>();
  // The task handle is dropped at once, so the session is the object left to cancel it.
  session
      ->dataTask(URLRequest(server_.baseURL() + "/hold"), queue_,
                 [promise](URLResult r) { promise->set_value(std::move(r)); })
      ->resume();
  arrived.get_future().wait();
  // Gives up the test's only reference to the session while the request is known to be in the
  // handler.
  session.reset();
  auto future = promise->get_future();
  future.wait();
  // Must happen before the fixture ends, because the server can't shut down while its handler
  // waits.
  release.set_value();
  auto result = future.get();
  ASSERT_TRUE(result.error);
  EXPECT_EQ(result.error->code, URLError::Code::kCancelled);
}

TEST_F(URLSessionTest, AServerWhoseCertificateIsNotTrustedIsNeverTalkedTo) {
  // Declared before the server that uses its certificate and key, so it is destroyed after it.
  SelfSigned identity;
  LoopbackServer tls(std::make_unique<httplib::SSLServer>(identity.cert, identity.key));
  tls.reply("/secret", 200, "{}");
  Outcome out = run(URLRequest(tls.baseURL("https") + "/secret"));
  ASSERT_TRUE(out.result.error);
  // A rejected certificate may be reported as such or as a failed handshake, so either code will
  // do.
  EXPECT_TRUE(out.result.error->code == URLError::Code::kServerCertificateUntrusted ||
              out.result.error->code == URLError::Code::kSecureConnectionFailed)
      << out.result.error->description;
  // The connection ends before any HTTP request is sent, so the path and headers never reach the
  // server.
  EXPECT_EQ(tls.count("/secret"), 0u);
}

TEST_F(URLSessionTest, AnHttpsRequestIsRedirectedOverHttpsOnly) {
  SelfSigned identity;
  core::testing::TempDir dir;
  const std::filesystem::path trusted = dir.path() / "trusted.pem";
  ASSERT_TRUE(identity.writeCertificate(trusted));
  URLSessionConfiguration config;
  // Trusting the test certificate lets the TLS connections succeed, so the redirect decides the
  // outcome of each case.
  config.trustedCertificatesFile = trusted.string();
  auto session = URLSession::make(config);

  LoopbackServer tls(std::make_unique<httplib::SSLServer>(identity.cert, identity.key));
  // Both servers offer /landed with different bodies, so the body shows which one answered.
  tls.reply("/landed", 200, "secure");
  server_.reply("/landed", 200, "plain");
  // Returns a handler that owns a copy of the target and answers 302 with it as the Location.
  const auto redirect = [](std::string to) {
    return [to](const LoopbackServer::Received&) {
      LoopbackServer::Reply reply{302, "", "text/plain"};
      reply.headers.emplace_back("Location", to);
      return reply;
    };
  };
  tls.handle("/to-https", redirect(tls.baseURL("https") + "/landed"));
  tls.handle("/to-http", redirect(server_.baseURL() + "/landed"));
  server_.handle("/up", redirect(tls.baseURL("https") + "/landed"));

  struct Case {
    std::string url;
    std::optional<std::string> body;  // nullopt: refused
  };
  // Staying on HTTPS and moving up from HTTP are both followed; going from HTTPS down to HTTP is
  // refused.
  const Case cases[] = {
      {tls.baseURL("https") + "/to-https", "secure"},
      {tls.baseURL("https") + "/to-http", std::nullopt},
      {server_.baseURL() + "/up", "secure"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    Outcome out = run(URLRequest(c.url), session);
    if (c.body) {
      ASSERT_FALSE(out.result.error) << out.result.error->description;
      EXPECT_EQ(out.result.data, c.body);
    } else {
      // The refused redirect must surface as an error, not as the 302 answer alone.
      EXPECT_TRUE(out.result.error);
    }
  }
  // The error alone would not prove that nothing was sent in plain text; the plain server's own
  // record does.
  EXPECT_EQ(server_.count("/landed"), 0u);
}

TEST(URLTest, OnlyAbsoluteHttpAndHttpsAddressesMakeAURL) {
  struct Case {
    const char* text;
    bool valid;
    const char* host;
    int port;
    const char* path;
  };
  // A missing port becomes 443 for https and a missing path becomes "/". The scheme matches in any
  // case, the host keeps its spelling, and the query is not part of the path, so "/a?b=1" yields
  // "/a".
  const Case cases[] = {
      {"https://config.example.com", true, "config.example.com", 443, "/"},
      {"http://127.0.0.1:8080/qxs/dwx/conf", true, "127.0.0.1", 8080, "/qxs/dwx/conf"},
      {"HTTPS://Example.com/a?b=1", true, "Example.com", 443, "/a"},
      {"/qxs/dwx/conf", false, "", 0, ""},
      {"", false, "", 0, ""},
      {"example.com/x", false, "", 0, ""},
      {"ftp://example.com/", false, "", 0, ""},
      {"file:///etc/passwd", false, "", 0, ""},
      {"javascript:alert(1)", false, "", 0, ""},
      {"https://", false, "", 0, ""},
      {"https://exa mple.com/", false, "", 0, ""},
      {"https://example.com/\r\n", false, "", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto url = URL::make(c.text);
    ASSERT_EQ(url.has_value(), c.valid);
    // Rows that yield no URL have nothing further to compare; their host, port and path are just
    // fillers.
    if (!url) continue;
    EXPECT_EQ(url->host(), c.host);
    EXPECT_EQ(url->port(), c.port);
    EXPECT_EQ(url->path(), c.path);
  }
}

}  // namespace
}  // namespace net
