#include "ui/web_view_controller.h"

#include "app/screen_metrics.h"
#include "platform/core/settings.h"
#include "platform/net/url.h"
#include "platform/views/layout_constraint.h"
#include "platform/views/navigation_controller.h"
#include "ui/content_site_address.h"

Tavrillon_WebViewController::Tavrillon_WebViewController() : qxs_adressString(defaultAddress()) {}

void Tavrillon_WebViewController::open(views::ViewController& from, const std::string& title,
                                       const std::string& address) {
  auto navigation = from.navigationController();
  if (!navigation) return;
  auto web = std::make_shared<Tavrillon_WebViewController>();
  web->setTitle(title);
  web->qxs_adressString = address;
  navigation->pushViewController(web, true);
}

std::string Tavrillon_WebViewController::defaultAddress() {
  if (auto page = core::Settings::standard()->stringForKey(kPrivacyPageURLSetting)) return *page;
  return contentSiteAddress(kPrivacyPagePath);
}

void Tavrillon_WebViewController::viewDidLoad() {
  Tavrillon_BaseViewController::viewDidLoad();
  if (qxs_myNav) {
    qxs_myNav->qxs_titleLabel->setText(title().value_or(""));
    qxs_myNav->setBackgroundColor(views::Color::white());
  }

  qxs_myWebView = sys::WebView::make(view()->bounds());
  qxs_myWebView->setBackgroundColor(views::Color::white());
  view()->addSubview(qxs_myWebView);
  qxs_myWebView->makeConstraints([&](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(navigationBarHeight());
    make.left.equalToSuperview();
    make.right.equalToSuperview();
    make.bottom.equalToSuperview();
  });

  loadPage(*qxs_myWebView, qxs_adressString);
}

void Tavrillon_WebViewController::loadPage(sys::WebView& webView, const std::string& address) {
  // Only web pages: an address that is not http or https loads nothing at all.
  auto url = net::URL::make(address);
  if (!url) return;
  net::URLRequest request(url->absoluteString());
  request.timeoutInterval = kTimeout;
  webView.load(std::move(request));
}
