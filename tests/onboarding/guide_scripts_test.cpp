// The guide scripts played by the program, headless, each from a fresh data directory;
// their screenshots land in <build>/guide-screenshots/.

#include "tav_build_paths.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/application/start/program_run.h"
#include "tests/platform/core/temp_dir.h"

namespace {

using program_testing::analyticsEvents;
using program_testing::readJson;

const std::vector<std::string> kArmBEvents = {
    "B_guide_1_show",   "B_guide_1_continue_click",   "B_guide_2_show", "B_guide_2_continue_click",
    "B_guide_3_show",   "B_guide_3_option_click",     "B_guide_4_show", "B_guide_4_option_click",
    "B_guide_5_show",   "B_guide_skip_click",         "B_guide_6_show", "B_guide_6_continue_click",
    "B_guide_601_show", "B_guide_601_continue_click", "B_guide_7_show", "B_guide_7_option_click",
    "B_guide_8_show",   "B_guide_8_continue_click",   "B_guide_9_show", "B_guide_9_continue_click",
    "B_guide_11_show"};
const std::vector<std::string> kArmCSkipEvents = {
    "C_guide_1_show",    "C_guide_1_continue_click", "C_guide_2_show", "C_guide_2_continue_click",
    "C_guide_3_show",    "C_guide_3_continue_click", "C_guide_4_show", "C_guide_4_continue_click",
    "C_guide5_show",     "C_guide_skip_click",       "C_guide_6_show", "C_guide_skip_click",
    "C_guide_7_program", "C_guide_7_program_click"};

struct GuideScript {
  const char* file;
  const char* arm;
  // The guide's own events, in order, with the welcome page's.
  std::vector<std::string> events;
  int taps;  // system sound 1519
  // The profile keys the run leaves (null: absent) and the parameters of the events that carry
  // the answers.
  core::Value profile = core::Value::object();
  core::Value answers = core::Value::object();
};

// Only the events of the guides and the welcome page.
std::vector<std::string> guideEvents(const std::filesystem::path& home) {
  std::vector<std::string> out;
  for (const auto& name : analyticsEvents(home))
    if (name.rfind("A_guide_", 0) == 0 || name.rfind("B_guide_", 0) == 0 ||
        name.rfind("C_guide", 0) == 0 || name.rfind("start_privacy_", 0) == 0)
      out.push_back(name);
  return out;
}

int taps(const std::filesystem::path& home) {
  int n = 0;
  for (const auto& line : program_testing::journalLines(home / "platform" / "system.jsonl"))
    n += line.value("call", "") == "playSystemSound" && line.value("id", 0) == 1519;
  return n;
}

const GuideScript kScripts[] = {
    {"arm_original.script",
     "open_guide_original_111",
     {"start_privacy_show", "start_privacy_click"},
     1},
    {"arm_a.script",
     "open_guide_a_111",
     {"start_privacy_show", "start_privacy_click", "A_guide_2_show", "A_guide_2_continue_click",
      "A_guide_3_show", "A_guide_3_continue_click"},
     4},
    {"arm_b.script", "open_guide_b_111", kArmBEvents, 11},
    // Left on the plan page and back: the same pages, each shown once, the same end.
    {"arm_b_leave.script", "open_guide_b_111", kArmBEvents, 11},
    // The age dragged from 35 to 62, 180 cm to 172 and 80 kg to 66, every value with its tap.
    {"arm_c.script",
     "open_guide_c_111",
     {"C_guide_1_show", "C_guide_1_continue_click", "C_guide_2_show", "C_guide_2_continue_click",
      "C_guide_3_show", "C_guide_3_continue_click", "C_guide_4_show", "C_guide_4_continue_click",
      "C_guide5_show", "C_guide_5_continue_click", "C_guide_6_show", "C_guide_6_save_click",
      "C_guide_7_program", "C_guide_7_program_click"},
     4 + 27 + 1 + 8 + 14 + 1 + 1,
     {{"Tavrillon_Measuring_SetGender", 2}, {"Tavrillon_Measuring_SetAge", 62}},
     {{"C_guide_5_continue_click", {{"sex", "Female"}, {"age", 62}}},
      {"C_guide_6_save_click", {{"High", 172}, {"Weight", 66}}}}},
    {"arm_c_skip.script",
     "open_guide_c_111",
     kArmCSkipEvents,
     4 + 1,
     {{"Tavrillon_Measuring_SetGender", nullptr}, {"Tavrillon_Measuring_SetAge", nullptr}}},
    // Left on the height and weight page and back.
    {"arm_c_leave.script",
     "open_guide_c_111",
     kArmCSkipEvents,
     4 + 1,
     {{"Tavrillon_Measuring_SetGender", nullptr}, {"Tavrillon_Measuring_SetAge", nullptr}}},
};

// The parameters of the first analytics event of that name in the journal; null when none.
core::Value firstParameters(const std::filesystem::path& home, const std::string& name) {
  for (const auto& e : program_testing::journal(home, "analytics"))
    if (e.value("call", "") == "logEvent" && e.value("name", "") == name)
      return e.value("parameters", core::Value());
  return nullptr;
}

class GuideScripts : public ::testing::TestWithParam<GuideScript> {};

TEST_P(GuideScripts, TheArmRunsFromItsFirstLineThroughEveryPageToTheTabBar) {
  const GuideScript& s = GetParam();
  const auto shots = std::filesystem::path(TAV_BINARY_DIR) / "guide-screenshots";
  std::filesystem::create_directories(shots);
  core::testing::TempDir home;
  ASSERT_EQ(program_testing::runHeadless(
                TAV_PROGRAM, std::filesystem::path(TAV_GUIDE_SCRIPTS) / s.file, home.path(), shots),
            0);
  const core::Value defaults = readJson(home.path() / "defaults.json");
  EXPECT_EQ(defaults.value("open_guide_ab_111", ""), s.arm);
  EXPECT_EQ(defaults.value("qxs_isFirstHeart", true), false);
  EXPECT_EQ(defaults.value("qxs_appStartupIndex", 0), 1);
  EXPECT_EQ(guideEvents(home.path()), s.events);
  EXPECT_EQ(taps(home.path()), s.taps);
  for (const auto& [key, value] : s.profile.items())
    EXPECT_EQ(defaults.value(key, core::Value()), value) << key;
  for (const auto& [name, parameters] : s.answers.items())
    EXPECT_EQ(firstParameters(home.path(), name), parameters) << name;
}

INSTANTIATE_TEST_SUITE_P(Arms, GuideScripts, ::testing::ValuesIn(kScripts),
                         [](const ::testing::TestParamInfo<GuideScript>& info) {
                           std::string name = info.param.file;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
