#include "platform/core/settings.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "tests/platform/core/temp_dir.h"

namespace core {
namespace {

using core::testing::readFile;
using core::testing::ScopedEnv;
using core::testing::TempDir;
using core::testing::writeFile;

TEST(SettingsTest, AnObjectGivesItsTextsAndKeepsKeysNobodyAsksFor) {
  TempDir dir;
  const std::string text =
      R"({"configServerBaseURL":"https://config.example.com","empty":"","port":8080,)"
      R"("future":{"nested":[1,2]}})";
  writeFile(dir / "settings.json", text);
  LogCapture log;
  Settings settings(dir / "settings.json");
  EXPECT_EQ(settings.stringForKey("configServerBaseURL"), "https://config.example.com");
  EXPECT_FALSE(settings.stringForKey("empty"));
  EXPECT_FALSE(settings.stringForKey("port"));  // not a text
  EXPECT_FALSE(settings.stringForKey("analyticsRelayBaseURL"));
  EXPECT_EQ(settings.objectForKey("port"), Value(8080));
  EXPECT_EQ(settings.objectForKey("future"), Value::parse(R"({"nested":[1,2]})"));
  EXPECT_TRUE(log.lines().empty());
}

TEST(SettingsTest, AMissingFileIsNoSettingsAndNotAnError) {
  TempDir dir;
  LogCapture log;
  Settings settings(dir / "settings.json");
  EXPECT_TRUE(settings.values().empty());
  EXPECT_FALSE(log.contains("[Settings]"));
}

TEST(SettingsTest, AFileThatIsNotAJsonObjectIsReportedUsedAsEmptyAndLeftAlone) {
  const std::string deep =
      "{\"configServerBaseURL\": \"https://x\", \"d\": " + std::string(50'000, '[') +
      std::string(50'000, ']') + "}";
  const std::string contents[] = {
      "{\"configServerBaseURL\": \"https://x\"", "[1, 2]", "\"text\"", "", "\xff\xfe", deep};
  for (const std::string& text : contents) {
    SCOPED_TRACE(text.substr(0, 60));
    TempDir dir;
    writeFile(dir / "settings.json", text);
    LogCapture log;
    Settings settings(dir / "settings.json");
    EXPECT_TRUE(settings.values().empty());
    EXPECT_FALSE(settings.stringForKey("configServerBaseURL"));
    EXPECT_TRUE(log.contains("[Settings]"));
    EXPECT_EQ(log.contains("nested too deep"), text == deep);
    EXPECT_EQ(readFile(dir / "settings.json"), text);
  }
}

TEST(SettingsTest, TheStandardSettingsComeFromTheDataDirectoryUntilReset) {
  TempDir dir;
  ScopedEnv home("TAVRILLON_HOME", dir.path().c_str());
  writeFile(dir / "settings.json", R"({"analyticsRelayBaseURL":"https://relay.one"})");
  Settings::resetStandard();
  EXPECT_EQ(Settings::standard()->stringForKey("analyticsRelayBaseURL"), "https://relay.one");

  writeFile(dir / "settings.json", R"({"analyticsRelayBaseURL":"https://relay.two"})");
  EXPECT_EQ(Settings::standard()->stringForKey("analyticsRelayBaseURL"), "https://relay.one");
  Settings::resetStandard();
  EXPECT_EQ(Settings::standard()->stringForKey("analyticsRelayBaseURL"), "https://relay.two");
  Settings::resetStandard();
}

}  // namespace
}  // namespace core
