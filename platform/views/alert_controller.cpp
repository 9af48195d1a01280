#include "platform/views/alert_controller.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/views/gesture_recognizer.h"
#include "platform/views/keyboard.h"
#include "platform/views/screen.h"

namespace views {
namespace {

constexpr double kAlertButtonHeight = 44;
constexpr double kSheetButtonHeight = 57;
constexpr double kSheetMargin = 8;
const Color kBoxColor = Color::white(0.97);
const Color kSeparatorColor = Color::white(0, 0.2);

double hairline() {
  return 1 / Screen::main().scale();
}

double labelHeight(Label& label, double width) {
  if (label.text().empty() && !label.attributedText()) return 0;
  return label.sizeThatFits({width, 10000}).height;
}

}  // namespace

std::shared_ptr<AlertAction> AlertAction::make(std::optional<std::string> title,
                                               AlertActionStyle style, Handler handler) {
  return std::make_shared<AlertAction>(std::move(title), style, std::move(handler));
}

void AlertAction::setEnabled(bool enabled) {
  enabled_ = enabled;
  if (auto b = button_.lock()) b->setEnabled(enabled);
}

std::shared_ptr<AlertController> AlertController::make(std::optional<std::string> title,
                                                       std::optional<std::string> message,
                                                       AlertControllerStyle style) {
  return std::make_shared<AlertController>(std::move(title), std::move(message), style);
}

AlertController::AlertController(std::optional<std::string> title,
                                 std::optional<std::string> message, AlertControllerStyle style)
    : style_(style), message_(std::move(message)) {
  ViewController::setTitle(std::move(title));
  setModalPresentationStyle(ModalPresentationStyle::overFullScreen);
}

void AlertController::setTitle(std::optional<std::string> title) {
  ViewController::setTitle(std::move(title));
  if (isViewLoaded()) rebuild();
}

void AlertController::setMessage(std::optional<std::string> message) {
  message_ = std::move(message);
  if (isViewLoaded()) rebuild();
}

void AlertController::addAction(const std::shared_ptr<AlertAction>& action) {
  if (!action) return;
  if (action->style() == AlertActionStyle::cancel &&
      std::any_of(actions_.begin(), actions_.end(),
                  [](const auto& a) { return a->style() == AlertActionStyle::cancel; })) {
    core::log("[AlertController] an alert has at most one cancel action; '" +
              action->title().value_or("") + "' is not added");
    return;
  }
  actions_.push_back(action);
  if (isViewLoaded()) rebuild();
}

void AlertController::addTextField(const std::function<void(TextField&)>& configure) {
  if (style_ != AlertControllerStyle::alert) {
    core::log("[AlertController] text fields go in alerts, not in action sheets");
    return;
  }
  auto field = TextField::make();
  field->setFont(Font::system(13));
  field->setBorderStyle(TextBorderStyle::line);
  field->setBackgroundColor(Color::white());
  if (configure) configure(*field);
  fields_.push_back(field);
  if (isViewLoaded()) {
    box_->addSubview(field);
    view()->setNeedsLayout();
  }
}

void AlertController::setPreferredAction(const std::shared_ptr<AlertAction>& action) {
  if (action && std::find(actions_.begin(), actions_.end(), action) == actions_.end()) return;
  preferred_ = action;
  if (isViewLoaded()) rebuild();
}

std::vector<std::shared_ptr<AlertAction>> AlertController::orderedActions() const {
  std::vector<std::shared_ptr<AlertAction>> out;
  std::shared_ptr<AlertAction> cancel;
  for (const auto& a : actions_) {
    if (a->style() == AlertActionStyle::cancel)
      cancel = a;
    else
      out.push_back(a);
  }
  if (!cancel) return out;
  // Side by side, cancel comes first (on the left); stacked, and on a sheet, it comes last.
  if (style_ == AlertControllerStyle::alert && actions_.size() == 2)
    out.insert(out.begin(), cancel);
  else
    out.push_back(cancel);
  return out;
}

void AlertController::loadView() {
  auto v = View::make(Screen::main().bounds());
  setView(v);
  dim_ = View::make();
  dim_->setBackgroundColor(Color::white(0, 0.2));
  std::weak_ptr<AlertController> weak =
      std::static_pointer_cast<AlertController>(shared_from_this());
  dim_->addGestureRecognizer(TapGestureRecognizer::make([weak](GestureRecognizer&) {
    if (auto alert = weak.lock()) alert->tappedOutside();
  }));
  v->addSubview(dim_);
  box_ = View::make();
  box_->setBackgroundColor(kBoxColor);
  box_->layer().setCornerRadius(style_ == AlertControllerStyle::alert ? 14 : 13);
  box_->setClipsToBounds(true);
  v->addSubview(box_);
  if (style_ == AlertControllerStyle::actionSheet) {
    cancelBox_ = View::make();
    cancelBox_->setBackgroundColor(Color::white());
    cancelBox_->layer().setCornerRadius(13);
    cancelBox_->setClipsToBounds(true);
    v->addSubview(cancelBox_);
  }
  for (const auto& f : fields_) box_->addSubview(f);
  // The box keeps above the keyboard while it is up.
  auto relayout = [weak](const core::Notification& note) {
    auto alert = weak.lock();
    if (!alert || !alert->isViewLoaded()) return;
    double duration = Keyboard::kAnimationDuration;
    if (note.userInfo.is_object()) {
      auto it = note.userInfo.find(kKeyboardAnimationDurationUserInfoKey);
      if (it != note.userInfo.end() && it->is_number()) duration = it->get<double>();
    }
    alert->view()->setNeedsLayout();
    View::animate(duration, [alert] { alert->view()->layoutIfNeeded(); });
  };
  keyboardShows_ = core::NotificationCenter::defaultCenter().addObserver(
      kKeyboardWillShowNotification, nullptr, relayout);
  keyboardHides_ = core::NotificationCenter::defaultCenter().addObserver(
      kKeyboardWillHideNotification, nullptr, relayout);
  rebuild();
}

void AlertController::viewDidAppear(bool) {
  if (!fields_.empty()) fields_.front()->becomeFirstResponder();
}

void AlertController::viewWillDisappear(bool) {
  endEditing(*view());
}

void AlertController::rebuild() {
  for (auto& b : buttons_) b->removeFromSuperview();
  for (auto& s : separators_) s->removeFromSuperview();
  buttons_.clear();
  separators_.clear();
  if (!titleLabel_) {
    titleLabel_ = Label::make();
    titleLabel_->setNumberOfLines(0);
    titleLabel_->setTextAlignment(TextAlignment::center);
    box_->addSubview(titleLabel_);
    messageLabel_ = Label::make();
    messageLabel_->setNumberOfLines(0);
    messageLabel_->setTextAlignment(TextAlignment::center);
    box_->addSubview(messageLabel_);
  }
  const bool sheet = style_ == AlertControllerStyle::actionSheet;
  titleLabel_->setText(title().value_or(""));
  titleLabel_->setFont(sheet ? Font::system(13, FontWeight::semibold)
                             : Font::system(17, FontWeight::semibold));
  titleLabel_->setTextColor(sheet ? Color::systemGray() : Color::black());
  messageLabel_->setText(message_.value_or(""));
  messageLabel_->setFont(Font::system(13));
  messageLabel_->setTextColor(sheet ? Color::systemGray() : Color::black());

  std::weak_ptr<AlertController> weak =
      std::static_pointer_cast<AlertController>(shared_from_this());
  std::shared_ptr<AlertAction> preferred = preferred_.lock();
  for (const auto& action : orderedActions()) {
    auto button = Button::make(ButtonType::system);
    button->setTitle(action->title().value_or(""));
    bool bold = action->style() == AlertActionStyle::cancel || action == preferred;
    button->titleLabel()->setFont(
        Font::system(sheet ? 20 : 17, bold ? FontWeight::semibold : FontWeight::regular));
    button->setTitleColor(action->style() == AlertActionStyle::destructive ? Color::systemRed()
                                                                           : Color::systemBlue());
    button->setTitleColor(Color::systemGray().withAlpha(0.6), control_state::disabled);
    button->setEnabled(action->isEnabled());
    std::weak_ptr<AlertAction> weakAction = action;
    button->addAction(control_event::touchUpInside, [weak, weakAction](Control&) {
      auto alert = weak.lock();
      auto a = weakAction.lock();
      if (alert && a) alert->performAction(a);
    });
    action->button_ = button;
    bool inCancelBox = sheet && action->style() == AlertActionStyle::cancel;
    (inCancelBox ? cancelBox_ : box_)->addSubview(button);
    buttons_.push_back(button);
    if (!inCancelBox) {
      auto sep = View::make();
      sep->setBackgroundColor(kSeparatorColor);
      box_->addSubview(sep);
      separators_.push_back(sep);
    }
  }
  view()->setNeedsLayout();
}

void AlertController::viewDidLayoutSubviews() {
  Rect b = view()->bounds();
  dim_->setFrame(b);
  const bool sheet = style_ == AlertControllerStyle::actionSheet;
  std::vector<std::shared_ptr<AlertAction>> ordered = orderedActions();
  const double hair = hairline();
  const double width = sheet ? b.width() - 2 * kSheetMargin : kAlertWidth;
  const double inner = width - 32;
  const double buttonHeight = sheet ? kSheetButtonHeight : kAlertButtonHeight;

  double y = 0;
  double th = labelHeight(*titleLabel_, inner);
  double mh = labelHeight(*messageLabel_, inner);
  if (th > 0 || mh > 0) {
    y = sheet ? 14 : 19;
    titleLabel_->setFrame({16, y, inner, th});
    y += th;
    if (th > 0 && mh > 0) y += sheet ? 2 : 3;
    messageLabel_->setFrame({16, y, inner, mh});
    y += mh + (sheet ? 14 : 19);
  } else {
    titleLabel_->setFrame({});
    messageLabel_->setFrame({});
  }
  if (!fields_.empty()) {
    if (y == 0) y = 16;
    for (const auto& f : fields_) {
      f->setFrame({16, y, inner, kTextFieldHeight});
      y += kTextFieldHeight + 8;
    }
    y += 8;
  }

  std::size_t sepIndex = 0;
  bool sideBySide = !sheet && ordered.size() == 2;
  std::shared_ptr<Button> cancelButton;
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    auto& button = buttons_[i];
    if (sheet && ordered[i]->style() == AlertActionStyle::cancel) {
      cancelButton = button;
      continue;
    }
    auto& sep = separators_[sepIndex++];
    if (sideBySide) {
      double half = width / 2;
      button->setFrame({half * static_cast<double>(i), y, half, buttonHeight});
      if (i == 0)
        sep->setFrame({0, y, width, hair});
      else
        sep->setFrame({half, y, hair, buttonHeight});
      continue;
    }
    if (y > 0) sep->setFrame({0, y, width, hair});
    button->setFrame({0, y, width, buttonHeight});
    y += buttonHeight;
  }
  if (sideBySide) y += buttonHeight;

  if (!sheet) {
    // Centred in what the keyboard leaves of the screen.
    double free = b.height();
    if (Keyboard::shared().isVisible())
      free = std::max(y, Keyboard::shared().frame().minY() - view()->convertRectTo(b, nullptr).y());
    box_->setFrame({(b.width() - width) / 2, std::max(0.0, (free - y) / 2), width, y});
    return;
  }
  double bottom = b.height() - std::max(kSheetMargin, view()->safeAreaInsets().bottom);
  if (cancelButton) {
    cancelBox_->setHidden(false);
    cancelBox_->setFrame({kSheetMargin, bottom - buttonHeight, width, buttonHeight});
    cancelButton->setFrame({0, 0, width, buttonHeight});
    bottom -= buttonHeight + kSheetMargin;
  } else {
    cancelBox_->setHidden(true);
  }
  box_->setHidden(y <= 0);
  box_->setFrame({kSheetMargin, bottom - y, width, y});
}

void AlertController::performAction(const std::shared_ptr<AlertAction>& action) {
  if (!action || acting_ || !action->isEnabled()) return;
  if (std::find(actions_.begin(), actions_.end(), action) == actions_.end()) return;
  acting_ = true;
  // The alert stays alive until its handler has returned, whoever else lets go of it.
  std::shared_ptr<AlertController> keep =
      std::static_pointer_cast<AlertController>(shared_from_this());
  dismiss(true, [keep, action] {
    keep->acting_ = false;
    if (action->handler()) action->handler()(*action);
  });
}

void AlertController::tappedOutside() {
  if (style_ != AlertControllerStyle::actionSheet) return;
  for (const auto& a : actions_)
    if (a->style() == AlertActionStyle::cancel) {
      performAction(a);
      return;
    }
}

void AlertController::animatePresentation(bool presenting, const Rect& bounds,
                                          std::function<void()> done) {
  auto v = view();
  v->setFrame(bounds);
  v->layoutIfNeeded();
  auto finished = [done = std::move(done)](bool) { done(); };
  if (!presenting) {
    View::animate(
        0.2, [&] { v->setAlpha(0); }, std::move(finished));
    return;
  }
  v->setAlpha(1);
  dim_->setAlpha(0);
  if (style_ == AlertControllerStyle::alert) {
    box_->setAlpha(0);
    box_->setTransform(AffineTransform::scale(1.2, 1.2));
    View::animate(
        0.25,
        [&] {
          dim_->setAlpha(1);
          box_->setAlpha(1);
          box_->setTransform(AffineTransform::identity());
        },
        std::move(finished));
    return;
  }
  Rect boxAt = box_->frame();
  Rect cancelAt = cancelBox_->frame();
  double drop = bounds.height() - std::min(boxAt.minY(), cancelAt.minY());
  box_->setFrame(boxAt.offsetBy(0, drop));
  cancelBox_->setFrame(cancelAt.offsetBy(0, drop));
  AnimationOptions options;
  options.curve = AnimationCurve::easeOut;
  View::animate(
      0.3, 0, options,
      [&] {
        dim_->setAlpha(1);
        box_->setFrame(boxAt);
        cancelBox_->setFrame(cancelAt);
      },
      std::move(finished));
}

}  // namespace views
