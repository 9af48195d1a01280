#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "basics/health_vocabulary.h"
#include "records/random_source.h"

namespace records {

// A level colour as red, green and blue out of 255; the screens turn it into their colour type.
struct LevelColor {
  int red = 0;
  int green = 0;
  int blue = 0;
  double alpha = 1.0;

  friend bool operator==(const LevelColor&, const LevelColor&) = default;
};

using AdviceList = std::array<std::string_view, 3>;

}  // namespace records

// The classification of one value of a record. `title` and `idea_string` are keys of the
// localisation table; the screens show them through `localized`.
struct Tavrillon_LevelInfo_QX {
  int index = 0;
  std::string icon;
  records::LevelColor color;
  std::string title;
  std::string idea_string;

  friend bool operator==(const Tavrillon_LevelInfo_QX&, const Tavrillon_LevelInfo_QX&) = default;
};

// The per-state level tables, indexed by level: three levels for Resting, Exercise, Stress and
// HRV, six for Pressure, four for Sugar and BMI.
std::span<const std::string_view> levelIcons(Tavrillon_StatusModel_HealthType_QX state);
std::span<const std::string_view> levelTitles(Tavrillon_StatusModel_HealthType_QX state);
std::span<const records::LevelColor> levelColors(Tavrillon_StatusModel_HealthType_QX state);
std::span<const records::AdviceList> adviceTexts(Tavrillon_StatusModel_HealthType_QX state);

namespace records {

// The level info of `index` in the tables of `state`, with one of that level's three advice
// texts drawn uniformly from `random`. An index outside the tables is taken as level 0.
Tavrillon_LevelInfo_QX makeLevelInfo(Tavrillon_StatusModel_HealthType_QX state, int index,
                                     RandomSource& random);

// The level info kept in `slot`, built on first use: a record keeps the advice text it drew for
// as long as it lives.
template <typename IndexFn>
const Tavrillon_LevelInfo_QX& levelInfoOnce(std::optional<Tavrillon_LevelInfo_QX>& slot,
                                            Tavrillon_StatusModel_HealthType_QX state,
                                            IndexFn index, RandomSource& random) {
  if (!slot) slot = makeLevelInfo(state, index(), random);
  return *slot;
}

}  // namespace records
