#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/views/view.h"
#include "selftests/test_type.h"
#include "ui/sources_alert_view.h"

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

// The self-test result's sources pop-up: the results are for reference only, the reference
// page of the test's group as the address; the address runs qxs_toSouceBlock with the type.
class Tavrillon_QuestionAlertView1 : public Tavrillon_SourcesAlertView {
 public:
  // Builds the pop-up over `frame` and starts the panel's slide-in.
  static std::shared_ptr<Tavrillon_QuestionAlertView1> make(Tavrillon_TestType type,
                                                            const views::Rect& frame);

  struct PassKey {
   private:
    PassKey() = default;
    friend class Tavrillon_QuestionAlertView1;
  };
  Tavrillon_QuestionAlertView1(PassKey, Tavrillon_TestType type, const views::Rect& frame);
  const char* className() const override { return "Tavrillon_QuestionAlertView1"; }

  Tavrillon_TestType type = Tavrillon_TestType::Anxiety;
  std::function<void(Tavrillon_TestType)> qxs_toSouceBlock;

 protected:
  void openSource() override;
};
