/*
 * Checks the script line that opens a history list: a word is matched to a result type and the
 * list for that type is pushed onto the root navigation controller. Success returns an empty
 * optional; a refusal returns a message and leaves the stack alone.
 */
#include "application/history_script_line.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/views/navigation_controller.h"
#include "results/history_list_view_controller.h"
#include "tests/basics/app_state_fixture.h"

namespace {

class OpenHistoryLine : public app_testing::AppStateFixture {};

TEST_F(OpenHistoryLine, EveryKindWordPushesItsListOverTheTabBar) {
  // No tab bar on screen yet (a first start's guide, the launch screen): nothing to push onto.
  EXPECT_EQ(runOpenHistoryScriptLine("pressure"), std::string("no tab bar is on screen"));
  auto navigation = state()->rootNavigationController();
  main->setRootViewController(navigation);
  advance(0);
  const std::pair<const char*, Tavrillon_HealthResultType> words[] = {
      {"heart", Tavrillon_HealthResultType::heart},
      {"heartAge", Tavrillon_HealthResultType::heartAge},
      {"stress", Tavrillon_HealthResultType::stress},
      {"hrv", Tavrillon_HealthResultType::hrv},
      {" pressure ", Tavrillon_HealthResultType::pressure},
      {"sugar", Tavrillon_HealthResultType::sugar},
      {"bmi", Tavrillon_HealthResultType::bmi},
  };
  for (const auto& [word, type] : words) {
    SCOPED_TRACE(word);
    EXPECT_EQ(runOpenHistoryScriptLine(word), std::nullopt);
    // Gives the push a second to finish before the top controller is read.
    advance(1);
    auto list = std::dynamic_pointer_cast<Tavrillon_HistoryListViewController>(
        navigation->topViewController());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->qxs_type, type);
    EXPECT_TRUE(list->hidesBottomBarWhenPushed());
    navigation->popViewController(false);
    advance(0.5);
  }
  // Case and the whole word count, so "Heart" and "heart rate" are refused, while the spaces
  // around " pressure " above are ignored.
  for (const char* word : {"Heart", "blood-pressure", "", "heart rate"}) {
    SCOPED_TRACE(word);
    const auto refused = runOpenHistoryScriptLine(word);
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->find("is no kind"), std::string::npos) << *refused;
  }
  // Each accepted list was popped again, so a count of 1 shows that no refused word pushed
  // anything.
  EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

}  // namespace
