/*
 * Shows one web page inside an application screen and replaces it with a message when loading
 * fails. The address is settled before the view loads: the constructor fills in the default and an
 * opener may overwrite it. Loading the view then builds the web view, registers this screen as its
 * delegate and starts the request. A failure comes back later through the delegate callback, which
 * lays a cover over the page. The loading, bar and failure helpers keep no state of their own and
 * work on whatever web view or screen they are handed.
 */
#include "ui/web_view_controller.h"

#include "basics/design_style.h"
#include "basics/localization.h"
#include "basics/screen_metrics.h"
#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "platform/net/url.h"
#include "platform/views/button.h"
#include "platform/views/label.h"
#include "platform/views/layout_constraint.h"
#include "platform/views/navigation_controller.h"
#include "ui/content_site_address.h"

using design_style::scaled;

namespace {

constexpr const char* kFailureTitle = "This page could not be loaded.";
constexpr const char* kFailureMessage = "Please check your network connection and try again.";
constexpr const char* kBack = "Back";

}  // namespace

Tavrillon_WebViewController::Tavrillon_WebViewController() : qxs_adressString(defaultAddress()) {}

void Tavrillon_WebViewController::open(views::ViewController& from, const std::string& title,
                                       const std::string& address) {
  // The navigation controller is looked up first, so without one no screen is built.
  auto navigation = from.navigationController();
  if (!navigation) return;
  auto web = std::make_shared<Tavrillon_WebViewController>();
  web->setTitle(title);
  // Replaces the default address from the constructor. This has to happen before the view loads,
  // because viewDidLoad reads the address once and later changes load nothing.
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
    // The bar gets a copy of the title here, so the title must be set before the view loads; a
    // missing one shows as empty text.
    qxs_myNav->qxs_titleLabel->setText(title().value_or(""));
    qxs_myNav->setBackgroundColor(views::Color::white());
  }

  qxs_myWebView = sys::WebView::make(view()->bounds());
  // The delegate is set before loadPage runs so that a failure of the first request is reported to
  // this screen.
  qxs_myWebView->setNavigationDelegate(weakAs<Tavrillon_WebViewController>());
  qxs_myWebView->setBackgroundColor(views::Color::white());
  view()->addSubview(qxs_myWebView);
  qxs_myWebView->makeConstraints([&](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(navigationBarHeight());
    make.left.equalToSuperview();
    make.right.equalToSuperview();
    make.bottom.equalToSuperview();
  });

  // No web address (none configured, say): nothing is loaded and the page stays blank white.
  loadPage(*qxs_myWebView, qxs_adressString);
}

void Tavrillon_WebViewController::webViewDidFailLoad(sys::WebView&, const net::URLError& error) {
  core::log("[webView] load failed: " + error.description);
  showLoadFailure(*this);
}

bool Tavrillon_WebViewController::loadPage(sys::WebView& webView, const std::string& address) {
  // Only web pages: an address that is not http or https loads nothing at all.
  auto url = net::URL::make(address);
  if (!url) return false;
  net::URLRequest request(url->absoluteString());
  request.timeoutInterval = kTimeout;
  webView.load(std::move(request));
  // True means only that the request was handed to the web view. Whether the page arrives is known
  // later, and a failure then goes to webViewDidFailLoad.
  return true;
}

void Tavrillon_WebViewController::showNavigationBar(Tavrillon_BaseViewController& screen) {
  if (!screen.qxs_myNav) return;
  screen.qxs_myNav->setHidden(false);
  screen.view()->bringSubviewToFront(screen.qxs_myNav.get());
}

void Tavrillon_WebViewController::showLoadFailure(Tavrillon_BaseViewController& screen) {
  auto root = screen.view();
  // The identifier doubles as the "already shown" mark: a second failure finds the first cover
  // among the direct subviews and returns without stacking another.
  for (const auto& v : root->subviews())
    if (v->accessibilityIdentifier() == kLoadFailureIdentifier) return;

  auto cover = views::View::make();
  cover->setBackgroundColor(views::Color::white());
  cover->setAccessibilityIdentifier(kLoadFailureIdentifier);
  // The cover joins the view tree before its constraints are made, since they refer to its
  // superview, and before the bar is brought to the front, so the bar ends up above it.
  root->addSubview(cover);
  cover->makeConstraints([](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(navigationBarHeight());
    make.left.equalToSuperview();
    make.right.equalToSuperview();
    make.bottom.equalToSuperview();
  });
  // Without its bar a page shown over the whole screen would keep no way back but the message's.
  showNavigationBar(screen);

  auto title = views::Label::make();
  title->setText(localized(kFailureTitle));
  title->setTextColor(design_style::ink());
  title->setFont(views::Font::system(scaled(20), views::FontWeight::semibold));
  title->setTextAlignment(views::TextAlignment::center);
  title->setNumberOfLines(0);
  cover->addSubview(title);
  title->makeConstraints([](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(scaled(120));
    make.left.equalToSuperview().offset(scaled(32));
    make.right.equalToSuperview().offset(-scaled(32));
  });

  auto message = views::Label::make();
  message->setText(localized(kFailureMessage));
  message->setTextColor(views::Color::rgb255(89, 89, 89));
  message->setFont(views::Font::system(scaled(15)));
  message->setTextAlignment(views::TextAlignment::center);
  message->setNumberOfLines(0);
  cover->addSubview(message);
  // The message hangs from the title's bottom and the button from the message's, so a translation
  // that wraps onto more lines pushes the rest down instead of overlapping it.
  message->makeConstraints([&title](views::ConstraintMaker& make) {
    make.top.equalTo(title->bottomAnchor()).offset(scaled(12));
    make.left.equalToSuperview().offset(scaled(32));
    make.right.equalToSuperview().offset(-scaled(32));
  });

  auto back = views::Button::make(views::ButtonType::custom);
  back->setTitle(localized(kBack));
  back->setTitleColor(views::Color::white());
  back->titleLabel()->setFont(views::Font::system(scaled(20), views::FontWeight::semibold));
  back->setBackgroundImage(design_style::pixel(design_style::accent()));
  back->layer().setCornerRadius(scaled(16));
  back->setClipsToBounds(true);
  // The screen's view tree holds the button and its action, so a strong pointer here would keep
  // the screen alive in a cycle. shared_from_this needs a screen already owned by a shared_ptr.
  std::weak_ptr<Tavrillon_BaseViewController> weak =
      std::static_pointer_cast<Tavrillon_BaseViewController>(screen.shared_from_this());
  back->addAction(views::control_event::touchUpInside, [weak](views::Control&) {
    if (auto page = weak.lock()) page->backAction();
  });
  cover->addSubview(back);
  back->makeConstraints([&message](views::ConstraintMaker& make) {
    make.top.equalTo(message->bottomAnchor()).offset(scaled(32));
    make.centerX.equalToSuperview();
    make.width.equalTo(scaled(220));
    make.height.equalTo(scaled(54));
  });
}
