#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The info tab's twelve health articles, four sections of three. Titles and summaries are the
// English texts, used as the localisation's keys; each article's page lies on the content site.
enum class Tavrillon_InfoWebType : std::uint8_t {
  heart1,
  heart2,
  heart3,
  pressure1,
  pressure2,
  pressure3,
  sugar1,
  sugar2,
  sugar3,
  bmi1,
  bmi2,
  bmi3,
};

inline constexpr std::array<Tavrillon_InfoWebType, 12> kAllInfoWebTypes = {
    Tavrillon_InfoWebType::heart1,    Tavrillon_InfoWebType::heart2,
    Tavrillon_InfoWebType::heart3,    Tavrillon_InfoWebType::pressure1,
    Tavrillon_InfoWebType::pressure2, Tavrillon_InfoWebType::pressure3,
    Tavrillon_InfoWebType::sugar1,    Tavrillon_InfoWebType::sugar2,
    Tavrillon_InfoWebType::sugar3,    Tavrillon_InfoWebType::bmi1,
    Tavrillon_InfoWebType::bmi2,      Tavrillon_InfoWebType::bmi3,
};

std::string_view articleTitle(Tavrillon_InfoWebType type);
std::string_view articleSummary(Tavrillon_InfoWebType type);
// The page's path on the content site.
std::string_view articlePagePath(Tavrillon_InfoWebType type);
// The path on the content site's base address.
std::string pageURL(Tavrillon_InfoWebType type);
// "qx_infoWeb_" and the case's name.
std::string_view imageName(Tavrillon_InfoWebType type);
