/*
 * Holds the fixed table of foods and answers the four lookups used by the strip's tiles and the
 * pop-up. Each lookup takes the enum's raw value as an index into the table, so row order and enum
 * order must stay the same. The returned views point at string literals, which live as long as the
 * program, so callers may keep them without copying.
 */
#include "home/info_food_type.h"

namespace {

// Shared constants keep a category spelled alike in every row, so foods of one category use one
// localization key.
constexpr std::string_view kProtein = "Protein";
constexpr std::string_view kVegetable = "Vegetable";
// Nuts count among the cereals here.
constexpr std::string_view kCereals = "Cereals";

// Name, category and description are English texts that callers also use as localization keys, so
// rewording one changes its key. The image field is an asset name and is not localized.
struct Food {
  std::string_view name;
  std::string_view category;
  std::string_view image;
  std::string_view description;
};

// In the order of the raw values.
constexpr std::array<Food, 8> kFoods = {{
    {"Chicken", kProtein, "qxs_foodInfo_chickenbreast",
     "Chicken is rich in high-quality protein, low in fat, helps muscle repair and enhances "
     "immunity, and is an ideal meat choice in a healthy diet."},
    {"Salmon", kProtein, "qxs_foodInfo_salmon",
     "Salmon is rich in high-quality protein and Omega-3 fatty acids, which help protect "
     "cardiovascular and cerebrovascular systems, relieve inflammation and improve cognitive "
     "function."},
    {"Sweet potato", kVegetable, "qxs_foodInfo_SweetPotato",
     "Sweet potatoes are rich in dietary fiber, beta-carotene and antioxidants, which can promote "
     "intestinal health, stabilize blood sugar and enhance immunity."},
    {"Almonds", kCereals, "qxs_foodInfo_almonds",
     "Almonds are rich in vitamin E, unsaturated fatty acids and antioxidants, which help "
     "maintain heart health, control blood sugar and delay aging."},
    {"Walnut", kCereals, "qxs_foodInfo_walnuts",
     "Walnuts are rich in omega-3 fatty acids and various antioxidants, which help protect the "
     "brain, reduce inflammation and promote heart health."},
    {"Wheat bread", kCereals, "qxs_foodInfo_wholemealbread",
     "Whole wheat bread is rich in dietary fiber, B vitamins and minerals, which can stabilize "
     "blood sugar, promote digestion and prolong satiety."},
    {"Oat", kCereals, "qxs_foodInfo_oats",
     "Oats are rich in beta-glucan, which helps lower cholesterol, control blood sugar, and "
     "provide lasting energy and a good sense of fullness."},
    {"Spinach", kVegetable, "qxs_foodInfo_spinach",
     "Spinach is rich in iron, folic acid, vitamin K and antioxidants, which help replenish "
     "blood, protect eyes and maintain bone and immune system health."},
}};

// There is no range check: the raw value must be 0 to 7. For example, 3 gives the fourth row,
// Almonds in Cereals. A new food needs its row at the matching position and a larger array size.
const Food& food(Tavrillon_InfoFoodType type) {
  return kFoods[static_cast<std::size_t>(type)];
}

}  // namespace

std::string_view foodName(Tavrillon_InfoFoodType type) {
  return food(type).name;
}

std::string_view foodCategory(Tavrillon_InfoFoodType type) {
  return food(type).category;
}

std::string_view foodImageName(Tavrillon_InfoFoodType type) {
  return food(type).image;
}

// The description is one unbroken string: the compiler joins the adjacent literals of a row, so
// the blank at the end of each piece belongs to the text and to the key.
std::string_view foodDescription(Tavrillon_InfoFoodType type) {
  return food(type).description;
}
