#include "home/food_view_controller.h"

#include "basics/screen_metrics.h"
#include "platform/core/log.h"
#include "platform/views/layout_constraint.h"
#include "ui/web_view_controller.h"

namespace {
constexpr const char* kTag = "[webView] ";
}  // namespace

// Openers always set the address; the web screen's privacy page only stands in for a missing one.
Tavrillon_FoodViewController::Tavrillon_FoodViewController()
    : qxs_adressString(Tavrillon_WebViewController::defaultAddress()) {}

void Tavrillon_FoodViewController::viewDidLoad() {
  Tavrillon_BaseViewController::viewDidLoad();
  if (qxs_myNav) {
    qxs_myNav->qxs_titleLabel->setText(title().value_or(""));
    qxs_myNav->setBackgroundColor(views::Color::white());
    qxs_myNav->setHidden(true);
  }

  qxs_myWebView = sys::WebView::make(view()->bounds());
  qxs_myWebView->setNavigationDelegate(weakAs<Tavrillon_FoodViewController>());
  qxs_myWebView->setBackgroundColor(views::Color::white());
  view()->addSubview(qxs_myWebView);
  // Over the whole screen but the status bar, where the page's first lines would be unreadable.
  qxs_myWebView->makeConstraints([](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(statusBarHeight());
    make.left.equalToSuperview();
    make.right.equalToSuperview();
    make.bottom.equalToSuperview();
  });

  // No web address: the page stays blank, and the bar comes up for the way back.
  if (!Tavrillon_WebViewController::loadPage(*qxs_myWebView, qxs_adressString))
    Tavrillon_WebViewController::showNavigationBar(*this);
}

void Tavrillon_FoodViewController::webViewDidFailLoad(sys::WebView&, const net::URLError& error) {
  core::log(std::string(kTag) + "load failed: " + error.description);
  Tavrillon_WebViewController::showLoadFailure(*this);
}

void Tavrillon_FoodViewController::webViewDidCommit(sys::WebView& webView, const std::string& url) {
  core::log(std::string(kTag) + "-------------------------------");
  if (webView.canGoBack()) core::log(std::string(kTag) + "webView.canGoBack");
  if (webView.canGoForward()) core::log(std::string(kTag) + "canGoForward");
  // The web view calls in holding itself and this page, so the page outlives its own pop here.
  if (url == qxs_currentUrl) Tavrillon_BaseViewController::backAction();
  core::log(std::string(kTag) + "url1 = " + qxs_currentUrl);
  core::log(std::string(kTag) + "url2 = " + url);
  qxs_currentUrl = url;
}
