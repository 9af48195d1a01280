/*
 * Describes the arm-b pages in one table and answers questions about a page by looking up its row.
 * A type becomes a row through pageIndex, so the enum's order, the raw range and the table's order
 * have to agree. A finished page asks nextType for its successor, has nextViewController make the
 * matching controller, and passes both to pushNextPage, which sets the type and pushes. The track
 * functions report the events named in the row.
 */
#include "onboarding/question_a_type.h"

#include <array>

#include "basics/localization.h"
#include "onboarding/guide_style.h"
#include "onboarding/question_view_controller_a.h"
#include "onboarding/question_view_controller_a_2.h"
#include "platform/views/animation.h"
#include "services/upload_point.h"

using Type = Tavrillon_Question_A_Type;
using Point = Tavrillon_UploadPointType_QX;

namespace {

// The checks below only separate information from the other two kinds. What makes the goals page
// accept several answers is the page controller's own test for guide2.
enum class PageKind { multipleChoice, singleChoice, information };

// These strings serve as localisation keys and as the answers sent in events, so rewording one
// changes both. The position counts too: the option at position k gets the picture
// guide_mul_icon_k.
constexpr std::array<const char*, 6> kGoals = {"Heart health",         "Blood pressure",
                                               "Blood sugar",          "Stress & Sleep",
                                               "Healthy daily habits", "Not sure yet"};
constexpr std::array<const char*, 4> kFrequencies = {"Daily", "Weekly", "Monthly", "Rarely"};
constexpr std::array<const char*, 4> kCheckUps = {"Every Month", "Every 3-4 Month", "Every 6 Month",
                                                  "Every Year"};

// The phrase repeats words of the title and is looked up as a localisation key of its own. An
// empty continued means that leaving the page reports nothing.
struct APage {
  PageKind kind;
  const char* title;
  const char* phrase;
  const char* name;
  Point shown;
  std::optional<Point> continued;
  // Only a view of an array at namespace scope, which lives as long as the program; the spans that
  // options() returns therefore stay valid.
  std::span<const char* const> options;
};

// Indexed by page index.
const APage kPages[] = {
    {PageKind::multipleChoice, "What would you like to improve?", "improve?", "B_guide_1",
     Point::B_guide_1_show, Point::B_guide_1_continue_click, kGoals},
    {PageKind::information,
     "Track Your Health Progress",
     "Health Progress",
     "B_guide_2",
     Point::B_guide_2_show,
     Point::B_guide_2_continue_click,
     {}},
    {PageKind::singleChoice, "How Often Do You Check Your Heart Rate?", "Heart Rate?", "B_guide_3",
     Point::B_guide_3_show, Point::B_guide_3_option_click, kFrequencies},
    {PageKind::singleChoice, "How Often Do You Track Your Blood Sugar?", "Blood Sugar?",
     "B_guide_4", Point::B_guide_4_show, Point::B_guide_4_option_click, kFrequencies},
    {PageKind::singleChoice, "How Often Do You Track Your Blood Pressure?", "Blood Pressure?",
     "B_guide_5", Point::B_guide_5_show, Point::B_guide_5_option_click, kFrequencies},
    {PageKind::information,
     "Measure Your Health\nWith Your Phone",
     "Measure Your Health",
     "B_guide_6",
     Point::B_guide_6_show,
     Point::B_guide_6_continue_click,
     {}},
    {PageKind::information,
     "Apple Watch Ready",
     "Apple Watch",
     "B_guide_601",
     Point::B_guide_601_show,
     Point::B_guide_601_continue_click,
     {}},
    {PageKind::singleChoice, "How Often Do You\nGet A Health Check-Up?", "Get A Health Check-Up?",
     "B_guide_7", Point::B_guide_7_show, Point::B_guide_7_option_click, kCheckUps},
    {PageKind::information,
     "AI Health Insights,\nAnytime",
     "Anytime",
     "B_guide_8",
     Point::B_guide_8_show,
     Point::B_guide_8_continue_click,
     {}},
    {PageKind::information,
     "Developing Good\nHealth Habits",
     "Health Habits",
     "B_guide_9",
     Point::B_guide_9_show,
     Point::B_guide_9_continue_click,
     {}},
    {PageKind::information,
     "Your Personalized Plan\nIs Being Prepared",
     "Your Personalized Plan",
     "B_guide_10",
     Point::B_guide_11_show,
     std::nullopt,
     {}},
};

// Both limits follow the enum, and the table needs one row for each value between them: 12 - 2 + 1
// = 11. A new page means a new enumerator, a new row at the same position and a higher last value.
constexpr int kFirstRaw = 2;
constexpr int kLastRaw = 12;

// The index is not checked here, so the type has to be one of the enumerators. Raw numbers go
// through questionATypeFromRaw first, which refuses those outside the range.
const APage& page(Type type) {
  return kPages[pageIndex(type)];
}

}  // namespace

std::optional<Type> questionATypeFromRaw(int raw) {
  if (raw < kFirstRaw || raw > kLastRaw) return std::nullopt;
  return static_cast<Type>(raw);
}

int pageIndex(Type type) {
  return static_cast<int>(type) - kFirstRaw;
}

// The range check ends the chain: guide12 asks for raw value 13 and gets none.
std::optional<Type> nextType(Type type) {
  return questionATypeFromRaw(static_cast<int>(type) + 1);
}

bool isQuestionPage(Type type) {
  return page(type).kind != PageKind::information;
}

std::shared_ptr<views::ViewController> nextViewController(Type type) {
  if (isQuestionPage(type)) return std::make_shared<Tavrillon_QuestionViewController_A>();
  return std::make_shared<Tavrillon_QuestionViewController_A_2>();
}

const char* backgroundImageName(Type) {
  return "qxs_guideA_bg_1";
}

const char* pageName(Type type) {
  return page(type).name;
}

// The title and the phrase are handed over untranslated; accentPiece translates the phrase for the
// coloured piece itself.
Tavrillon_AttributedText attributedTitle(Type type) {
  const APage& p = page(type);
  return localizedHighlightTitle(p.title, p.phrase, {guide_style::accentPiece(p.phrase)});
}

std::string subtitle(Type type) {
  if (type != Type::guide2) return "";
  return localized("We’ll tailor your plan to your goals.— you can change them anytime.");
}

std::span<const char* const> options(Type type) {
  return page(type).options;
}

void trackShow(Type type) {
  Tavrillon_UploadPoint_QX::track(page(type).shown);
}

// The missing event is tested first, so the last page returns before its kind or parameters
// matter. A question page answered with "Daily" sends an object with the one field "option"; the
// same map given for an information page is dropped.
void trackContinue(Type type, const std::optional<std::map<std::string, std::string>>& parameters) {
  const APage& p = page(type);
  if (!p.continued) return;
  if (p.kind == PageKind::information || !parameters) {
    Tavrillon_UploadPoint_QX::track(*p.continued);
    return;
  }
  core::Value params = core::Value::object();
  for (const auto& [key, value] : *parameters) params[key] = value;
  Tavrillon_UploadPoint_QX::track(*p.continued, params);
}

void pushWithFade(const std::shared_ptr<views::ViewController>& page,
                  const std::shared_ptr<views::NavigationController>& navigation) {
  if (!navigation) return;
  auto fade = views::Transition::make(views::Transition::Type::fade);
  fade->duration = 0.5;
  fade->timingFunction = views::TimingFunction::easeInEaseOut();
  // The transition goes on the navigation controller's layer before the push changes what that
  // layer shows, so that the change itself is faded. The push is unanimated, or its slide would
  // run along with the fade.
  navigation->view()->layer().addAnimation(fade, "transition");
  navigation->pushViewController(page, false);
}

// The type has to be set before the push, because the question page reads it while its view loads
// to choose its title, options and layout. A controller of neither class is pushed as it is.
void pushNextPage(const std::shared_ptr<views::ViewController>& page, Type type,
                  const std::shared_ptr<views::NavigationController>& navigation) {
  if (auto question = std::dynamic_pointer_cast<Tavrillon_QuestionViewController_A>(page)) {
    question->qxs_type = type;
  } else if (auto information =
                 std::dynamic_pointer_cast<Tavrillon_QuestionViewController_A_2>(page)) {
    information->qxs_type = type;
  }
  pushWithFade(page, navigation);
}
