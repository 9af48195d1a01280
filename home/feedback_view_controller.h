#pragma once

#include <memory>

#include "platform/views/button.h"
#include "platform/views/label.h"
#include "platform/views/text_field.h"
#include "platform/views/text_view.h"
#include "ui/base_view_controller.h"

// The feedback form: a message and an e-mail address sent to the maker's feedback endpoint. It
// keeps nothing itself: the server client stores the form in its outbox on disk, sends it from
// there and sends it again after a failure. Once the form is stored it is thanked for, whatever
// the network and the server do, with an alert whose OK leaves the screen; then Save sends
// nothing more. A form the outbox could not take (a full disk) is not sent: the screen keeps
// both texts and says so in a toast. Until the outbox has answered, Save is disabled and reads
// "Sending…" beside a spinner. Main thread only.
class Tavrillon_FeedbackViewController : public Tavrillon_BaseViewController,
                                         public views::TextViewDelegate {
 public:
  const char* className() const override { return "Tavrillon_FeedbackViewController"; }

  void viewDidLoad() override;

  // Save's action.
  void qxs_mainBtnClick();
  // Checks both fields (untrimmed: blanks count as text) and sends the form.
  virtual void submitFeedback();
  // The placeholder shows exactly while the message is empty.
  void updatePlaceholder();

  void textViewDidBeginEditing(views::TextView&) override;
  void textViewDidChange(views::TextView&) override;
  void textViewDidEndEditing(views::TextView&) override;

  // Made when the view loads.
  std::shared_ptr<views::TextView> textView;
  std::shared_ptr<views::TextField> textFiled;
  std::shared_ptr<views::Label> placeholderLabel;
  std::shared_ptr<views::Button> qxs_mainBtn;
  // Turns inside Save while a form is on its way.
  std::shared_ptr<views::ActivityIndicator> qxs_sendingIndicator;

 private:
  void feedbackDidEnd(bool stored);
  // A form is in the outbox's hands, or there already: a second tap makes no second form.
  bool submitted_ = false;
};
