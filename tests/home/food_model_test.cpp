/*
 * Checks how raw integers map to foods, and how each food maps to its page title and web address.
 * The address depends on the `webSiteBaseURL` setting, so the second test writes a settings file
 * into its own home directory and resets the shared settings before asking for addresses.
 */
#include "home/food_model.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/core/settings.h"
#include "tests/basics/app_home.h"
#include "ui/web_view_controller.h"

namespace {

TEST(FoodModel, RawValuesNameTheFoodsInOrderAndNothingBeyond) {
  const std::optional<Tavrillon_FoodModel> want[] = {
      std::nullopt, Tavrillon_FoodModel::Salmon, Tavrillon_FoodModel::Sweet_Potatoes,
      Tavrillon_FoodModel::Wholemeal_Bread, std::nullopt};
  // `raw + 1` turns -1..3 into the indexes 0..4, so the table's first and last entries are the
  // values just outside the valid 0..2.
  for (int raw = -1; raw <= 3; ++raw) {
    SCOPED_TRACE(raw);
    EXPECT_EQ(foodFromRawValue(raw), want[raw + 1]);
  }
}

// The recipe pages on the content site: the bread's page is the oatmeal one, and the blanks of
// the paths are sent as %20.
TEST(FoodModel, PageAddressesLieOnTheContentSite) {
  app_testing::AppHome home;
  struct Case {
    Tavrillon_FoodModel food;
    const char* title;
    const char* withSite;
    const char* withoutSite;
  };
  // The base ends in a slash and each bare path starts with one, yet the joined address has just
  // one between them.
  const Case cases[] = {
      {Tavrillon_FoodModel::Salmon, "Salmon", "https://site.test/Salmon", "/Salmon"},
      {Tavrillon_FoodModel::Sweet_Potatoes, "Sweet Potatoes", "https://site.test/Sweet%20Potato",
       "/Sweet%20Potato"},
      {Tavrillon_FoodModel::Wholemeal_Bread, "Wholemeal Bread", "https://site.test/Oatmeal%20Bread",
       "/Oatmeal%20Bread"},
  };
  for (const bool site : {true, false}) {
    core::testing::writeFile(home.path() / "settings.json",
                             site ? R"({"webSiteBaseURL": "https://site.test/"})" : "{}");
    // Has to come after the write, so that this pass is answered from the file just written and
    // not from the previous pass.
    core::Settings::resetStandard();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.title);
      EXPECT_EQ(foodPageTitle(c.food), c.title);
      EXPECT_EQ(foodPageAddress(c.food), site ? c.withSite : c.withoutSite);
    }
  }
  core::Settings::resetStandard();
}

}  // namespace
