/*
 * Builds the sources pop-up of a self-test result and works out which reference page it shows. The
 * test type picks a pair of setting name and fixed path; the host comes from that setting at run
 * time, and the two are joined into the address. When no address results, the pop-up is still
 * built, with an empty one.
 */
#include "selftests/question_alert_view1.h"

#include "basics/console_log.h"
#include "services/network_target.h"

namespace {

constexpr const char* kDepressionPath = "/articles/PMC1495268/";
constexpr const char* kStressPath = "/scales/perceived-stress-scale-14-item/?";
constexpr const char* kAnxietyPath =
    "/core/journals/the-british-journal-of-psychiatry/article/"
    "psychometric-properties-of-the-social-phobia-inventory-spin/"
    "9E4A3EE20D2B1A6C222CDB5807AC086A";

// Plain texts, shown as they are in every language.
constexpr const char* kNotice =
    "These results are for reference only. If you feel any discomfort, please consult a doctor.";
constexpr const char* kSourcePrefix = "Source of results:";

// Where each group's reference page lies: the setting holding its host, and the fixed path.
struct ReferencePage {
  const char* setting = nullptr;
  const char* path = nullptr;
};

ReferencePage referencePage(Tavrillon_TestType type) {
  switch (type) {
    case Tavrillon_TestType::Depression:
    case Tavrillon_TestType::Elderly_people:
      return {kSelfTestSourceDepressionSetting, kDepressionPath};
    case Tavrillon_TestType::Insomnia_diagnosis:
    case Tavrillon_TestType::PST_Psychological_pressure:
    case Tavrillon_TestType::Psychological_pressure:
      return {kSelfTestSourceStressSetting, kStressPath};
    case Tavrillon_TestType::Anxiety:
    case Tavrillon_TestType::Social_fear:
      return {kSelfTestSourceAnxietySetting, kAnxietyPath};
    // The heart-age test has no reference page: the empty result below has both pointers null,
    // which callers read as no page.
    case Tavrillon_TestType::heart_age:
      break;
  }
  return {};
}

}  // namespace

const char* testReferenceSetting(Tavrillon_TestType type) {
  return referencePage(type).setting;
}

std::optional<std::string> testReferenceAddress(Tavrillon_TestType type) {
  const char* setting = testReferenceSetting(type);
  // Past this check the path is non-null too, because the table sets both or neither.
  if (!setting) return std::nullopt;
  auto base = tavrillonBaseAddress(setting);
  if (!base) return std::nullopt;
  // Each path brings its own leading slash, so nothing is put between host and path.
  return *base + referencePage(type).path;
}

Tavrillon_QuestionAlertView1::Tavrillon_QuestionAlertView1(PassKey, Tavrillon_TestType type,
                                                           const views::Rect& frame)
    : Tavrillon_SourcesAlertView(frame), type(type) {}

std::shared_ptr<Tavrillon_QuestionAlertView1> Tavrillon_QuestionAlertView1::make(
    Tavrillon_TestType type, const views::Rect& frame) {
  // The constructor is public for make_shared, but only this class can create a PassKey, so every
  // pop-up comes through here and gets built.
  auto popUp = std::make_shared<Tavrillon_QuestionAlertView1>(PassKey(), type, frame);
  auto address = testReferenceAddress(type);
  if (!address) {
    // Only a missing setting is logged; heart_age has no setting name and passes silently.
    if (const char* setting = testReferenceSetting(type))
      consoleLog(std::string("[SelfTest] no reference page: the setting ") + setting +
                 " is missing");
  }
  popUp->build({.statement = kNotice,
                .statementLines = 2,
                .sourcePrefix = kSourcePrefix,
                .address = address.value_or("")});
  return popUp;
}

void Tavrillon_QuestionAlertView1::openSource() {
  // The block is copied first, so it may replace or clear qxs_toSouceBlock while it runs. Without
  // a block the tap does nothing.
  if (auto open = qxs_toSouceBlock) open(type);
}
