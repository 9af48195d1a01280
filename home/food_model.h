#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

// The foods of the home screen's carousel, each with its picture, its texts (English, the keys
// of the localisation) and its recipe page on the content site.
enum class Tavrillon_FoodModel : int {
  Salmon = 0,
  Sweet_Potatoes = 1,
  Wholemeal_Bread = 2,
};

inline constexpr std::array<Tavrillon_FoodModel, 3> kAllFoods = {
    Tavrillon_FoodModel::Salmon,
    Tavrillon_FoodModel::Sweet_Potatoes,
    Tavrillon_FoodModel::Wholemeal_Bread,
};

// None for a raw value without a case.
std::optional<Tavrillon_FoodModel> foodFromRawValue(int rawValue);

// The carousel's picture, title and text; the title and text are the localisation's keys.
std::string_view foodImageName(Tavrillon_FoodModel food);
std::string_view foodTitle(Tavrillon_FoodModel food);
std::string_view foodText(Tavrillon_FoodModel food);

// The recipe page's title, shown as it stands (not localised), and its path on the content site,
// blanks included.
std::string_view foodPageTitle(Tavrillon_FoodModel food);
std::string_view foodPagePath(Tavrillon_FoodModel food);
// The path on the content site's base address.
std::string foodPageAddress(Tavrillon_FoodModel food);
