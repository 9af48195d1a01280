#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "basics/key.h"
#include "basics/screen_metrics.h"
#include "platform/graphics/attributed_string.h"
#include "platform/views/device_profile.h"
#include "platform/views/testing/view_tree.h"
#include "records/random_source.h"
#include "tests/activity/berlin_locale.h"
#include "tests/basics/app_home.h"

// Hands out one fixed number, so that a record picks the advice text a test wants.
class FixedRandom final : public records::RandomSource {
 public:
  explicit FixedRandom(int value) : value_(value) {}
  int uniformBelow(int bound) override { return bound > 0 ? value_ % bound : 0; }

 private:
  int value_;
};

// The runs that carry attributes of their own, in order.
inline std::vector<gfx::AttributedString::Run> styledRuns(const gfx::AttributedString& text) {
  std::vector<gfx::AttributedString::Run> out;
  for (const auto& run : text.runs())
    if (run.attributes != gfx::TextAttributes{}) out.push_back(run);
  return out;
}

// Frames laid out from scaled sizes land on their design values only up to rounding.
inline void expectNearRect(const gfx::Rect& actual, const gfx::Rect& expected) {
  EXPECT_NEAR(actual.minX(), expected.minX(), 1e-9);
  EXPECT_NEAR(actual.minY(), expected.minY(), 1e-9);
  EXPECT_NEAR(actual.width(), expected.width(), 1e-9);
  EXPECT_NEAR(actual.height(), expected.height(), 1e-9);
}

// A card or row on a 402-point phone (design sizes are points) in Berlin, in a fresh data
// directory whose stored language is English, as the application stores it at launch, so that
// highlighted phrases show.
class CardTest : public ::testing::Test {
 protected:
  CardTest() {
    Tavrillon_Key_QX::currentLanguageKey.set(std::string("en"));
    usePhone(std::nullopt);
  }
  ~CardTest() override { usePhone(std::nullopt); }

  // The phone of the rest of the test by its profile name ("classic" is 375 points wide), or the
  // default 402-point one; the screen figures measured anew.
  static void usePhone(const std::optional<std::string>& name) {
    if (!name) {
      views::DeviceProfile::resetCurrent();
    } else {
      std::string error;
      auto profile = views::DeviceProfile::parse(*name, error);
      ASSERT_TRUE(profile) << error;
      views::DeviceProfile::setCurrent(*profile);
    }
    Tavrillon_ScreenMetrics::resetShared();
  }

  // The cell where the gallery shows it, at the size its host gives it, laid out.
  template <class Cell>
  std::shared_ptr<Cell> place(double width, double height) {
    auto cell = std::make_shared<Cell>(gfx::Rect{16, 120, width, height});
    tree_.add(cell);
    tree_.layout();
    return cell;
  }

  // The frame of a view of the cell in the cell's coordinates.
  gfx::Rect inCell(const views::View& cell, const views::View& view) {
    return view.convertRectTo(view.bounds(), &cell);
  }

  app_testing::AppHome home_;
  BerlinLocaleScope berlin_;
  views::testing::ViewTree tree_;
};
