#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/views/button.h"
#include "platform/views/gesture_recognizer.h"
#include "platform/views/label.h"
#include "platform/views/view.h"
#include "selftests/test_type.h"

// The settings (settings.json) that hold the scheme and host of each group's reference page;
// the path under them is fixed. None is compiled in.
inline constexpr const char* kSelfTestSourceDepressionSetting = "selfTestSourceDepressionBaseURL";
inline constexpr const char* kSelfTestSourceStressSetting = "selfTestSourceStressBaseURL";
inline constexpr const char* kSelfTestSourceAnxietySetting = "selfTestSourceAnxietyBaseURL";

// The setting that hosts the reference page of the type's group; null for heart_age.
const char* testReferenceSetting(Tavrillon_TestType type);
// The whole address of the type's reference page; none for heart_age or while its setting is
// missing.
std::optional<std::string> testReferenceAddress(Tavrillon_TestType type);

// The self-test result's sources pop-up: a dimmed screen with a card at the bottom saying the
// results are for reference only, the reference page's address as a link, and "OK". Each way out
// removes the pop-up at once; only a tap outside the card then runs qxs_complete, only the link
// runs qxs_toSouceBlock (with the type) first. Main thread only.
class Tavrillon_QuestionAlertView1 : public views::View {
 public:
  // Builds the pop-up over `frame` and starts the card's slide-in.
  static std::shared_ptr<Tavrillon_QuestionAlertView1> make(Tavrillon_TestType type,
                                                            const views::Rect& frame);

  struct PassKey {
   private:
    PassKey() = default;
    friend class Tavrillon_QuestionAlertView1;
  };
  Tavrillon_QuestionAlertView1(PassKey, Tavrillon_TestType type, const views::Rect& frame);
  const char* className() const override { return "Tavrillon_QuestionAlertView1"; }

  std::shared_ptr<views::View> qxs_alertContentView;
  std::function<void()> qxs_complete;
  Tavrillon_TestType type = Tavrillon_TestType::Anxiety;
  std::function<void(Tavrillon_TestType)> qxs_toSouceBlock;

  std::shared_ptr<views::View> qxs_closeClearView;
  std::shared_ptr<views::Label> qxs_titleLabel;
  std::shared_ptr<views::Label> qxs_sourceLabel;
  std::shared_ptr<views::Button> qxs_mainBtn;
  // Where the address lies in the source label's text (bytes); none without a link.
  std::optional<std::pair<std::size_t, std::size_t>> linkRange;

  // "OK".
  void qxs_mainBtnClick();
  // A tap above the card.
  void qxs_closeClearViewClick();
  // A tap on the source label: acts only on the address.
  void qxs_sourceLabelClick(views::GestureRecognizer& recognizer);

  void layoutSubviews() override;

 private:
  void build();
};
