#pragma once

#include <memory>
#include <string>

#include "platform/system/web_view.h"
#include "ui/base_view_controller.h"
#include "ui/content_site_address.h"

// The settings (settings.json) the default page address comes from: a whole address, or else the
// maker's web site (kWebSiteBaseURLSetting), under which the privacy page lies. Neither is
// compiled in.
inline constexpr const char* kPrivacyPageURLSetting = "privacyPageURL";
inline constexpr const char* kPrivacyPagePath = "/privacy";

// One web page full-width under the application's navigation bar, titled by whoever opens it.
// Openers set the title and qxs_adressString, then push the screen. Only http and https pages
// load: any other address (none configured, a bare path) loads nothing and leaves the page blank
// white; a page that cannot load (no answer, a time-out) is covered by a message saying so and a
// Back button.
class Tavrillon_WebViewController : public Tavrillon_BaseViewController,
                                    public sys::WebViewNavigationDelegate {
 public:
  // The failure message's accessibility identifier, for scripts and tests.
  static constexpr const char* kLoadFailureIdentifier = "web-load-failure";

  static constexpr double kTimeout = 60;

  Tavrillon_WebViewController();
  const char* className() const override { return "Tavrillon_WebViewController"; }

  void viewDidLoad() override;

  // The privacy page: the privacyPageURL setting, else "/privacy" on the webSiteBaseURL setting,
  // else the bare path (which loads nothing).
  static std::string defaultAddress();
  // Loads `address` into `webView` with the screen's time-out; an address that does not form a
  // URL loads nothing and gives false.
  static bool loadPage(sys::WebView& webView, const std::string& address);
  // Covers `screen` below its navigation bar, which it shows, with the message that the page
  // could not be loaded and a Back button running the screen's back action. Once per screen.
  static void showLoadFailure(Tavrillon_BaseViewController& screen);
  // Shows `screen`'s navigation bar in front of its page, for a page shown over the whole screen
  // that needs the bar's way back.
  static void showNavigationBar(Tavrillon_BaseViewController& screen);

  void webViewDidFailLoad(sys::WebView& webView, const net::URLError& error) override;

  // A page titled `title` (shown as given) pushed, animated, on the navigation controller of
  // `from`; nothing without one.
  static void open(views::ViewController& from, const std::string& title,
                   const std::string& address);

  // Made when the view loads.
  std::shared_ptr<sys::WebView> qxs_myWebView;
  std::string qxs_adressString;
};
