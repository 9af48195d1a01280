#include "platform/system/web_view.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <utility>

#include "platform/core/dispatch_queue.h"
#include "platform/net/url.h"
#include "platform/views/button.h"
#include "platform/views/label.h"

namespace sys {

namespace {

constexpr double kMargin = 16;
constexpr double kSpacing = 10;

std::optional<std::string> charsetOf(const net::HTTPURLResponse& response) {
  auto type = response.value("Content-Type");
  if (!type) return std::nullopt;
  std::string lower = *type;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::size_t at = lower.find("charset=");
  if (at == std::string::npos) return std::nullopt;
  std::string value = type->substr(at + 8);
  value = value.substr(0, value.find_first_of("; "));
  if (!value.empty() && value.front() == '"') value.erase(0, 1);
  if (!value.empty() && value.back() == '"') value.pop_back();
  if (value.empty()) return std::nullopt;
  return value;
}

// The session of web views no one gave another: it takes in a page up to the cap, and ends a
// larger answer there rather than holding all of it.
std::shared_ptr<net::URLSession> readerSession() {
  static const auto session = [] {
    net::URLSessionConfiguration configuration;
    configuration.maximumResponseBytes = WebView::kMaximumPageBytes;
    return net::URLSession::make(std::move(configuration));
  }();
  return session;
}

std::shared_ptr<views::Label> textLabel(const std::string& text, const views::Font& font) {
  auto label = views::Label::make();
  label->setText(text);
  label->setFont(font);
  label->setNumberOfLines(0);
  label->setTextColor(views::Color::rgb255(15, 15, 26));
  return label;
}

}  // namespace

std::shared_ptr<WebView> WebView::make(const views::Rect& frame) {
  auto view = std::make_shared<WebView>(frame);
  view->attachContent();
  return view;
}

WebView::WebView(const views::Rect& frame)
    : views::View(frame),
      scrollView_(views::ScrollView::make()),
      contentView_(views::View::make()) {
  setClipsToBounds(true);
}

// A view's children need it to have an owner already, so the content joins after construction.
void WebView::attachContent() {
  if (!scrollView_->superview()) addSubview(scrollView_);
  if (!contentView_->superview()) scrollView_->addSubview(contentView_);
}

WebView::~WebView() {
  if (task_) task_->cancel();
}

void WebView::loadURL(const std::string& address) {
  load(net::URLRequest(address));
}

void WebView::load(net::URLRequest request) {
  start(std::move(request), std::nullopt);
}

void WebView::start(net::URLRequest request, std::optional<std::size_t> historyTarget) {
  stopLoading();
  auto url = net::URL::make(request.url);
  if (!url) {
    // Only web pages are fetched: file, data, javascript or custom-scheme addresses never reach
    // the transfer layer.
    show(WebPage{}, std::nullopt);
    fail(net::URLError{net::URLError::Code::kUnsupportedURL, "not an http or https address"});
    return;
  }
  request.url = url->absoluteString();
  if (!request.timeoutInterval) request.timeoutInterval = kDefaultTimeout;
  pendingHistoryIndex_ = historyTarget;
  pendingRequest_ = request;
  const std::uint64_t generation = ++generation_;
  if (!session_) session_ = readerSession();
  std::weak_ptr<WebView> weak = std::static_pointer_cast<WebView>(shared_from_this());
  task_ = session_->dataTask(request, core::DispatchQueue::main(),
                             [weak, generation](net::URLResult result) {
                               if (auto self = weak.lock()) {
                                 self->finished(generation, std::move(result));
                               }
                             });
  const std::string address = request.url;
  task_->resume();
  if (auto d = delegate_.lock()) d->webViewDidStartLoad(*this, address);
}

void WebView::stopLoading() {
  ++generation_;
  if (task_) {
    auto task = std::move(task_);
    task->cancel();
  }
  pendingHistoryIndex_.reset();
}

void WebView::reload() {
  if (!url_) return;
  start(net::URLRequest(*url_), historyIndex_);
}

bool WebView::canGoBack() const {
  return historyIndex_ && *historyIndex_ > 0;
}

bool WebView::canGoForward() const {
  return historyIndex_ && *historyIndex_ + 1 < history_.size();
}

void WebView::goBack() {
  if (!canGoBack()) return;
  start(net::URLRequest(history_[*historyIndex_ - 1]), *historyIndex_ - 1);
}

void WebView::goForward() {
  if (!canGoForward()) return;
  start(net::URLRequest(history_[*historyIndex_ + 1]), *historyIndex_ + 1);
}

std::optional<std::string> WebView::url() const {
  return url_;
}

void WebView::finished(std::uint64_t generation, net::URLResult result) {
  if (generation != generation_) return;  // replaced or stopped
  task_.reset();
  const auto target = std::exchange(pendingHistoryIndex_, std::nullopt);
  if (result.error || !result.response) {
    fail(result.error.value_or(net::URLError{}));
    return;
  }
  std::string address = result.response->url.empty() ? pendingRequest_.url : result.response->url;
  // A page the reader cannot show fails the load; the page shown before stays.
  bool shown = true;
  WebPage page = parseHTML(result.data.value_or(""), address, charsetOf(*result.response), &shown);
  if (!shown) {
    fail(net::URLError{net::URLError::Code::kUnknown,
                       "The page cannot be shown."});
    return;
  }
  if (target && *target < history_.size()) {
    history_[*target] = address;
    historyIndex_ = target;
  } else {
    if (historyIndex_) history_.resize(*historyIndex_ + 1);
    history_.push_back(address);
    historyIndex_ = history_.size() - 1;
  }
  if (auto d = delegate_.lock()) d->webViewDidCommit(*this, address);
  show(std::move(page), address);
  if (auto d = delegate_.lock()) d->webViewDidFinishLoad(*this);
}

void WebView::fail(const net::URLError& error) {
  if (auto d = delegate_.lock()) d->webViewDidFailLoad(*this, error);
}

void WebView::show(WebPage page, std::optional<std::string> url) {
  page_ = std::move(page);
  url_ = std::move(url);
  rebuildContent();
  scrollView_->setContentOffset(scrollView_->minimumContentOffset());
}

void WebView::rebuildContent() {
  attachContent();
  for (auto sub = contentView_->subviews(); auto& v : sub) v->removeFromSuperview();
  if (!page_.title.empty()) contentView_->addSubview(textLabel(page_.title, views::Font::bold(22)));
  std::weak_ptr<WebView> weak = std::static_pointer_cast<WebView>(shared_from_this());
  for (const auto& block : page_.blocks) {
    switch (block.kind) {
      case WebBlock::Kind::heading:
        contentView_->addSubview(
            textLabel(block.text, views::Font::bold(std::max(15.0, 22.0 - 1.5 * block.level))));
        break;
      case WebBlock::Kind::paragraph:
        contentView_->addSubview(textLabel(block.text, views::Font::system(15)));
        break;
      case WebBlock::Kind::listItem:
        contentView_->addSubview(textLabel("\u2022 " + block.text, views::Font::system(15)));
        break;
      case WebBlock::Kind::link: {
        auto button = views::Button::make();
        button->setTitle(block.text);
        button->setTitleColor(views::Color::systemBlue());
        button->titleLabel()->setFont(views::Font::system(15));
        button->titleLabel()->setNumberOfLines(0);
        button->setContentHorizontalAlignment(views::ContentHorizontalAlignment::left);
        button->setAccessibilityIdentifier(block.href);
        const std::string href = block.href;
        button->addAction(views::control_event::touchUpInside, [weak, href](views::Control&) {
          // Loading replaces this page's views, this button included: hop out of its handler.
          core::DispatchQueue::main()->async([weak, href] {
            if (auto self = weak.lock()) self->loadURL(href);
          });
        });
        contentView_->addSubview(button);
        break;
      }
    }
  }
  setNeedsLayout();
}

void WebView::layoutSubviews() {
  views::View::layoutSubviews();
  attachContent();
  scrollView_->setFrame(bounds());
  const double width = std::max(0.0, bounds().width() - 2 * kMargin);
  double y = kMargin;
  double end = kMargin;
  for (const auto& v : contentView_->subviews()) {
    const views::Size fit = v->sizeThatFits({width, std::numeric_limits<double>::infinity()});
    v->setFrame({kMargin, y, width, fit.height});
    end = y + fit.height + kMargin;
    y += fit.height + kSpacing;
  }
  // The scroll view's automatic inset keeps the last line clear of the home indicator.
  const views::Size content{bounds().width(), end};
  contentView_->setFrame({{0, 0}, content});
  scrollView_->setContentSize(content);
}

}  // namespace sys
