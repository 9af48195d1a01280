#include "ui/web_view_controller.h"

#include "app/screen_metrics.h"
#include "platform/core/settings.h"
#include "platform/net/url.h"
#include "platform/views/layout_constraint.h"
#include "services/network_target.h"

Tavrillon_WebViewController::Tavrillon_WebViewController() : qxs_adressString(defaultAddress()) {}

std::string Tavrillon_WebViewController::defaultAddress() {
  if (auto page = core::Settings::standard()->stringForKey(kPrivacyPageURLSetting)) return *page;
  return tavrillonBaseAddress(kWebSiteBaseURLSetting).value_or("") + kPrivacyPagePath;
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

  // Only web pages: an address that is not http or https loads nothing at all.
  auto address = net::URL::make(qxs_adressString);
  if (!address) return;
  net::URLRequest request(address->absoluteString());
  request.timeoutInterval = kTimeout;
  qxs_myWebView->load(std::move(request));
}
