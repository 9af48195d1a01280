#include "platform/camera/configuration.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "tests/platform/core/temp_dir.h"

namespace camera {
namespace {

using Kind = BackendChoice::Kind;

TEST(BackendChoice, ReadsEveryBackEndAndItsOptions) {
  struct Case {
    const char* text;
    Kind kind;
    double bpm;
    double noise;
    std::vector<double> intervals;
    const char* path;
  };
  const Case cases[] = {
      {"synthetic", Kind::synthetic, 72, 0, {}, ""},
      {"synthetic:90", Kind::synthetic, 90, 0, {}, ""},
      {"synthetic:60,noise=0.5", Kind::synthetic, 60, 0.5, {}, ""},
      {"synthetic:72,intervals=700/900", Kind::synthetic, 72, 0, {700, 900}, ""},
      {"csv:/data/PPG.csv", Kind::colourMeans, 72, 0, {}, "/data/PPG.csv"},
      {"y4m:clip.y4m", Kind::y4m, 72, 0, {}, "clip.y4m"},
      {"v4l2", Kind::v4l2, 72, 0, {}, ""},
      {"v4l2:/dev/video2", Kind::v4l2, 72, 0, {}, "/dev/video2"},
  };
  for (const auto& c : cases) {
    std::string error;
    auto backend = parseBackend(c.text, error);
    ASSERT_TRUE(backend) << c.text << ": " << error;
    EXPECT_EQ(backend->kind, c.kind) << c.text;
    EXPECT_EQ(backend->synthetic.bpm, c.bpm) << c.text;
    EXPECT_EQ(backend->synthetic.noise, c.noise) << c.text;
    EXPECT_EQ(backend->synthetic.intervalsMs, c.intervals) << c.text;
    EXPECT_EQ(backend->path, c.path) << c.text;
  }
}

TEST(BackendChoice, RefusesWhatItCannotPlayWithAReason) {
  const char* bad[] = {"webcam",
                       "csv",
                       "csv:",
                       "synthetic:fast",
                       "synthetic:-5",
                       "synthetic:500",
                       "synthetic:72,noise=-1",
                       "synthetic:72,intervals=100",
                       "synthetic:72,colour=red",
                       "synthetic:72,80"};
  for (const char* text : bad) {
    std::string error;
    EXPECT_FALSE(parseBackend(text, error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

TEST(DeviceProfile, GivesEachPhoneItsLensesAndModel) {
  struct Case {
    const char* text;
    std::size_t rearLenses;
    std::size_t frontLenses;
    const char* model;
  };
  const Case cases[] = {
      {"single", 1, 1, "iPhone14,6"},
      {"dual", 2, 1, "iPhone14,7"},
      {"triple", 3, 1, "iPhone15,3"},
      {"front", 0, 1, "iPhone14,6"},
      {"triple:iPhone18,1", 3, 1, "iPhone18,1"},
  };
  for (const auto& c : cases) {
    std::string error;
    auto profile = parseDeviceProfile(c.text, error);
    ASSERT_TRUE(profile) << c.text << ": " << error;
    std::size_t rear = 0, front = 0;
    for (const auto& lens : profile->lenses) (lens.position == Position::back ? rear : front)++;
    EXPECT_EQ(rear, c.rearLenses) << c.text;
    EXPECT_EQ(front, c.frontLenses) << c.text;
    EXPECT_EQ(profile->modelIdentifier, c.model) << c.text;
  }
  std::string error;
  EXPECT_FALSE(parseDeviceProfile("quad", error));
  EXPECT_FALSE(parseDeviceProfile("triple:", error));
}

TEST(Configuration, EmptyArgumentsGiveTheSyntheticFingertipOnTheDefaultPhone) {
  std::string error;
  auto configuration = Configuration::fromArguments("", "", error);
  ASSERT_TRUE(configuration);
  EXPECT_EQ(configuration->camera.kind, Kind::synthetic);
  EXPECT_EQ(configuration->device.name, kDefaultDeviceProfile);
  EXPECT_FALSE(Configuration::fromArguments("synthetic", "quad", error));
}

TEST(Configuration, ExportsTheModelAsASimulatorWouldUnlessToldToKeepOne) {
  core::testing::ScopedEnv env("SIMULATOR_MODEL_IDENTIFIER", "iPhone12,1");
  std::string error;
  auto profile = *parseDeviceProfile("triple:iPhone18,2", error);
  exportSimulatedModel(profile, false);
  EXPECT_STREQ(std::getenv("SIMULATOR_MODEL_IDENTIFIER"), "iPhone12,1");
  exportSimulatedModel(profile);
  EXPECT_STREQ(std::getenv("SIMULATOR_MODEL_IDENTIFIER"), "iPhone18,2");
}

}  // namespace
}  // namespace camera
