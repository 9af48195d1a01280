/*
 * Checks the usage text against the commands a script can really use. A small reader picks the
 * command words out of the usage, and the tests look there for the host's built-in commands and
 * for the application's lines. A command added to the host without a mention in the usage
 * therefore fails here. Line width and the heading for the application's lines are checked on the
 * raw text.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/shell/host.h"
#include "platform/shell/options.h"

namespace shell {
namespace {

// The words that start the alternatives of the usage's script lines, from "script lines:" on.
std::vector<std::string> lineWordsOfUsage(const std::string& usage) {
  std::vector<std::string> words;
  std::size_t start = usage.find("script lines:");
  if (start == std::string::npos) return words;
  std::istringstream in(usage.substr(start));
  std::string row;
  while (std::getline(in, row)) {
    // rfind with position 0 matches only at the start of the row.
    if (row.rfind("  --", 0) == 0) break;  // the options after the lines
    // Whatever stands before the first ": " is a label and not a command.
    std::size_t colon = row.find(": ");
    std::string rest = colon == std::string::npos ? row : row.substr(colon + 2);
    std::istringstream items(rest);
    std::string item;
    // Each row starts afresh, so its first word counts even without a bar before it. "open-result
    // TYPE [SOURCE] | open-history TYPE" gives open-result and open-history; the words in between
    // are arguments.
    bool atStart = true;
    while (items >> item) {
      if (item == "|") {
        atStart = true;
      } else if (atStart) {
        words.push_back(item);
        atStart = false;
      }
    }
  }
  return words;
}

TEST(UsageTest, NamesEveryScriptLineOfTheShellAndTheApplication) {
  const std::vector<std::string> application = {"console", "defaults KEY JSON", "ruler ID VALUE",
                                                "open-result TYPE [SOURCE]", "open-history TYPE"};
  const std::string usage = Options::usage("app", application);
  const std::vector<std::string> words = lineWordsOfUsage(usage);
  // Whole words are compared, so "tap-id" does not stand in for a missing "tap".
  auto named = [&](const std::string& word) {
    for (const std::string& w : words)
      if (w == word) return true;
    return false;
  };
  for (std::string_view word : Host::builtInCommands())
    EXPECT_TRUE(named(std::string(word))) << word << " is missing from\n" << usage;
  // Added by the shell through the host, as an application's line would be.
  EXPECT_TRUE(named("health")) << usage;
  for (const char* word : {"console", "defaults", "ruler", "open-result", "open-history"})
    EXPECT_TRUE(named(word)) << word << " is missing from\n" << usage;
  // The trailing newline requires both alternatives to share a row and end it.
  EXPECT_NE(usage.find("open-result TYPE [SOURCE] | open-history TYPE\n"), std::string::npos)
      << usage;

  // The application's lines wrap like the shell's.
  std::istringstream rows(usage.substr(usage.find("application's lines")));
  std::string row;
  while (std::getline(rows, row) && row.rfind("  --", 0) != 0) EXPECT_LE(row.size(), 80u) << row;
}

TEST(UsageTest, WithoutApplicationLinesTheUsageShowsNoneOfTheirHeading) {
  EXPECT_EQ(Options::usage("app").find("application's lines"), std::string::npos);
}

}  // namespace
}  // namespace shell
