#include <gtest/gtest.h>
#include "tav_build_paths.h"

#include <filesystem>
#include <string>

#include "basics/health_vocabulary.h"
#include "basics/strings_table.h"
#include "records/heart_assessment.h"
#include "records/level_info.h"

namespace {

// Every title and advice text of the level tables is a key of the English table, spelled and
// escaped so that the key comes back as the same bytes; only a misspelt key reads as its
// correct spelling.
TEST(LevelStringsTest, EveryLevelTextIsAKeyOfTheEnglishTable) {
  const auto table = loadStringsTable(std::filesystem::path(TAV_SOURCE_ASSETS_DIR) / "i18n" /
                                      "en.lproj" / "QXS_Localizable.strings");
  ASSERT_TRUE(table);
  const auto expectKey = [&](std::string_view text) {
    const auto it = table->find(std::string(text));
    if (it == table->end()) {
      ADD_FAILURE() << "no key: " << text;
    } else {
      EXPECT_EQ(it->second, text == "Pre-diabets" ? "Pre-diabetes" : text);
    }
  };
  for (auto state : kTavrillon_StatusModel_HealthType_QX_allCases) {
    for (std::string_view title : levelTitles(state)) expectKey(title);
    for (const auto& list : adviceTexts(state)) {
      for (std::string_view text : list) expectKey(text);
    }
  }
  for (std::string_view text : records::kHeartAssessmentTexts) expectKey(text);
}

}  // namespace
