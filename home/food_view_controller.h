#pragma once

#include <memory>
#include <string>

#include "platform/system/web_view.h"
#include "ui/base_view_controller.h"

// A food's recipe page: a web page of the content site over the whole screen below the status
// bar, the bar hidden. The opener sets the title and qxs_adressString and pushes it. The user
// leaves by the navigation's edge swipe, or by a link of the page to the page itself: a commit of
// the address already shown closes the page and counts as a back navigation towards the rating
// prompt. A page that cannot load shows the bar with its back button and says so; with no web
// address the bar comes up over a blank page.
class Tavrillon_FoodViewController : public Tavrillon_BaseViewController,
                                     public sys::WebViewNavigationDelegate {
 public:
  Tavrillon_FoodViewController();
  const char* className() const override { return "Tavrillon_FoodViewController"; }

  void viewDidLoad() override;

  // The commit rule. `url` is the address that committed: the web view still names the page
  // before it until the new one is shown.
  void webViewDidCommit(sys::WebView& webView, const std::string& url) override;
  void webViewDidFailLoad(sys::WebView& webView, const net::URLError& error) override;

  // Made when the view loads.
  std::shared_ptr<sys::WebView> qxs_myWebView;
  std::string qxs_adressString;
  // The address of the last commit; empty until the first.
  std::string qxs_currentUrl;
};
