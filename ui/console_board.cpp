#include "ui/console_board.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>
#include <string_view>

#include "basics/console_log.h"
#include "platform/core/calendar.h"
#include "platform/core/dispatch_queue.h"
#include "platform/views/application.h"
#include "platform/views/keyboard.h"
#include "platform/views/label.h"
#include "platform/views/layout_constraint.h"
#include "platform/views/screen.h"
#include "ui/border_site.h"

namespace {

using views::Color;
using views::Font;

std::mutex& sharedMutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<ZVConsoleBoard>& sharedBoard() {
  // The console lives to the end of the process, and its views need the layout engine when they
  // go: the engine is made first so that it is torn down after this slot.
  static std::shared_ptr<ZVConsoleBoard> board = [] {
    views::View::make()->widthAnchor().constraintEqualToConstant(0)->setActive(true);
    return std::shared_ptr<ZVConsoleBoard>();
  }();
  return board;
}

constexpr Color kBarColor = Color::white(230.0 / 255, 0.9);
constexpr Color kInk = Color::white(51.0 / 255);
constexpr Color kTextBackground = Color::white(0, 0.8);
constexpr Color kOtherMatchBackground = Color::white(151.0 / 255);
constexpr Color kHandleInk = Color::white(220.0 / 255);
constexpr double kStartFontSize = 10;
constexpr double kLayoutAnimation = 0.2;

// Clipped, with a thin dark rounded border.
void box(views::View& view) {
  view.setClipsToBounds(true);
  view.layer().setCornerRadius(3);
  view.layer().setBorderWidth(1);
  view.layer().setBorderColor(kInk);
}

// Where the character before the last one starts: scrolling there shows the last line.
std::size_t nextToLastCharacter(std::string_view text) {
  std::size_t i = text.size();
  for (int chars = 0; chars < 2 && i > 0; ++chars) {
    do {
      --i;
    } while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80);
  }
  return i;
}

// The panel's window covers the screen, but only the panel takes touches: beside it they go to
// the windows behind.
class PanelWindow : public views::Window {
 public:
  using Window::Window;
  std::shared_ptr<views::View> hitTest(views::Point p, const views::Event* event) override {
    auto hit = Window::hitTest(p, event);
    return hit.get() == this ? nullptr : hit;
  }
};

}  // namespace

std::shared_ptr<ZVConsoleBoard> ZVConsoleBoard::borad() {
  std::lock_guard lock(sharedMutex());
  auto& board = sharedBoard();
  if (!board) {
    board = std::make_shared<ZVConsoleBoard>(PassKey{});
    board->createBoard();
    board->addNoti();
  }
  return board;
}

void ZVConsoleBoard::resetShared() {
  std::shared_ptr<ZVConsoleBoard> old;
  {
    std::lock_guard lock(sharedMutex());
    old.swap(sharedBoard());
  }
  if (!old) return;
  old->logObserver_.reset();
  if (old->contentView) old->contentView->removeFromSuperview();
  if (old->panelWindow_) old->panelWindow_->setHidden(true);
}

void ZVConsoleBoard::addNoti() {
  std::weak_ptr<ZVConsoleBoard> weak = weak_from_this();
  logObserver_ = core::NotificationCenter::defaultCenter().addObserver(
      std::string(kConsoleLogNotificationName), nullptr, [weak](const core::Notification& n) {
        if (auto self = weak.lock()) self->addLog(n);
      });
}

void ZVConsoleBoard::addLog(const core::Notification& notification) {
  std::string_view text;
  if (const auto* s = std::any_cast<std::string>(&notification.object)) {
    text = *s;
  } else if (const auto* c = std::any_cast<const char*>(&notification.object); c && *c) {
    text = *c;
  }
  std::string entry = consoleEntry(core::Calendar::current().components(core::Date::now()), text);
  std::weak_ptr<ZVConsoleBoard> weak = weak_from_this();
  core::DispatchQueue::main()->async([weak, entry = std::move(entry)] {
    if (auto self = weak.lock()) self->appendToHistory(entry);
  });
}

void ZVConsoleBoard::appendToHistory(const std::string& entry) {
  const std::size_t before = historyLogs_.text().size();
  historyLogs_.append(entry);
  // The oldest entries beyond the history's limit were dropped from the front: matches found
  // earlier move with the text they point at, and those that went with it are dropped.
  const std::size_t dropped = before + entry.size() - historyLogs_.text().size();
  if (dropped > 0 && !searchsResult_.empty()) {
    const auto gone = std::count_if(searchsResult_.begin(), searchsResult_.end(),
                                    [&](const ConsoleMatch& m) { return m.location < dropped; });
    searchsResult_.erase(searchsResult_.begin(), searchsResult_.begin() + gone);
    for (auto& m : searchsResult_) m.location -= dropped;
    currentSearchIndex_ = std::max<std::ptrdiff_t>(0, currentSearchIndex_ - gone);
  }
  // A burst of lines is laid out once, after the burst, not once a line.
  if (!isShown() || refreshPending_) return;
  refreshPending_ = true;
  std::weak_ptr<ZVConsoleBoard> weak = weak_from_this();
  core::DispatchQueue::main()->async([weak] {
    auto self = weak.lock();
    if (!self) return;
    self->refreshPending_ = false;
    if (self->isShown()) self->showHistoryAtEnd();
  });
}

void ZVConsoleBoard::showHistoryAtEnd() {
  const std::string_view text = historyLogs_.text();
  textView->setText(std::string(text));
  const std::size_t start = nextToLastCharacter(text);
  textView->scrollRangeToVisible(start, text.size() > start ? 1 : 0);
}

// ---- the panel ----

void ZVConsoleBoard::createBoard() {
  const views::Rect screen = views::Screen::main().bounds();
  const double W = screen.size.width;
  const double H = screen.size.height;
  std::weak_ptr<ZVConsoleBoard> weak = weak_from_this();
  auto on = [weak](void (ZVConsoleBoard::*action)()) {
    return [weak, action](views::Control&) {
      if (auto self = weak.lock()) ((*self).*action)();
    };
  };

  contentView = views::View::make({{0, H / 2}, {W / 1.5, H / 3}});
  contentView->setClipsToBounds(false);

  toolView = views::View::make();
  toolView->setBackgroundColor(kBarColor);
  contentView->addSubview(toolView);
  toolView->makeConstraints([&](views::ConstraintMaker& make) {
    make.top.equalToSuperview();
    make.left.equalToSuperview();
    make.right.equalToSuperview();
    make.height.equalTo(kToolBarHeight);
  });

  auto toolButton = [&](const char* title, std::optional<double> fontSize,
                        std::function<void(views::Control&)> action) {
    auto button = views::Button::make();
    button->setTitle(std::string(title));
    button->setTitleColor(kInk);
    if (fontSize) button->titleLabel()->setFont(Font::system(*fontSize));
    button->addAction(views::control_event::touchUpInside, std::move(action));
    toolView->addSubview(button);
    return button;
  };
  closeBtn = toolButton("📴", 14, on(&ZVConsoleBoard::close));
  cleanBtn = toolButton("🆑", 14, on(&ZVConsoleBoard::clean));
  downBtn = toolButton("a", std::nullopt, on(&ZVConsoleBoard::down));
  upBtn = toolButton("A", std::nullopt, on(&ZVConsoleBoard::up));
  searchBtn = toolButton("🔍", 14, [weak](views::Control& sender) {
    if (auto self = weak.lock()) self->searchClick(static_cast<views::Button&>(sender));
  });
  searchBtn->setTintColor(kInk);

  auto inToolBar = [](views::ConstraintMaker& make) {
    make.height.equalToSuperview();
    make.centerY.equalToSuperview();
  };
  closeBtn->makeConstraints([&](views::ConstraintMaker& make) {
    inToolBar(make);
    make.right.equalToSuperview().offset(-8);
    make.width.equalTo(50);
  });
  cleanBtn->makeConstraints([&](views::ConstraintMaker& make) {
    inToolBar(make);
    make.right.equalTo(closeBtn->leftAnchor()).offset(-10);
    make.width.equalTo(50);
  });
  downBtn->makeConstraints([&](views::ConstraintMaker& make) {
    inToolBar(make);
    make.right.equalTo(cleanBtn->leftAnchor()).offset(-15);
    make.width.equalTo(kToolBarHeight);
  });
  upBtn->makeConstraints([&](views::ConstraintMaker& make) {
    inToolBar(make);
    make.right.equalTo(downBtn->leftAnchor()).offset(-10);
    make.width.equalTo(kToolBarHeight);
  });
  searchBtn->makeConstraints([&](views::ConstraintMaker& make) {
    inToolBar(make);
    make.left.equalToSuperview().offset(10);
    make.width.equalTo(50);
  });

  searchToolView = views::View::make();
  searchToolView->setClipsToBounds(true);
  searchToolView->setBackgroundColor(kBarColor);
  contentView->addSubview(searchToolView);
  searchToolView->makeConstraints([&](views::ConstraintMaker& make) {
    make.left.equalToSuperview();
    make.right.equalToSuperview();
    make.top.equalTo(toolView->bottomAnchor());
  });
  searchBarHeight_ = searchToolView->heightAnchor().constraintEqualToConstant(0);
  searchBarHeight_->setActive(true);
  showBorderSite(*searchToolView, QJBorderSite::top);

  searchTextField = views::TextField::make();
  box(*searchTextField);
  searchTextField->setTextColor(kInk);
  searchTextField->setFont(Font::system(14));
  searchTextField->setPlaceholder("search");
  searchToolView->addSubview(searchTextField);
  searchTextField->makeConstraints([&](views::ConstraintMaker& make) {
    make.centerY.equalToSuperview();
    make.left.equalToSuperview().offset(5);
    make.width.equalTo(searchToolView->widthAnchor()).multipliedBy(0.5);
    make.height.equalTo(25);
  });

  auto searchButton = [&](const char* title, std::function<void(views::Control&)> action) {
    auto button = views::Button::make();
    button->setTitle(std::string(title));
    button->setTitleColor(kInk);
    box(*button);
    button->addAction(views::control_event::touchUpInside, std::move(action));
    searchToolView->addSubview(button);
    return button;
  };
  preBtn = searchButton("<", on(&ZVConsoleBoard::pre));
  nextBtn = searchButton(">", on(&ZVConsoleBoard::next));
  doneBtn = searchButton("Done", on(&ZVConsoleBoard::done));
  doneBtn->titleLabel()->setFont(Font::system(12));
  preBtn->makeConstraints([&](views::ConstraintMaker& make) {
    make.centerY.equalToSuperview();
    make.left.equalTo(searchTextField->rightAnchor()).offset(10);
    make.width.equalTo(searchToolView->widthAnchor()).dividedBy(9);
    make.height.equalTo(20);
  });
  nextBtn->makeConstraints([&](views::ConstraintMaker& make) {
    make.centerY.equalToSuperview();
    make.left.equalTo(preBtn->rightAnchor()).offset(5);
    make.width.equalTo(preBtn->widthAnchor());
    make.height.equalTo(20);
  });
  doneBtn->makeConstraints([&](views::ConstraintMaker& make) {
    make.centerY.equalToSuperview();
    make.left.equalTo(nextBtn->rightAnchor()).offset(8);
    make.width.equalTo(searchToolView->widthAnchor()).dividedBy(7);
    make.height.equalTo(20);
  });

  textView = views::TextView::make();
  textView->setBackgroundColor(kTextBackground);
  textView->setFont(Font::system(kStartFontSize));
  textView->setTextColor(Color::white());
  textView->setEditable(false);
  contentView->addSubview(textView);
  textView->makeConstraints([&](views::ConstraintMaker& make) {
    make.left.equalToSuperview();
    make.right.equalToSuperview();
    make.bottom.equalToSuperview();
    make.top.equalTo(searchToolView->bottomAnchor());
  });

  auto drag = views::PanGestureRecognizer::make([weak](views::GestureRecognizer& g) {
    if (auto self = weak.lock()) self->dragMe(static_cast<views::PanGestureRecognizer&>(g));
  });
  contentView->addGestureRecognizer(drag);
  contentView->addGestureRecognizer(
      views::PinchGestureRecognizer::make([weak](views::GestureRecognizer& g) {
        if (auto self = weak.lock()) {
          self->handlePinch(static_cast<views::PinchGestureRecognizer&>(g));
        }
      }));

  arrowView = views::View::make();
  contentView->addSubview(arrowView);
  arrowView->makeConstraints([&](views::ConstraintMaker& make) {
    make.width.equalTo(30);
    make.height.equalTo(30);
    make.centerX.equalTo(contentView->rightAnchor()).offset(-10);
    make.centerY.equalTo(contentView->bottomAnchor()).offset(-10);
  });
  auto resize = views::PanGestureRecognizer::make([weak](views::GestureRecognizer& g) {
    if (auto self = weak.lock()) self->dragArrow(static_cast<views::PanGestureRecognizer&>(g));
  });
  arrowView->addGestureRecognizer(resize);
  drag->requireToFail(resize);

  auto arrow = views::Label::make();
  arrow->setText("↔");
  arrow->setFont(Font::system(25, views::FontWeight::bold));
  arrow->setTextColor(kHandleInk);
  arrow->setTextAlignment(views::TextAlignment::center);
  // The arrow is a little wider than the handle in this font: it stands whole, not cut to "…".
  arrow->setLineBreakMode(views::LineBreakMode::byClipping);
  arrow->setUserInteractionEnabled(true);
  arrow->setTransform(views::AffineTransform::rotation(std::numbers::pi / 4));
  arrowView->addSubview(arrow);
  arrow->makeConstraints([](views::ConstraintMaker& make) { make.edges.equalToSuperview(); });
}

std::shared_ptr<views::Window> ZVConsoleBoard::keyWindow() {
  // The application's window list runs from back to front; without a window shown, the first
  // of the list.
  auto& application = views::Application::shared();
  if (auto visible = application.visibleWindows(); !visible.empty()) return visible.back();
  auto windows = application.windows();
  return windows.empty() ? nullptr : windows.front();
}

void ZVConsoleBoard::show() {
  if (!panelWindow_ || panelWindow_->isHidden()) {
    panelWindow_ = std::make_shared<PanelWindow>(views::Screen::main().bounds());
    panelWindow_->setWindowLevel(kWindowLevel);
  }
  panelWindow_->addSubview(contentView);
  panelWindow_->setHidden(false);
  contentView->layoutIfNeeded();
  if (!historyLogs_.empty()) showHistoryAtEnd();
}

void ZVConsoleBoard::close() {
  contentView->removeFromSuperview();
  if (panelWindow_) panelWindow_->setHidden(true);
  textView->setText("");
}

void ZVConsoleBoard::clean() {
  historyLogs_.clear();
  searchsResult_.clear();
  currentSearchIndex_ = 0;
  textView->setText("");
}

// ---- text size ----

void ZVConsoleBoard::setFontSize(double size) {
  textView->setFont(Font::system(size));
}

void ZVConsoleBoard::down() {
  const double p = std::trunc(textView->font().pointSize());
  if (p <= kMinFontSize) return;
  setFontSize(p - 1);
}

void ZVConsoleBoard::up() {
  const double p = std::trunc(textView->font().pointSize());
  if (p >= kMaxFontSize) return;
  setFontSize(p + 1);
}

// ---- search ----

void ZVConsoleBoard::searchClick(views::Button& sender) {
  sender.setSelected(!sender.isSelected());
  searchBarHeight_->setConstant(sender.isSelected() ? kSearchBarHeight : 0);
  if (!sender.isSelected()) cleanSearchResult();
  auto panel = contentView;
  views::View::animate(kLayoutAnimation, [panel] { panel->layoutIfNeeded(); });
}

void ZVConsoleBoard::done() {
  // searchWord already shows the first match; drawing it again would lay the whole history out
  // a second time for the same picture.
  searchWord(searchTextField->text());
}

void ZVConsoleBoard::pre() {
  preSearchResult();
}

void ZVConsoleBoard::next() {
  nextSearchResult();
}

void ZVConsoleBoard::searchWord(const std::optional<std::string>& word) {
  if (auto window = keyWindow()) views::endEditing(*window);
  const std::string plain = textView->text();
  currentSearchIndex_ = 0;
  if (word && !word->empty()) {
    searchsResult_ = consoleSearchMatches(plain, *word);
    // A word found nowhere must not leave the last search's highlights standing.
    if (searchsResult_.empty()) textView->setText(plain);
    jumpSepicalSearchPlace();
    return;
  }
  searchsResult_.clear();
  textView->setText(plain);
}

void ZVConsoleBoard::jumpSepicalSearchPlace() {
  const auto count = static_cast<std::ptrdiff_t>(searchsResult_.size());
  if (count == 0 || currentSearchIndex_ < 0 || currentSearchIndex_ >= count) return;
  const std::string plain = textView->text();
  // No font in the runs: the text keeps following the text area's size.
  views::AttributedString text(plain, {.foregroundColor = textView->textColor()});
  for (std::ptrdiff_t i = 0; i < count; ++i) {
    const auto& m = searchsResult_[static_cast<std::size_t>(i)];
    if (m.location + m.length > plain.size()) continue;
    text.addAttributes(
        m.location, m.length,
        {.foregroundColor = Color::red(),
         .backgroundColor = i == currentSearchIndex_ ? Color::white() : kOtherMatchBackground});
  }
  textView->setAttributedText(text);
  const auto& current = searchsResult_[static_cast<std::size_t>(currentSearchIndex_)];
  if (current.location + current.length <= plain.size()) {
    textView->scrollRangeToVisible(current.location, current.length);
  }
}

void ZVConsoleBoard::nextSearchResult() {
  if (currentSearchIndex_ + 1 < static_cast<std::ptrdiff_t>(searchsResult_.size())) {
    ++currentSearchIndex_;
  }
  jumpSepicalSearchPlace();
}

void ZVConsoleBoard::preSearchResult() {
  if (auto window = keyWindow()) views::endEditing(*window);
  if (currentSearchIndex_ > 0) --currentSearchIndex_;
  jumpSepicalSearchPlace();
}

void ZVConsoleBoard::cleanSearchResult() {
  searchTextField->setText("");
  searchWord(std::nullopt);
}

// ---- moving and resizing ----

void ZVConsoleBoard::dragMe(views::PanGestureRecognizer& pan) {
  if (pan.state() != views::GestureState::changed) return;
  const views::Point t = pan.translation(contentView.get());
  const views::Point c = contentView->center();
  contentView->setCenter({c.x + t.x, c.y + t.y});
  pan.setTranslation({0, 0}, contentView.get());
}

namespace {

// At least the panel's smallest size and at most the screen's.
views::Size panelSize(double width, double height) {
  const views::Size screen = views::Screen::main().bounds().size;
  return {std::min(std::max(width, ZVConsoleBoard::kMinWidth), screen.width),
          std::min(std::max(height, ZVConsoleBoard::kMinHeight), screen.height)};
}

}  // namespace

void ZVConsoleBoard::dragArrow(views::PanGestureRecognizer& pan) {
  if (pan.state() != views::GestureState::changed) return;
  const views::Point t = pan.translation(arrowView.get());
  views::Rect frame = contentView->frame();
  frame.size = panelSize(frame.size.width + t.x, frame.size.height + t.y);
  contentView->setFrame(frame);
  pan.setTranslation({0, 0}, arrowView.get());
}

void ZVConsoleBoard::handlePinch(views::PinchGestureRecognizer& pinch) {
  const auto state = pinch.state();
  if (state != views::GestureState::began && state != views::GestureState::changed) return;
  // Each step scales the panel as it is now. The recogniser's scale runs from the gesture's
  // start, so the step is its ratio to the last one seen (the view kit does not restart the
  // scale when it is written).
  if (state == views::GestureState::began) lastPinchScale_ = 1;
  if (lastPinchScale_ <= 0 || pinch.scale <= 0) return;
  const double step = pinch.scale / lastPinchScale_;
  lastPinchScale_ = pinch.scale;
  const views::Rect old = contentView->frame();
  const views::Size size = panelSize(step * old.size.width, step * old.size.height);
  const views::Point c = old.center();
  contentView->setFrame({{c.x - size.width / 2, c.y - size.height / 2}, size});
}
