/*
 * Checks the path from a stored language to the text on screen. The fixture writes small string
 * tables into a temporary assets folder and fixes the preferred languages; a test then stores a
 * language and looks texts up. The tables give the same key different texts, so the result shows
 * which one was read. Other tests cover the functions that put styled arguments or numbers into a
 * text, some with translation and some on plain input. In their expectations a run is a start, a
 * length and its attributes, counted in bytes.
 */
#include "basics/localization.h"

#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "basics/key.h"
#include "basics/language_manager.h"
#include "platform/core/bundle.h"
#include "platform/core/locale.h"
#include "platform/core/log.h"
#include "tests/basics/app_home.h"

namespace {

using app_testing::AppHome;
using core::testing::ScopedEnv;
using core::testing::TempDir;
using core::testing::writeFile;

// Assets with three language folders and the main bundle's default table in "en".
class Localization : public ::testing::Test {
 protected:
  // Runs after the members are built, so the assets folder and its environment variable are
  // already in place.
  void SetUp() override {
    table("en", "QXS_Localizable",
          "\"Hello\" = \"Hello (en)\";\n"
          "\"Unknown\" = \"?\";\n"
          "\"%@ of %@ done\" = \"%@ of %@ done (en)\";\n");
    // The same key as in QXS_Localizable with another text: "(default)" in a result proves that
    // the main bundle's default table was used.
    table("en", "Localizable", "\"Hello\" = \"Hello (default)\";\n\"%@ bpm\" = \"%@ BPM\";\n");
    table("fr", "QXS_Localizable", "\"Hello\" = \"Bonjour\";\n");
    table("zh-Hans", "QXS_Localizable",
          "\"Hello\" = \"你好\";\n"
          "\"Your heart is healthy\" = \"你的心脏很健康\";\n"
          "\"healthy\" = \"健康\";\n");
    std::filesystem::create_directories(assets_ / "i18n" / "ja.lproj");  // a folder, no table
    // Drops the main bundle that earlier code may have opened on another assets folder.
    core::Bundle::resetMain();
    // Makes the results independent of the language settings of the machine.
    core::Locale::setOverride(std::vector<std::string>{"en-US"});
  }
  // Both are global to the process and would otherwise carry this test's folder and languages into
  // the next one.
  void TearDown() override {
    core::Locale::setOverride(std::nullopt);
    core::Bundle::resetMain();
  }

  // Creates the language folder if needed. A test may call it again to give a table other
  // contents, as long as it does so before its first lookup.
  void table(const std::string& language, const std::string& name, const std::string& text) {
    const auto dir = assets_ / "i18n" / (language + ".lproj");
    std::filesystem::create_directories(dir);
    writeFile(dir / (name + ".strings"), text);
  }

  // No value removes the key, which is the "unset" state and differs from storing the empty text.
  static void storeLanguage(std::optional<std::string> language) {
    Tavrillon_Key_QX::currentLanguageKey.set(std::move(language));
  }

  // The order of the members matters: env_ reads the path of assets_, so the folder has to be
  // built first. Destruction runs backwards, so the variable is restored before its folder goes.
  AppHome home_;
  TempDir assets_;
  ScopedEnv env_{"TAVRILLON_ASSETS", assets_.path().c_str()};
};

// Two sets that share no attribute, so an expected run shows which argument its styling came from.
const Tavrillon_TextAttributes kRed{{kTavrillonForegroundColorAttribute, "#FF3B30"}};
const Tavrillon_TextAttributes kBold{{kTavrillonFontAttribute, {{"size", 16}, {"weight", "bold"}}}};

TEST_F(Localization, StoredLanguagePicksTheTable) {
  struct Case {
    std::optional<std::string> stored;
    std::vector<std::string> preferred;
    const char* expected;
  };
  // For instance, "de" has no folder, so the preferred languages decide: "de-DE" finds none
  // either, "fr" does, and the result is "Bonjour". With "pt-BR" alone nothing matches and the
  // English table answers.
  const Case cases[] = {
      {std::nullopt, {"fr-FR"}, "Hello (en)"},  // unset means English
      {"en", {"en-US"}, "Hello (en)"},
      {"zh", {"en-US"}, "你好"},
      {"zh-Hans-CN", {"en-US"}, "你好"},
      {"zh-Hans", {"en-US"}, "你好"},
      // Other Chinese codes are not mapped; without a folder the main bundle's table is used,
      // which follows the preferred languages.
      {"zh-Hant", {"en-US"}, "Hello (en)"},
      {"zh-Hans-SG", {"fr-CA", "en"}, "Bonjour"},
      {"de", {"de-DE", "fr"}, "Bonjour"},
      {"de", {"pt-BR"}, "Hello (en)"},
      // A folder without the table: the key itself, no fall back to another language.
      {"ja", {"fr"}, "Hello"},
      // Anything but letters, digits, '_' and '-' is a language without a folder, even where
      // the text would lead to one.
      {"./zh-Hans", {"fr"}, "Bonjour"},
      {"../i18n/zh-Hans", {"fr"}, "Bonjour"},
      {"zh-Hans\n", {"fr"}, "Bonjour"},
      // The empty language reads the main bundle's default table.
      {"", {"en-US"}, "Hello (default)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored ? "\"" + *c.stored + "\"" : std::string("unset"));
    storeLanguage(c.stored);
    // Set again for each row, as it replaces the fixture's "en-US".
    core::Locale::setOverride(c.preferred);
    EXPECT_EQ(localized("Hello"), c.expected);
  }
}

// Here the empty text and an unknown language look alike, both without a bundle. localized() still
// tells them apart: the empty one reads the default table, "de" the QXS_Localizable table of a
// preferred language.
TEST_F(Localization, LanguageBundleIsTheFolderOfTheStoredLanguageOrNothing) {
  storeLanguage("zh");
  auto bundle = LanguageManager::bundle();
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->path(), assets_ / "i18n" / "zh-Hans.lproj");
  // "./en" and "en/../fr" would reach existing folders if joined to the path, so they show that
  // the text is checked before it is used as a folder name.
  for (const char* language : {"", "de", "./en", "en/../fr", "zh-TW"}) {
    storeLanguage(language);
    EXPECT_FALSE(LanguageManager::bundle()) << '"' << language << '"';
  }
}

// Keys are the English texts themselves, so a missing translation still reads sensibly.
TEST_F(Localization, MissingKeysShowTheirEnglishTextAndAQuestionMarkIsLogged) {
  struct Case {
    std::optional<std::string> stored;
    const char* key;
    const char* expected;
  };
  const Case cases[] = {
      {"zh-Hans", "Not translated", "Not translated"},
      {"de", "Not translated", "Not translated"},
      {"", "Not translated", "Not translated"},
      {std::nullopt, "Unknown", "?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    storeLanguage(c.stored);
    core::LogCapture log;
    EXPECT_EQ(localized(c.key), c.expected);
    // Checked in both directions: the line appears for the text "?" and must stay away for the
    // other rows.
    EXPECT_EQ(log.contains("[qxs_Language] string = ?"), std::string(c.expected) == "?");
  }
}

// The template is translated first and filled afterwards, which is why "(en)" appears in results
// whose template has an entry.
TEST_F(Localization, AttributedFormatFillsPlaceholdersInOrder) {
  const auto a = Tavrillon_AttributedText::styled("A", kRed);
  const auto b = Tavrillon_AttributedText::styled("BB", kBold);
  struct Case {
    const char* name;
    const char* templateText;
    std::vector<Tavrillon_AttributedText> arguments;
    Tavrillon_AttributedText expected;
  };
  // In the first row the second placeholder has no argument and vanishes, leaving two spaces
  // between "y" and "z"; "A" stands at byte 2 with length 1. In the second, "A of " takes five
  // bytes, so "BB" starts at 5.
  const Case cases[] = {
      {"two placeholders, one argument", "x %@ y %@ z", {a}, {"x A y  z", {{2, 1, kRed}}}},
      {"as many as there are",
       "%@ of %@ done",
       {a, b},
       {"A of BB done (en)", {{0, 1, kRed}, {5, 2, kBold}}}},
      {"extra arguments dropped", "[%@]", {a, b}, {"[A]", {{1, 1, kRed}}}},
      {"no placeholder", "Hello", {a}, {"Hello (en)", {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(localizedAttributedFormat(c.templateText, c.arguments), c.expected);
  }
}

// Needs no fixture: formatNumbers works on the format as given and looks nothing up.
TEST(NumberFormat, FillsItsConversionsInOrderAndWritesTheRestAsTheyStand) {
  struct Case {
    const char* format;
    std::initializer_list<double> numbers;
    const char* expected;
  };
  // The sign counts towards the width, so -7 in "%03d" is "-07", and a number longer than its
  // width isn't cut. For "%d", infinity gives 0 and 1e30 is limited to a value just below the
  // largest 64-bit integer, since converting it directly would be undefined.
  const Case cases[] = {
      {"%dh%02dm", {7, 5}, "7h05m"},
      {"%dh%02dm", {12, 30}, "12h30m"},
      {"%dm", {59.9}, "59m"},  // toward zero
      {"%d", {-3.7}, "-3"},
      {"%03d|%04d", {-7, 123456}, "-07|123456"},
      {"%.1fh", {7.25}, "7.2h"},  // an exact tie goes to the even digit, as printf does
      {"%.1fh", {7.26}, "7.3h"},
      {"%.0f %.2f", {2.5, -0.004}, "2 -0.00"},
      {"%.1f", {std::numeric_limits<double>::quiet_NaN()}, "nan"},
      {"%d", {std::numeric_limits<double>::infinity()}, "0"},
      {"%d", {1e30}, "9200000000000000000"},
      {"100%% of %d", {3}, "100% of 3"},
      // More conversions than numbers, and kinds it does not fill: copied as they stand.
      {"%d of %d", {4}, "4 of %d"},
      {"%@ %s %x %5d %1$d %", {1, 2, 3}, "%@ %s %x %5d %1$d %"},
      {"%.f %.1 %0", {1}, "%.f %.1 %0"},
      {"no numbers", {1, 2}, "no numbers"},
      {"", {}, ""},
  };
  // Read by reference: each row's number list only points to storage that lives as long as the
  // table.
  for (const Case& c : cases) {
    EXPECT_EQ(formatNumbers(c.format, c.numbers), c.expected) << c.format;
  }
}

// The translation decides spacing and wording, while the numbers keep their order. A conversion it
// contains that can't be filled, such as "%s", is shown as it stands.
TEST_F(Localization, NumberFormatsComeFromTheTranslation) {
  // Replaces the French table before anything in this test has read it.
  table("fr", "QXS_Localizable", "\"%dh%02dm\" = \"%d h %02d\";\n\"%dm\" = \"%d %s min\";\n");
  storeLanguage("fr");
  EXPECT_EQ(localizedNumberFormat("%dh%02dm", {7, 5}), "7 h 05");
  EXPECT_EQ(localizedNumberFormat("%dm", {9}), "9 %s min");
  EXPECT_EQ(localizedNumberFormat("%.1fh", {7.5}), "7.5h");  // no translation: the key
}

// With the empty language the arguments are ignored altogether: "%@" stays visible in the text and
// no run is added.
TEST_F(Localization, WithTheEmptyLanguageTheCompanionsReturnThePlainDefaultTableText) {
  storeLanguage("");
  const std::vector<Tavrillon_AttributedText> args{Tavrillon_AttributedText::styled("72", kRed)};
  EXPECT_EQ(localizedAttributedFormat("%@ bpm", args), Tavrillon_AttributedText::plain("%@ BPM"));
  EXPECT_EQ(localizedHighlightTitle("Hello", "Hello", args),
            Tavrillon_AttributedText::plain("Hello (default)"));
  EXPECT_EQ(localizedHighlightVariant("Hello", {"Hello"}, args),
            Tavrillon_AttributedText::plain("Hello (default)"));
}

// Sentence and phrase are translated separately, then the translated phrase is searched for in the
// translated sentence. It is found only if the translator used the same words in both.
TEST_F(Localization, HighlightTitleReplacesTheTranslatedPhrase) {
  storeLanguage("zh-Hans");
  const auto styled = Tavrillon_AttributedText::styled("健康", kRed);
  const std::string sentence = "你的心脏很健康";
  // Each of these characters takes three bytes in UTF-8: the five before the phrase put its start
  // at 15, and its own two give the length 6.
  EXPECT_EQ(localizedHighlightTitle("Your heart is healthy", "healthy", {styled}),
            (Tavrillon_AttributedText{sentence, {{sentence.find("健康"), 6, kRed}}}));
}

// These sentences have no entry in any table, so they come through unchanged and the offsets can
// be read off the literals.
TEST_F(Localization, HighlightTitleEdgeCases) {
  const auto heart = Tavrillon_AttributedText::styled("heart", kRed);
  struct Case {
    const char* name;
    const char* sentence;
    const char* phrase;
    std::vector<Tavrillon_AttributedText> arguments;
    Tavrillon_AttributedText expected;
  };
  const Case cases[] = {
      // Later occurrences stay as plain text instead of vanishing.
      {"phrase twice",
       "the heart knows the heart",
       "heart",
       {heart},
       {"the heart knows the heart", {{4, 5, kRed}}}},
      {"phrase absent", "the mind knows", "heart", {heart}, {"the mind knows", {}}},
      {"empty phrase", "the heart knows", "", {heart}, {"the heart knows", {}}},
      {"no argument", "the heart knows", "heart", {}, {"the heart knows", {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(localizedHighlightTitle(c.sentence, c.phrase, c.arguments), c.expected);
  }
}

// Phrases and arguments are paired by position. A phrase beyond the last argument keeps its plain
// text.
TEST_F(Localization, HighlightVariantGivesEachPhraseItsOwnArgument) {
  const auto rest = Tavrillon_AttributedText::styled("rest", kRed);
  const auto sleep = Tavrillon_AttributedText::styled("sleep", kBold);
  struct Case {
    const char* name;
    const char* sentence;
    std::vector<std::string> phrases;
    std::vector<Tavrillon_AttributedText> arguments;
    Tavrillon_AttributedText expected;
  };
  // In "rest, rest, sleep" the second "rest", at byte 6, stays plain; "sleep" at 12 still gets the
  // second argument.
  const Case cases[] = {
      {"in order",
       "rest then sleep",
       {"rest", "sleep"},
       {rest, sleep},
       {"rest then sleep", {{0, 4, kRed}, {10, 5, kBold}}}},
      // A repeated phrase must not take the next phrase's argument.
      {"first phrase twice",
       "rest, rest, sleep",
       {"rest", "sleep"},
       {rest, sleep},
       {"rest, rest, sleep", {{0, 4, kRed}, {12, 5, kBold}}}},
      {"empty phrase", "rest then sleep", {""}, {rest}, {"rest then sleep", {}}},
      {"phrase without argument",
       "rest then sleep",
       {"rest", "sleep"},
       {rest},
       {"rest then sleep", {{0, 4, kRed}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(localizedHighlightVariant(c.sentence, c.phrases, c.arguments), c.expected);
  }
}

// Unlike the title functions, this marks every match and leaves the text itself unchanged.
TEST(Highlighted, MarksEveryOccurrenceWithoutOverlapAndLogsTheCall) {
  struct Case {
    const char* text;
    const char* target;
    std::vector<Tavrillon_AttributedRun> runs;
  };
  // After a match the search goes on behind it: in "aaa" the match at 0 takes two bytes, and the
  // single "a" left is too short for another. An empty target marks nothing.
  const Case cases[] = {
      {"72 bpm, 75 bpm", "bpm", {{3, 3, kRed}, {11, 3, kRed}}},
      {"aaa", "aa", {{0, 2, kRed}}},
      {"Heart heart", "heart", {{6, 5, kRed}}},  // case-sensitive
      {"nothing", "", {}},
      {"", "x", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.target);
    core::LogCapture log;
    auto result = highlighted(c.text, std::nullopt, c.target, kRed);
    EXPECT_EQ(result, (Tavrillon_AttributedText{c.text, c.runs}));
    // Exactly one line per call, also when nothing was marked.
    EXPECT_EQ(log.lines(), std::vector<std::string>{"[Lang] self:" + std::string(c.text) +
                                                    " target:" + c.target});
  }
}

// Attributes are merged one by one: at byte 4, where "40" begins, the colour comes from the
// target, while the font, which the target doesn't set, remains from the base.
TEST(Highlighted, TargetAttributesWinOverTheBaseWhereTheyOverlap) {
  const Tavrillon_TextAttributes grey{{kTavrillonForegroundColorAttribute, "#999999"},
                                      {kTavrillonFontAttribute, "body"}};
  auto result = highlighted("Age 40", grey, "40", kRed);
  EXPECT_EQ(result.attributesAt(0), grey);
  EXPECT_EQ(result.attributesAt(4),
            (Tavrillon_TextAttributes{{kTavrillonForegroundColorAttribute, "#FF3B30"},
                                      {kTavrillonFontAttribute, "body"}}));
}

}  // namespace
