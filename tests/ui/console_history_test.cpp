#include "ui/console_history.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ConsoleHistoryTest, EntryStartsWithALineFeedAndHasAnUnpaddedStamp) {
  core::DateComponents moment;
  moment.year = 2024, moment.month = 3, moment.day = 7;
  moment.hour = 9, moment.minute = 5, moment.second = 41;
  EXPECT_EQ(consoleEntry(moment, "xyz"), "\n2024.3.7  9:5:41\rxyz");
}

TEST(ConsoleHistoryTest, KeepsOnlyTheNewestEntriesInOrder) {
  ConsoleHistory history;
  const std::size_t total = ConsoleHistory::kMaxEntries * 3 + 7;
  for (std::size_t i = 0; i < total; ++i) history.append("\n" + std::to_string(i));
  EXPECT_EQ(history.count(), ConsoleHistory::kMaxEntries);
  std::string expected;
  for (std::size_t i = total - ConsoleHistory::kMaxEntries; i < total; ++i) {
    expected += "\n" + std::to_string(i);
  }
  EXPECT_EQ(history.text(), expected);

  history.clear();
  EXPECT_TRUE(history.empty());
  EXPECT_EQ(history.text(), "");
  history.append("\nagain");
  EXPECT_EQ(history.text(), "\nagain");
}

TEST(ConsoleHistoryTest, SearchTable) {
  const std::string text = "\n1\r(a and (A here\n2\rabc aXc\n3\r+5 done $5 [x] a|b";
  struct Case {
    const char* word;
    std::vector<std::string> found;
  };
  const Case cases[] = {
      {"(a", {"(a", "(A"}},     // the parenthesis stands for itself; case is ignored
      {"a.c", {"abc", "aXc"}},  // the point keeps its pattern meaning
      {"+5", {"+5"}},           // no valid pattern even after escaping: looked for as written
      {"$5", {"$5"}},          {"[x]", {"[x]"}}, {"a|b", {"a|b"}}, {"missing", {}}, {"", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> found;
    for (const auto& m : consoleSearchMatches(text, c.word)) {
      found.push_back(text.substr(m.location, m.length));
    }
    EXPECT_EQ(found, c.found) << c.word;
  }
}

}  // namespace
