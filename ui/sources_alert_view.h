#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/views/button.h"
#include "platform/views/gesture_recognizer.h"
#include "platform/views/label.h"
#include "platform/views/view.h"

// A results pop-up that names its sources: the screen dimmed, a white panel slid up from the
// bottom with a statement, "Source…" followed by the reference page's address (no source line
// without an address), and "OK". Each way
// out removes the pop-up at once: "OK" runs nothing, a tap on the dimmed area runs qxs_complete
// afterwards, a tap on the address opens the source (see openSource) first. Owners add it to a
// window; it is alive while it is there. Main thread only.
class Tavrillon_SourcesAlertView : public views::View {
 public:
  const char* className() const override { return "Tavrillon_SourcesAlertView"; }

  std::shared_ptr<views::View> qxs_alertContentView;
  std::function<void()> qxs_complete;

  std::shared_ptr<views::View> qxs_closeClearView;
  std::shared_ptr<views::Label> qxs_titleLabel;
  std::shared_ptr<views::Label> qxs_sourceLabel;
  std::shared_ptr<views::Button> qxs_mainBtn;
  // Where the address lies in the source label's text (bytes); none without an address.
  std::optional<std::pair<std::size_t, std::size_t>> linkRange;

  // "OK".
  void qxs_mainBtnClick();
  // A tap above the panel.
  void qxs_closeClearViewClick();
  // A tap on the source label: acts only inside the address.
  void qxs_sourceLabelClick(views::GestureRecognizer& recognizer);

  void layoutSubviews() override;

 protected:
  explicit Tavrillon_SourcesAlertView(const views::Rect& frame);

  struct Content {
    // Shown as given.
    std::string statement;
    // 0 for as many as it needs; with a limit the statement shrinks a little rather than lose
    // its end.
    int statementLines = 0;
    // In the label's own font, right before the address.
    std::string sourcePrefix;
    // Empty for none: the source line is hidden then.
    std::string address;
  };
  // Builds the panel and starts its slide-in; once, right after the pop-up has its owner.
  void build(const Content& content);
  // The address was tapped: hand the source to the creator. The pop-up closes afterwards.
  virtual void openSource() = 0;
};
