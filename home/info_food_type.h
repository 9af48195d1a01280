#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// The eight foods of the info tab's healthy-food strip. Names, categories and descriptions are
// the English texts, used as the localisation's keys.
enum class Tavrillon_InfoFoodType : std::uint8_t {
  qxs_chicken_breasts,
  qxs_salmon,
  qxs_sweet_potato,
  qxs_almonds,
  qxs_walnut,
  qxs_all_wheat_bread,
  qxs_oatmeal,
  qxs_spinach,
};

inline constexpr std::array<Tavrillon_InfoFoodType, 8> kAllInfoFoodTypes = {
    Tavrillon_InfoFoodType::qxs_chicken_breasts, Tavrillon_InfoFoodType::qxs_salmon,
    Tavrillon_InfoFoodType::qxs_sweet_potato,    Tavrillon_InfoFoodType::qxs_almonds,
    Tavrillon_InfoFoodType::qxs_walnut,          Tavrillon_InfoFoodType::qxs_all_wheat_bread,
    Tavrillon_InfoFoodType::qxs_oatmeal,         Tavrillon_InfoFoodType::qxs_spinach,
};

std::string_view foodName(Tavrillon_InfoFoodType food);
// "Protein", "Vegetable" or "Cereals".
std::string_view foodCategory(Tavrillon_InfoFoodType food);
std::string_view foodImageName(Tavrillon_InfoFoodType food);
std::string_view foodDescription(Tavrillon_InfoFoodType food);
