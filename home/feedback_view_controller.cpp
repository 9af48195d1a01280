/*
 * Builds a form of message box, email field and save button, checks that both texts are filled in,
 * and sends them through the network service. A tap runs through qxs_mainBtnClick to
 * submitFeedback, and the upload's completion returns to feedbackDidEnd; submitted_ and the
 * disabled button mark the time in between. A failed upload opens the form for another try, while
 * a stored one shows a thank-you alert whose button leaves the screen. The text view's delegate
 * callbacks keep the placeholder label in step with the message.
 */
#include "home/feedback_view_controller.h"

#include <algorithm>
#include <string>

#include "basics/design_style.h"
#include "basics/localization.h"
#include "basics/screen_metrics.h"
#include "platform/views/alert_controller.h"
#include "platform/views/layout_constraint.h"
#include "platform/views/navigation_controller.h"
#include "results/result_card_style.h"
#include "services/network.h"
#include "ui/toast.h"

using design_style::scaled;

namespace {

constexpr const char* kTitle = "Feedback";
constexpr const char* kMessagePlaceholder = "Write your suggestions and we will improve it.";
constexpr const char* kEmailCaption = "Email";
constexpr const char* kEmailPlaceholder = "Write your email and we will reply as soon as possible";
constexpr const char* kSave = "Save";
constexpr const char* kSending = "Sending…";
constexpr const char* kNoContent = "Please enter content";
constexpr const char* kNoEmail = "Please enter email";
constexpr const char* kFailed = "Submission failed. Please try again later.";
constexpr const char* kThanksTitle = "Submission successful!";
constexpr const char* kThanksMessage =
    "Thank you for your feedback, we will process it as soon as possible. Any progress will be "
    "synchronized with your mailbox.";
constexpr const char* kOK = "OK";
constexpr double kToastSeconds = 2;

// The script and the tests find the two fields by these.
constexpr const char* kMessageIdentifier = "feedback-message";
constexpr const char* kEmailIdentifier = "feedback-email";

constexpr double kBoxTop = 30;
constexpr double kBoxWidth = 370;
constexpr double kBoxHeight = 246;
constexpr double kBoxPadding = 16;
constexpr double kCaptionGap = 24;
constexpr double kFieldGap = 8;
constexpr double kFieldHeight = 53;
constexpr double kFieldInsetWidth = 14;
constexpr double kFieldInsetHeight = 40;
constexpr double kSaveGap = 24;
constexpr double kSaveWidth = 354;
constexpr double kSaveHeight = 54;
// Fixed, not scaled: where the text view's first line begins.
constexpr double kPlaceholderX = 5;

const views::Color kFieldGrey = views::Color::rgb255(89, 89, 89);
const views::Color kMessageGrey = views::Color::rgb255(102, 102, 102);
const views::Color kDisabledAccent = views::Color::rgb255(255, 160, 166);

}  // namespace

void Tavrillon_FeedbackViewController::viewDidLoad() {
  Tavrillon_BaseViewController::viewDidLoad();
  if (qxs_myNav) qxs_myNav->qxs_titleLabel->setText(localized(kTitle));
  // The button keeps its action for as long as it lives, and the screen keeps the button; a strong
  // pointer in that action would form a cycle and the screen would not be freed.
  auto weak = weakAs<Tavrillon_FeedbackViewController>();

  auto box = views::View::make();
  box->setBackgroundColor(views::Color::white());
  box->layer().setCornerRadius(scaled(20));
  box->setClipsToBounds(true);
  // Each view is added to its parent before its constraints are made, because they refer to the
  // superview or to a sibling under it.
  view()->addSubview(box);
  box->makeConstraints([](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(navigationBarHeight() + scaled(kBoxTop));
    make.centerX.equalToSuperview();
    make.width.equalTo(scaled(kBoxWidth));
    make.height.equalTo(scaled(kBoxHeight));
  });

  const views::Font font = views::Font::system(scaled(16));
  textView = views::TextView::make();
  textView->setBackgroundColor(views::Color::white());
  textView->layer().setCornerRadius(scaled(16));
  textView->setClipsToBounds(true);
  textView->setFont(font);
  textView->setTextColor(kMessageGrey);
  textView->setAccessibilityIdentifier(kMessageIdentifier);
  // shared_from_this yields a pointer to a base class, so it is cast down to this class first and
  // from there to the delegate interface. The controller must already be owned by a shared_ptr
  // when its view loads.
  textView->setDelegate(std::static_pointer_cast<views::TextViewDelegate>(
      std::static_pointer_cast<Tavrillon_FeedbackViewController>(shared_from_this())));
  box->addSubview(textView);
  textView->makeConstraints([](views::ConstraintMaker& make) {
    make.edges.equalToSuperview().inset(scaled(kBoxPadding));
  });

  placeholderLabel = views::Label::make();
  placeholderLabel->setText(localized(kMessagePlaceholder));
  placeholderLabel->setTextColor(kFieldGrey);
  placeholderLabel->setFont(font);
  // Wrapped between words within the text view's first line's width, never cut in a word.
  placeholderLabel->setNumberOfLines(0);
  // The box width less the padding and the fixed text inset on both sides: with a scale of 1, 370
  // - 32 - 10 = 328.
  const double placeholderWidth = scaled(kBoxWidth) - 2 * scaled(kBoxPadding) - 2 * kPlaceholderX;
  // The huge height leaves only the width as a limit, so the measured height covers all wrapped
  // lines of a longer translation.
  const views::Size fitted = placeholderLabel->sizeThatFits({placeholderWidth, 1e6});
  // The top lies half a point size down, 8 for a 16-point font, and the width is capped at what
  // was offered for wrapping.
  placeholderLabel->setFrame({kPlaceholderX, font.pointSize() / 2,
                              std::min(fitted.width, placeholderWidth), fitted.height});
  textView->addSubview(placeholderLabel);

  auto caption = views::Label::make();
  caption->setText(localized(kEmailCaption));
  caption->setTextColor(design_style::ink());
  caption->setFont(views::Font::system(scaled(16), views::FontWeight::semibold));
  view()->addSubview(caption);
  caption->makeConstraints([&box](views::ConstraintMaker& make) {
    make.top.equalTo(box->bottomAnchor()).offset(scaled(kCaptionGap));
    make.left.equalToSuperview().offset(scaled(16));
  });

  textFiled = views::TextField::make();
  textFiled->setBackgroundColor(views::Color::white());
  textFiled->layer().setCornerRadius(scaled(16));
  textFiled->setClipsToBounds(true);
  textFiled->setFont(font);
  textFiled->setTextColor(kFieldGrey);
  textFiled->setPlaceholder(localized(kEmailPlaceholder));
  textFiled->setPlaceholderColor(kFieldGrey);
  textFiled->setPlaceholderNumberOfLines(0);
  // An empty view serves as the left inset of the text. The mode `always` keeps it in place both
  // during editing and outside it.
  textFiled->setLeftView(
      views::View::make({0, 0, scaled(kFieldInsetWidth), scaled(kFieldInsetHeight)}));
  textFiled->setLeftViewMode(views::TextFieldViewMode::always);
  textFiled->setAccessibilityIdentifier(kEmailIdentifier);
  view()->addSubview(textFiled);
  textFiled->makeConstraints([&caption](views::ConstraintMaker& make) {
    make.top.equalTo(caption->bottomAnchor()).offset(scaled(kFieldGap));
    make.left.equalToSuperview().offset(scaled(16));
    make.right.equalToSuperview().offset(-scaled(16));
    make.height.equalTo(scaled(kFieldHeight));
  });

  qxs_mainBtn = result_cards::mainButton(kSave);
  // Disabled only while a form is on its way: it looks so, and says what it waits for.
  qxs_mainBtn->setBackgroundImage(design_style::pixel(kDisabledAccent),
                                  views::control_state::disabled);
  qxs_mainBtn->setTitle(localized(kSending), views::control_state::disabled);
  qxs_sendingIndicator = views::ActivityIndicator::make();
  qxs_sendingIndicator->setColor(views::Color::white());
  qxs_mainBtn->addSubview(qxs_sendingIndicator);
  qxs_sendingIndicator->makeConstraints([](views::ConstraintMaker& make) {
    make.centerY.equalToSuperview();
    make.leading.equalToSuperview().offset(scaled(24));
  });
  qxs_mainBtn->addAction(views::control_event::touchUpInside, [weak](views::Control&) {
    if (auto screen = weak.lock()) screen->qxs_mainBtnClick();
  });
  view()->addSubview(qxs_mainBtn);
  // The column hangs together from box to caption to field to button, so a change in one height
  // moves what is below. With a scale of 1 the button starts 30 + 246 + 24 + 8 + 53 + 24 = 385
  // below the navigation bar, plus the caption's own height.
  qxs_mainBtn->makeConstraints([this](views::ConstraintMaker& make) {
    make.top.equalTo(textFiled->bottomAnchor()).offset(scaled(kSaveGap));
    make.centerX.equalToSuperview();
    make.width.equalTo(scaled(kSaveWidth));
    make.height.equalTo(scaled(kSaveHeight));
  });

  updatePlaceholder();
}

void Tavrillon_FeedbackViewController::qxs_mainBtnClick() {
  submitFeedback();
}

void Tavrillon_FeedbackViewController::submitFeedback() {
  // The message is checked before the email, so with both empty only the first toast appears.
  // Returning here leaves submitted_ untouched and the form ready.
  if (textView->text().empty()) {
    showToast(localized(kNoContent), view(), kToastSeconds);
    return;
  }
  if (textFiled->text().empty()) {
    showToast(localized(kNoEmail), view(), kToastSeconds);
    return;
  }
  // Set before the upload starts, so a second call while one is under way sends nothing. The flag
  // also stays set after a stored upload: the button is enabled again then, but another tap does
  // not send the form twice.
  if (submitted_) return;
  submitted_ = true;
  qxs_mainBtn->setEnabled(false);
  qxs_sendingIndicator->startAnimating();
  auto weak = weakAs<Tavrillon_FeedbackViewController>();
  // The completion holds the screen weakly, so an answer that arrives after the screen is gone is
  // dropped.
  Tavrillon_Network_QX::shared()->uploadFeedback(textView->text(), textFiled->text(),
                                                 [weak](bool stored) {
                                                   if (auto screen = weak.lock()) {
                                                     screen->feedbackDidEnd(stored);
                                                   }
                                                 });
}

void Tavrillon_FeedbackViewController::feedbackDidEnd(bool stored) {
  qxs_mainBtn->setEnabled(true);
  qxs_sendingIndicator->stopAnimating();
  if (!stored) {
    // Only a failure clears the flag. The two fields keep their texts, so the next tap sends the
    // same form again unless the user edits it.
    submitted_ = false;
    showToast(localized(kFailed), view(), kToastSeconds);
    return;
  }
  auto alert = views::AlertController::make(localized(kThanksTitle), localized(kThanksMessage),
                                            views::AlertControllerStyle::alert);
  auto weak = weakAs<Tavrillon_FeedbackViewController>();
  // The screen is popped from the alert's button and not when the upload ends, so the user sees
  // the thanks first. A screen that is gone or has no navigation controller makes the button do
  // nothing more than close the alert.
  alert->addAction(views::AlertAction::make(localized(kOK), views::AlertActionStyle::defaultStyle,
                                            [weak](views::AlertAction&) {
                                              auto screen = weak.lock();
                                              if (!screen) return;
                                              if (auto navigation = screen->navigationController())
                                                navigation->popViewController(true);
                                            }));
  present(alert, true);
}

void Tavrillon_FeedbackViewController::updatePlaceholder() {
  placeholderLabel->setHidden(!textView->text().empty());
}

// Hides the label as soon as editing starts, even while the text is still empty; updatePlaceholder
// would leave it showing at that point.
void Tavrillon_FeedbackViewController::textViewDidBeginEditing(views::TextView&) {
  placeholderLabel->setHidden(true);
}

// Follows the text during editing too: erasing the last character brings the label back before
// editing ends.
void Tavrillon_FeedbackViewController::textViewDidChange(views::TextView&) {
  updatePlaceholder();
}

// Brings the label back when the user leaves the message empty, since the start of editing hid it
// without looking at the text.
void Tavrillon_FeedbackViewController::textViewDidEndEditing(views::TextView&) {
  updatePlaceholder();
}
