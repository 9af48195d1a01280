/*
 * Runs the defaults script line, which takes a key and a JSON text and writes the parsed value to
 * the standard user defaults. An empty optional means success and a string is the reason for a
 * refusal. Each test makes its AppHome before it first asks for the defaults.
 */
#include "application/defaults_script_line.h"

#include <gtest/gtest.h>

#include "platform/core/user_defaults.h"
#include "tests/basics/app_home.h"

namespace {

TEST(DefaultsScriptLine, StoresTheParsedValueUnderTheKeyAndNullRemovesIt) {
  app_testing::AppHome home;
  auto defaults = core::UserDefaults::standard();
  struct Case {
    const char* line;
    const char* key;
    core::Value stored;  // null: absent afterwards
  };
  // The cases share one store and run in order: the last one removes the number that the second
  // one wrote.
  const Case cases[] = {
      {R"(open_guide_ab_111 "open_guide_a_111")", "open_guide_ab_111", "open_guide_a_111"},
      {"qxs_appStartupIndex 1", "qxs_appStartupIndex", 1},
      {R"(  nested   {"a": [1, 2.5, true]}  )", "nested",
       core::Value::parse(R"({"a": [1, 2.5, true]})")},
      {"qxs_appStartupIndex null", "qxs_appStartupIndex", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(runDefaultsScriptLine(c.line), std::nullopt);
    // An absent key reads as null here, so one comparison serves both stored and removed values.
    EXPECT_EQ(defaults->objectForKey(c.key).value_or(nullptr), c.stored);
  }
  // What a process started later reads from the file.
  core::UserDefaults::resetStandard();
  EXPECT_EQ(core::UserDefaults::standard()->stringForKey("open_guide_ab_111"), "open_guide_a_111");
}

TEST(DefaultsScriptLine, RefusesALineWithoutKeyOrValueOrWithJsonThatDoesNotParse) {
  app_testing::AppHome home;
  struct Case {
    const char* line;
    const char* answer;
  };
  const Case cases[] = {
      {"", "wants KEY JSON"},
      {"open_guide_ab_111", "wants KEY JSON"},
      {"open_guide_ab_111 open_guide_a_111", "'open_guide_a_111' is not JSON"},
      {R"(open_guide_ab_111 "open_guide_a_111)", R"('"open_guide_a_111' is not JSON)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(runDefaultsScriptLine(c.line), std::optional<std::string>(c.answer));
    // Checked after every refusal, so a line may not write anything before its JSON has parsed.
    EXPECT_FALSE(core::UserDefaults::standard()->hasKey("open_guide_ab_111"));
  }
}

}  // namespace
