/*
 * Checks how `"key" = "value";` text becomes a table, and when a file is parsed again. The parsing
 * tests hand text to parseStringsTable with a name that its log lines repeat. A LogCapture made
 * before the call collects those lines, so an empty one means nothing was reported. The last two
 * tests work on files: one in a temporary directory, then the .strings files of the source assets.
 */
#include "basics/strings_table.h"
#include "tav_build_paths.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "tests/platform/core/temp_dir.h"

namespace {

using core::testing::TempDir;
using core::testing::writeFile;

TEST(StringsTable, DecodesEscapes) {
  struct Case {
    const char* source;  // the quoted value as written in the file
    std::string value;
  };
  // Raw literals leave the backslashes for the parser to decode; the expected values are UTF-8
  // bytes. The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and octal 101 is 65,
  // 'A'.
  const Case cases[] = {
      {R"(a\"b)", "a\"b"},
      {R"(back\\slash)", "back\\slash"},
      {R"(two\nlines\tand tab)", "two\nlines\tand tab"},
      {R"(caf\U00E9)", "caf\xC3\xA9"},
      {R"(\u4F60\U597D)", "\xE4\xBD\xA0\xE5\xA5\xBD"},
      {R"(\UD83D\UDE00)", "\xF0\x9F\x98\x80"},  // a surrogate pair is one character
      {R"(\UD83D!)", "\xEF\xBF\xBD!"},          // a lone half is a replacement character
      {R"(\101\'%@)", "A'%@"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    core::LogCapture log;
    auto table = parseStringsTable("\"k\" = \"" + std::string(c.source) + "\";", "t");
    ASSERT_EQ(table.count("k"), 1u);
    EXPECT_EQ(table.at("k"), c.value);
    EXPECT_TRUE(log.lines().empty());
  }
}

TEST(StringsTable, SkipsCommentsAndWhiteSpaceAnywhereBetweenTokens) {
  const std::string text =
      "\xEF\xBB\xBF/* Tab bar; \"quoted\" = \"not an entry\"; */\n"
      "\"Home\" = \"Accueil\";  // trailing comment with \"quotes\";\n"
      "// \"Test\" = \"commented out\";\n"
      "\"Info\"\n  /* between */ =\n\t\"Infos\" /* here too */ ;\n"
      "\"Multi\" = \"line one\nline two\";\n"
      "\"Home\" = \"Maison\";\n";
  core::LogCapture log;
  auto table = parseStringsTable(text, "t");
  // "Home" comes twice and the later value stands. Comparing the whole table also proves that no
  // commented-out entry got in.
  EXPECT_EQ(table, (Tavrillon_StringsTable{
                       {"Home", "Maison"}, {"Info", "Infos"}, {"Multi", "line one\nline two"}}));
  EXPECT_TRUE(log.lines().empty());
}

TEST(StringsTable, MalformedEntriesAreReportedWithTheirLineAndTheRestLoads) {
  // A faulty entry costs only itself: "two" is dropped yet "three" loads, so recovery must not
  // skip to the next ';', which would swallow "three".
  const std::string text =
      "\"one\" = \"1\";\n"
      "\"two\" = \"2\"\n"  // no ';': the next entry still loads
      "\"three\" = \"3\";\n"
      "garbage here\n"
      "\"four\" \"4\";\n"
      "\"five\" = \"5\"; \"six\" = ;\n"
      "\"seven\" = \"7\";\n"
      "\"eight\" = \"unterminated;\n";
  core::LogCapture log;
  auto table = parseStringsTable(text, "QXS_Localizable.strings");
  EXPECT_EQ(table,
            (Tavrillon_StringsTable{{"one", "1"}, {"three", "3"}, {"five", "5"}, {"seven", "7"}}));
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "[Strings] QXS_Localizable.strings:2: expected ';' after the value",
                             "[Strings] QXS_Localizable.strings:4: expected a quoted key",
                             "[Strings] QXS_Localizable.strings:5: expected '=' after the key",
                             "[Strings] QXS_Localizable.strings:6: expected a quoted value",
                             "[Strings] QXS_Localizable.strings:8: unterminated quoted value",
                         }));
}

TEST(StringsTable, AnUnterminatedCommentEndsTheTableButKeepsWhatCameBefore) {
  core::LogCapture log;
  auto table = parseStringsTable("\"a\" = \"1\";\n/* open\n\"b\" = \"2\";\n", "t");
  EXPECT_EQ(table, (Tavrillon_StringsTable{{"a", "1"}}));
  EXPECT_EQ(log.lines(), std::vector<std::string>{"[Strings] t:2: unterminated comment"});
}

TEST(StringsTable, LoadingFollowsTheFileOnDisk) {
  TempDir dir;
  const auto file = dir / "QXS_Localizable.strings";
  EXPECT_EQ(loadStringsTable(file), nullptr);
  writeFile(file, "\"a\" = \"1\";\n");
  auto first = loadStringsTable(file);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->at("a"), "1");
  // Pointers are compared here, so an equal but newly parsed table would fail.
  EXPECT_EQ(loadStringsTable(file), first);  // parsed once while unchanged
  // The new text is two bytes longer, so the file's size changes even if its time stamp does not.
  writeFile(file, "\"a\" = \"two\";\n");
  auto second = loadStringsTable(file);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->at("a"), "two");
}

TEST(StringsTable, TheShippedTablesParseWithoutProblems) {
  const std::filesystem::path i18n = std::filesystem::path(TAV_SOURCE_ASSETS_DIR) / "i18n";
  // Without this, a folder holding no tables would pass with nothing checked.
  ASSERT_TRUE(std::filesystem::exists(i18n / "en.lproj" / "QXS_Localizable.strings"));
  for (const auto& entry : std::filesystem::recursive_directory_iterator(i18n)) {
    if (entry.path().extension() != ".strings") continue;
    SCOPED_TRACE(entry.path().string());
    core::LogCapture log;
    std::string text = core::testing::readFile(entry.path());
    parseStringsTable(text, entry.path().string());
    EXPECT_TRUE(log.lines().empty());
  }
}

}  // namespace
