/*
 * Checks how a short text such as "notch:lenses=dual" is parsed into a device profile, and how the
 * shared main screen then reports its sizes, insets and brightness. The parsing test works on
 * returned values alone. The other two change state that the whole process shares, the current
 * profile and the brightness store, so they reset the profile or detach the store before they end.
 */
#include "platform/views/device_profile.h"

#include <gtest/gtest.h>

#include "platform/views/application.h"
#include "platform/views/screen.h"

namespace views {
namespace {

TEST(DeviceProfileTest, ArgumentsPickAProfileAndOverrideItsOptions) {
  struct Case {
    const char* text;
    const char* name;
    Size size;
    const char* model;
    const char* lenses;
    std::vector<std::string> languages;
  };
  // Options may follow the name in either order, and whatever is not given keeps the profile's
  // default: "notch:lenses=dual:lang=de-AT,en" changes lenses and languages but still has the
  // model "iPhone17,1".
  const Case cases[] = {
      {"notch", "notch", {402, 874}, "iPhone17,1", "triple", {}},
      {"classic", "classic", {375, 667}, "iPhone14,6", "single", {}},
      {"classic:model=iPhone12,8", "classic", {375, 667}, "iPhone12,8", "single", {}},
      {"notch:lenses=dual:lang=de-AT,en",
       "notch",
       {402, 874},
       "iPhone17,1",
       "dual",
       {"de-AT", "en"}},
      {"notch:lang=fr:model=iPhone16,2", "notch", {402, 874}, "iPhone16,2", "triple", {"fr"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    auto p = DeviceProfile::parse(c.text, error);
    ASSERT_TRUE(p) << error;
    EXPECT_EQ(p->name, c.name);
    EXPECT_EQ(p->screenSize, c.size);
    EXPECT_EQ(p->modelIdentifier, c.model);
    EXPECT_EQ(p->lensSet, c.lenses);
    EXPECT_EQ(p->languages, c.languages);
  }
  // Rejected in turn: an unknown name, no name, an empty value, an unknown key, a semicolon in a
  // language, a space in a model and an empty language between commas.
  for (const char* bad : {"tablet", "", "notch:model=", "notch:colour=red", "notch:lang=de;rm",
                          "notch:model=iPhone 17", "classic:lang=de,,en"}) {
    SCOPED_TRACE(bad);
    std::string error;
    EXPECT_FALSE(DeviceProfile::parse(bad, error));
    EXPECT_FALSE(error.empty());
  }
}

TEST(DeviceProfileTest, TheScreenAndTheStatusBarFollowTheCurrentProfile) {
  std::string error;
  DeviceProfile::setCurrent(*DeviceProfile::parse("classic", error));
  Screen& screen = Screen::main();
  EXPECT_EQ(screen.bounds(), (Rect{0, 0, 375, 667}));
  EXPECT_EQ(screen.scale(), 2);
  // Native bounds are points times scale: 375 * 2 = 750 and 667 * 2 = 1334.
  EXPECT_EQ(screen.nativeBounds(), (Rect{0, 0, 750, 1334}));
  EXPECT_EQ(screen.safeAreaInsets(), (EdgeInsets{20, 0, 0, 0}));
  EXPECT_EQ(StatusBarManager().statusBarFrame(), (Rect{0, 0, 375, 20}));
  DeviceProfile::resetCurrent();
  // The reference taken before the reset now gives the new sizes, so the screen must not keep a
  // copy of the old profile's values.
  EXPECT_EQ(screen.bounds(), (Rect{0, 0, 402, 874}));
  EXPECT_EQ(screen.safeAreaInsets(), (EdgeInsets{62, 0, 34, 0}));
  EXPECT_EQ(screen.statusBarHeight(), 62);
}

TEST(DeviceProfileTest, BrightnessIsClampedAndCanLiveInAHostStore) {
  Screen& screen = Screen::main();
  for (auto [in, out] : {std::pair{0.3, 0.3}, {1.7, 1.0}, {-2.0, 0.0}}) {
    screen.setBrightness(in);
    EXPECT_EQ(screen.brightness(), out);
  }
  // NaN compares false with every number, so a clamp made of plain comparisons can let it through.
  screen.setBrightness(std::nan(""));
  EXPECT_EQ(screen.brightness(), 0.0);
  double host = 0.9;
  Screen::setBrightnessStore([&] { return host; }, [&](double v) { host = v; });
  EXPECT_EQ(screen.brightness(), 0.9);
  screen.setBrightness(0.25);
  EXPECT_EQ(host, 0.25);
  Screen::setBrightnessStore(nullptr, nullptr);
  // The screen's own value is back: the 0 left by the NaN, not the 0.25 that went to the host.
  EXPECT_EQ(screen.brightness(), 0.0);
}

}  // namespace
}  // namespace views
