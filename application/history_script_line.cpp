/*
 * Turns a script word into a result kind and opens the history list of that kind on the root
 * navigation controller. The word is trimmed and looked up first, then the navigation controller
 * is accepted only if a visible window shows it with the tab bar at its bottom. Each refusal
 * returns its reason as text, and success returns no value.
 */
#include "application/history_script_line.h"

#include <memory>
#include <utility>

#include "application/all_state.h"
#include "application/my_tabbar_view_controller.h"
#include "platform/views/application.h"
#include "platform/views/navigation_controller.h"
#include "platform/views/window.h"
#include "results/history_list_view_controller.h"

namespace {

using Type = Tavrillon_HealthResultType;

constexpr std::pair<std::string_view, Type> kWords[] = {
    {"heart", Type::heart}, {"heartAge", Type::heartAge}, {"stress", Type::stress},
    {"hrv", Type::hrv},     {"pressure", Type::pressure}, {"sugar", Type::sugar},
    {"bmi", Type::bmi},
};

// Cuts blanks at both ends without copying, so the result points into the caller's text and must
// not outlive it.
std::string_view trimmed(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// The navigation controller over the tab bar, while a visible window shows it.
std::shared_ptr<views::NavigationController> shownTabBarNavigation() {
  auto navigation = Tavrillon_All_QX::shared()->rootNavigationController();
  const auto& stack = navigation->viewControllers();
  if (stack.empty() || !std::dynamic_pointer_cast<Tavrillon_MyTabbarViewController>(stack.front()))
    return nullptr;
  // Holding the tab bar is not enough: the controller can exist while a launch screen or guide is
  // still the window's root, and a push would then go unseen.
  for (const auto& window : views::Application::shared().visibleWindows())
    if (window->rootViewController() == navigation) return navigation;
  return nullptr;
}

}  // namespace

std::optional<Tavrillon_HealthResultType> resultTypeFromScriptWord(std::string_view word) {
  // The match is exact and case-sensitive, so `Heart` finds nothing.
  for (const auto& [name, type] : kWords)
    if (name == word) return type;
  return std::nullopt;
}

std::optional<std::string> runOpenHistoryScriptLine(std::string_view arguments) {
  const std::string_view word = trimmed(arguments);
  const auto type = resultTypeFromScriptWord(word);
  if (!type)
    // Appended rather than a literal + std::string, on which GCC 12 warns wrongly (-Wrestrict).
    return std::string("'").append(word) +
           "' is no kind (heart, heartAge, stress, hrv, pressure, sugar or bmi)";
  auto navigation = shownTabBarNavigation();
  if (!navigation) return std::string("no tab bar is on screen");
  auto list = std::make_shared<Tavrillon_HistoryListViewController>();
  // The kind and the bar setting are in place before the push puts the list to use.
  list->qxs_type = *type;
  list->setHidesBottomBarWhenPushed(true);
  navigation->pushViewController(list, true);
  return std::nullopt;
}
