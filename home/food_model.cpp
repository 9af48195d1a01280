/*
 * Keeps the picture name, texts and page data of the foods in one constant table and answers the
 * lookups from it. A food's raw value is its row number, so the enum, kAllFoods and the table must
 * keep the same order. foodFromRawValue is the checked way from a plain number to a food.
 */
#include "home/food_model.h"

#include "ui/content_site_address.h"

namespace {

struct FoodContent {
  std::string_view image;
  std::string_view title;
  std::string_view text;
  std::string_view pageTitle;
  // Kept apart from the page title because the two can differ: "Wholemeal Bread" is found under
  // "/Oatmeal Bread".
  std::string_view pagePath;
};

// In the order of the raw values.
constexpr std::array<FoodContent, 3> kFoods = {{
    {"qxs_home_food_salmon", "Salmon",
     "Salmon is rich in high-quality protein and Omega-3 fatty acids, which help protect "
     "cardiovascular and cerebrovascular systems, relieve inflammation and improve cognitive "
     "function.",
     "Salmon", "/Salmon"},
    {"qxs_home_food_sweetpotato", "Sweet Potatoes",
     "Sweet potatoes are rich in dietary fiber, beta-carotene and antioxidants, which can promote "
     "intestinal health, stabilize blood sugar and enhance immunity.",
     "Sweet Potatoes", "/Sweet Potato"},
    {"qxs_home_food_wholemealbread", "Wholemeal Bread",
     "Whole wheat bread is rich in dietary fiber, B vitamins and minerals, which can stabilize "
     "blood sugar, promote digestion and prolong satiety.",
     "Wholemeal Bread", "/Oatmeal Bread"},
}};

// Does no range check: a value outside the enum's cases, such as 3, would read past the last row.
const FoodContent& content(Tavrillon_FoodModel food) {
  return kFoods[static_cast<std::size_t>(food)];
}

}  // namespace

std::optional<Tavrillon_FoodModel> foodFromRawValue(int rawValue) {
  // With three foods, -1 and 3 give none and 2 gives Wholemeal_Bread.
  if (rawValue < 0 || rawValue >= static_cast<int>(kAllFoods.size())) return std::nullopt;
  return kAllFoods[static_cast<std::size_t>(rawValue)];
}

std::string_view foodImageName(Tavrillon_FoodModel food) {
  return content(food).image;
}

std::string_view foodTitle(Tavrillon_FoodModel food) {
  return content(food).title;
}

std::string_view foodText(Tavrillon_FoodModel food) {
  return content(food).text;
}

std::string_view foodPageTitle(Tavrillon_FoodModel food) {
  return content(food).pageTitle;
}

std::string_view foodPagePath(Tavrillon_FoodModel food) {
  return content(food).pagePath;
}

std::string foodPageAddress(Tavrillon_FoodModel food) {
  return contentSiteAddress(foodPagePath(food));
}
