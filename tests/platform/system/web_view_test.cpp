#include "platform/system/web_view.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "platform/core/run_loop.h"
#include "platform/views/button.h"
#include "tests/platform/net/loopback_server.h"

namespace sys {
namespace {

using net::testing::LoopbackServer;

struct Recorder : WebViewNavigationDelegate {
  std::vector<std::string> events;
  void webViewDidStartLoad(WebView&, const std::string& url) override {
    events.push_back("start " + url);
  }
  void webViewDidCommit(WebView&, const std::string& url) override {
    events.push_back("commit " + url);
  }
  void webViewDidFinishLoad(WebView& w) override { events.push_back("finish " + w.title()); }
  void webViewDidFailLoad(WebView&, const net::URLError& e) override {
    events.push_back("fail " + std::to_string(static_cast<int>(e.code)));
  }
};

LoopbackServer::Reply html(std::string body) {
  return {200, std::move(body), "text/html; charset=utf-8"};
}

class WebViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.handle("/one", [](const auto&) {
      return html("<title>One</title><p>first page</p><a href=\"/two\">to two</a>");
    });
    server_.handle("/two", [](const auto&) { return html("<title>Two</title><p>second</p>"); });
    web_->setNavigationDelegate(recorder_);
    web_->setFrame({0, 0, 320, 480});
  }

  // Waits for the loopback answer to be taken in on the main queue.
  void settle() {
    EXPECT_TRUE(core::RunLoop::main().runUntil([&] { return !web_->isLoading(); }));
    core::RunLoop::main().runPending();
  }

  std::string at(const std::string& path) { return server_.baseURL() + path; }

  LoopbackServer server_;
  std::shared_ptr<WebView> web_ = WebView::make();
  std::shared_ptr<Recorder> recorder_ = std::make_shared<Recorder>();
};

TEST_F(WebViewTest, LoadReportsStartCommitAndFinishAndShowsThePageAsText) {
  web_->loadURL(at("/one"));
  settle();

  EXPECT_EQ(recorder_->events, (std::vector<std::string>{"start " + at("/one"),
                                                         "commit " + at("/one"), "finish One"}));
  EXPECT_EQ(web_->url(), at("/one"));
  web_->layoutIfNeeded();
  std::vector<std::string> texts;
  std::function<void(const views::View&)> gather = [&](const views::View& v) {
    if (auto t = v.textContent()) {
      texts.push_back(*t);
      return;  // a button's title label repeats its title
    }
    for (auto& s : v.subviews()) gather(*s);
  };
  gather(*web_);
  EXPECT_EQ(texts, (std::vector<std::string>{"One", "first page", "to two"}));
}

TEST_F(WebViewTest, ALinkNavigatesInsideTheViewAndHistoryGoesBackAndForward) {
  web_->loadURL(at("/one"));
  settle();
  std::shared_ptr<views::Button> link;
  std::function<void(const std::shared_ptr<views::View>&)> find =
      [&](const std::shared_ptr<views::View>& v) {
        if (auto b = std::dynamic_pointer_cast<views::Button>(v)) link = b;
        for (auto& s : v->subviews()) find(s);
      };
  find(web_);
  ASSERT_TRUE(link);
  link->sendActions(views::control_event::touchUpInside);
  core::RunLoop::main().runPending();
  settle();
  EXPECT_EQ(web_->url(), at("/two"));
  EXPECT_EQ(web_->title(), "Two");
  EXPECT_TRUE(web_->canGoBack());
  EXPECT_FALSE(web_->canGoForward());

  web_->goBack();
  settle();
  EXPECT_EQ(web_->title(), "One");
  EXPECT_FALSE(web_->canGoBack());
  EXPECT_TRUE(web_->canGoForward());

  web_->goForward();
  settle();
  EXPECT_EQ(web_->title(), "Two");
  EXPECT_EQ(server_.count("/two"), 2u);
}

TEST_F(WebViewTest, OnlyWebAddressesAreFetchedAnythingElseLeavesThePageBlank) {
  web_->loadURL(at("/one"));
  settle();
  const std::size_t requests = server_.requests().size();
  for (const char* address : {"", "file:///etc/passwd", "javascript:alert(1)", "ftp://127.0.0.1/x",
                              "data:text/html,<p>x</p>", "not an address"}) {
    recorder_->events.clear();
    web_->loadURL(address);
    EXPECT_TRUE(web_->page().empty()) << address;
    EXPECT_FALSE(web_->url()) << address;
    EXPECT_FALSE(web_->isLoading()) << address;
    EXPECT_EQ(recorder_->events,
              std::vector<std::string>{
                  "fail " + std::to_string(static_cast<int>(net::URLError::Code::kUnsupportedURL))})
        << address;
  }
  EXPECT_EQ(server_.requests().size(), requests);
}

TEST_F(WebViewTest, ATransportFailureIsReportedAndKeepsThePageShown) {
  net::URLRequest request(at("/one"));
  web_->load(request);
  settle();
  // Nothing listens on port 9 of the loopback address: the connection is refused.
  web_->loadURL("http://127.0.0.1:9/");
  settle();
  EXPECT_EQ(web_->title(), "One");
  EXPECT_EQ(web_->url(), at("/one"));
  ASSERT_FALSE(recorder_->events.empty());
  EXPECT_EQ(recorder_->events.back().rfind("fail ", 0), 0u);
}

// What a reader page cannot be is reported as a failed load, and the page shown before stays: a
// body beyond the cap (it is not taken in whole), markup nested deeper than the reader follows,
// a body that is not text.
TEST_F(WebViewTest, APageItCannotShowIsAFailedLoadAndKeepsThePageShown) {
  std::string nested;
  for (int i = 0; i < 100'000; ++i) nested += "<div>";
  nested += "<p>at the bottom</p>";
  std::string binary = "\x89PNG\r\n\x1a\n";
  binary.push_back('\0');
  binary += std::string(2000, '\x7f');
  struct Case {
    const char* path;
    LoopbackServer::Reply reply;
    net::URLError::Code code;
  };
  const Case cases[] = {
      {"/huge", html("<p>" + std::string(WebView::kMaximumPageBytes, 'a') + "</p>"),
       net::URLError::Code::kDataLengthExceedsMaximum},
      {"/deep", html(nested), net::URLError::Code::kUnknown},
      {"/binary", {200, binary, "application/octet-stream"}, net::URLError::Code::kUnknown},
  };
  web_->loadURL(at("/one"));
  settle();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    server_.handle(c.path, [reply = c.reply](const auto&) { return reply; });
    recorder_->events.clear();
    web_->loadURL(at(c.path));
    settle();
    EXPECT_EQ(recorder_->events,
              (std::vector<std::string>{"start " + at(c.path),
                                        "fail " + std::to_string(static_cast<int>(c.code))}));
    EXPECT_EQ(web_->title(), "One");
    EXPECT_EQ(web_->url(), at("/one"));
  }
}

TEST_F(WebViewTest, AReplacedLoadIsCancelledWithoutAReportAndLeavesTheNewPage) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  server_.handle("/slow", [released](const auto&) {
    released.wait();
    return html("<title>Slow</title>");
  });
  web_->loadURL(at("/slow"));
  ASSERT_TRUE(server_.waitForRequests(1));
  web_->loadURL(at("/two"));
  settle();
  release.set_value();
  core::RunLoop::main().runPending();

  EXPECT_EQ(web_->title(), "Two");
  EXPECT_FALSE(web_->canGoBack());
  EXPECT_EQ(recorder_->events,
            (std::vector<std::string>{"start " + at("/slow"), "start " + at("/two"),
                                      "commit " + at("/two"), "finish Two"}));
}

}  // namespace
}  // namespace sys
