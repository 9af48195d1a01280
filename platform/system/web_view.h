#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/url_session.h"
#include "platform/system/web_page.h"
#include "platform/views/scroll_view.h"
#include "platform/views/view.h"

namespace sys {

class WebView;

// What a web view reports of each load, on the main thread. Every member is optional.
class WebViewNavigationDelegate {
 public:
  virtual ~WebViewNavigationDelegate() = default;
  // The request has been sent.
  virtual void webViewDidStartLoad(WebView& webView, const std::string& url) {
    (void)webView, (void)url;
  }
  // The server answered; `url` is the address that answered (after redirects).
  virtual void webViewDidCommit(WebView& webView, const std::string& url) {
    (void)webView, (void)url;
  }
  // The page is shown.
  virtual void webViewDidFinishLoad(WebView& webView) { (void)webView; }
  // Nothing could be loaded: an address that is not http or https, or a transport error (the
  // time-out included). The page shown before stays.
  virtual void webViewDidFailLoad(WebView& webView, const net::URLError& error) {
    (void)webView, (void)error;
  }
};

// A reader-style web view: fetches http and https pages (TLS verified) and shows their title,
// headings, paragraphs, list items and links as text in a scroll view, whose content is the page
// laid out at the view's width; each page shown starts at its top. A tap on a link loads it in
// the same view. Main thread only.
class WebView : public views::View {
 public:
  static constexpr double kDefaultTimeout = 60;
  // The most of a page taken in: a reader page is far smaller; a larger answer fails the load.
  static constexpr std::size_t kMaximumPageBytes = 4u << 20;

  static std::shared_ptr<WebView> make(const views::Rect& frame = {});
  explicit WebView(const views::Rect& frame = {});
  ~WebView() override;
  const char* className() const override { return "WebView"; }

  // Loads the request's address, replacing any load in progress. An address that is not an
  // absolute http or https address leaves the page blank and loads nothing.
  void load(net::URLRequest request);
  void loadURL(const std::string& address);
  void stopLoading();
  void reload();

  bool canGoBack() const;
  bool canGoForward() const;
  void goBack();
  void goForward();

  bool isLoading() const { return task_ != nullptr; }
  // The address of the page shown (after redirects), none while blank.
  std::optional<std::string> url() const;
  const WebPage& page() const { return page_; }
  std::string title() const { return page_.title; }
  // What the page scrolls in: drags, deceleration, bounces and the scroll indicator are its.
  const std::shared_ptr<views::ScrollView>& scrollView() const { return scrollView_; }

  void setNavigationDelegate(std::weak_ptr<WebViewNavigationDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  // The session loads go through (unless set, one that takes in at most kMaximumPageBytes).
  void setSession(std::shared_ptr<net::URLSession> session) { session_ = std::move(session); }

  void layoutSubviews() override;

 private:
  void start(net::URLRequest request, std::optional<std::size_t> historyTarget);
  void finished(std::uint64_t generation, net::URLResult result);
  void show(WebPage page, std::optional<std::string> url);
  void rebuildContent();
  void attachContent();
  void fail(const net::URLError& error);

  std::shared_ptr<net::URLSession> session_;
  std::weak_ptr<WebViewNavigationDelegate> delegate_;
  std::shared_ptr<net::URLSessionDataTask> task_;
  std::uint64_t generation_ = 0;
  // Where a back or forward load lands in the history once it commits; none for a new page.
  std::optional<std::size_t> pendingHistoryIndex_;
  net::URLRequest pendingRequest_;

  std::vector<std::string> history_;
  std::optional<std::size_t> historyIndex_;

  WebPage page_;
  std::optional<std::string> url_;
  std::shared_ptr<views::ScrollView> scrollView_;
  std::shared_ptr<views::View> contentView_;
};

}  // namespace sys
