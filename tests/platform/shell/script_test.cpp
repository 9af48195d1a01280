/*
 * Feeds script text, command lines and date strings to the shell's parsers and compares the
 * results with tables of expected values. The script tests build a headless host first, because
 * the parser is given the host along with the text and accepts a line the application has
 * registered. A parse gives either a list of lines or a single failure with its line number, and
 * each side has its own test. The remaining tests cover which command-line options are taken,
 * passed on or refused, and how a wall date becomes seconds since 1970. No script is run here.
 */
#include "platform/shell/script.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/shell/host.h"
#include "platform/shell/options.h"
#include "tests/platform/core/scoped_time_zone.h"

namespace shell {
namespace {

// Registering "console" is what makes the line "console show" acceptable to the parser. The
// handler does nothing and returns nullopt, which is enough because these tests only parse.
Host hostWithConsole() {
  Host host(Host::Mode::headless, {"app"});
  host.addScriptCommand("console", [](std::string_view) { return std::nullopt; });
  return host;
}

TEST(ScriptParseTest, ReadsEveryLineKind) {
  Host host = hostWithConsole();
  auto parsed = parseScript(
      "# a comment\n"
      "wait 1.5\n"
      "tap Save\n"
      "tap \"  padded  \"\n"
      "tap-id save-button\n"
      "tap-at 10 20.5\n"
      "drag 1 2 3 4 0.25\n"
      "pick qxs_myPicker_sys 130\n"
      "type 72\\n\n"
      "background\n"
      "\n"
      "foreground\r\n"
      "finger on\n"
      "network off\n"
      "screenshot out/one.png\n"
      "expect-text Heart rate\n"
      "expect-no-text Saving…\n"
      "console show\n"
      "camera allow\n"
      "camera-access not-determined\n"
      "wait-network\n"
      "long-press 120\n"
      "long-press \"Blood Sugar\" 1.5\n"
      "long-press Heart rate\n"
      "quit",
      host);
  ASSERT_TRUE(std::holds_alternative<std::vector<ScriptLine>>(parsed));
  const auto& lines = std::get<std::vector<ScriptLine>>(parsed);
  // What one parsed line should hold. Each field is compared for every line, so a row that leaves
  // `on` out also requires it to be false.
  struct Want {
    int number;
    const char* command;
    std::string text;
    std::vector<double> numbers;
    bool on = false;
  };
  // Quotes keep the spaces around a text, and a backslash followed by n in the script becomes a
  // real newline. A long press takes a trailing number as its seconds only when a text comes
  // before it: "long-press 120" presses the text "120" for the default 0.8 s, while "Blood Sugar"
  // with 1.5 after it is held for 1.5 s.
  const Want want[] = {
      {2, "wait", "", {1.5}},
      {3, "tap", "Save", {}},
      {4, "tap", "  padded  ", {}},
      {5, "tap-id", "save-button", {}},
      {6, "tap-at", "", {10, 20.5}},
      {7, "drag", "", {1, 2, 3, 4, 0.25}},
      {8, "pick", "qxs_myPicker_sys", {130}},
      {9, "type", "72\n", {}},
      {10, "background", "", {}},
      {12, "foreground", "", {}},
      {13, "finger", "", {}, true},
      {14, "network", "", {}, false},
      {15, "screenshot", "out/one.png", {}},
      {16, "expect-text", "Heart rate", {}},
      {17, "expect-no-text", "Saving…", {}},
      {18, "console", "show", {}},
      {19, "camera", "", {}, true},
      {20, "camera-access", "not-determined", {}},
      {21, "wait-network", "", {}},
      {22, "long-press", "120", {0.8}},
      {23, "long-press", "Blood Sugar", {1.5}},
      {24, "long-press", "Heart rate", {0.8}},
      {25, "quit", "", {}},
  };
  // The loop below runs to lines.size() and indexes `want` with it, so a difference in length has
  // to stop the test here.
  ASSERT_EQ(lines.size(), std::size(want));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(want[i].number);
    EXPECT_EQ(lines[i].number, want[i].number);
    EXPECT_EQ(lines[i].command, want[i].command);
    EXPECT_EQ(lines[i].text, want[i].text);
    EXPECT_EQ(lines[i].numbers, want[i].numbers);
    EXPECT_EQ(lines[i].on, want[i].on);
  }
}

// One bad line turns the whole parse into a failure, even when the lines around it are good. The
// message is matched by a fragment, so its wording may grow around the part named in `says`.
TEST(ScriptParseTest, AMalformedOrUnknownLineFailsWithItsNumber) {
  Host host = hostWithConsole();
  struct Case {
    const char* script;
    int line;
    const char* says;
  };
  const Case cases[] = {
      {"wait 1\n\n# note\nfrobnicate now\nwait 2\n", 4, "unknown line: frobnicate now"},
      {"wait\n", 1, "wants SECONDS"},
      {"wait -1\n", 1, "cannot be negative"},
      {"wait 1s\n", 1, "'1s' is not a number"},
      {"wait nan\n", 1, "is not a number"},
      {"wait 1\nwait 1e308\n", 2, "wait: a time cannot be over a day (86400 s)"},
      {"wait 86400.5\n", 1, "cannot be over a day"},
      {"drag 1 2 3 4 1e9\n", 1, "drag: a time cannot be over a day"},
      {"long-press Row 1e9\n", 1, "long-press: a time cannot be over a day"},
      {"tap\n", 1, "wants a text"},
      {"expect-no-text\n", 1, "wants a text"},
      {"tap-at 10\n", 1, "wants X Y"},
      {"drag 1 2 3 4\n", 1, "wants X1 Y1 X2 Y2 SECONDS"},
      {"pick wheel\n", 1, "wants IDENTIFIER ROW"},
      {"pick wheel -1\n", 1, "'-1' is not a row number"},
      {"pick wheel 1.5\n", 1, "'1.5' is not a row number"},
      {"finger maybe\n", 1, "wants on or off"},
      {"network\n", 1, "wants on or off"},
      {"camera yes\n", 1, "wants allow or deny"},
      {"camera-access\n", 1, "wants authorized, denied, restricted or not-determined"},
      {"quit now\n", 1, "takes nothing"},
      {"settle 5\n", 1, "takes nothing"},
      {"wait-network 5\n", 1, "takes nothing"},
      {"tap a\nTap b\n", 2, "unknown line"},
      {"long-press\n", 1, "wants a text"},
      {"long-press Row -1\n", 1, "cannot be negative"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    auto parsed = parseScript(c.script, host);
    // std::get throws when the variant holds the other type, so the kind of result is settled
    // first.
    ASSERT_TRUE(std::holds_alternative<ScriptFailure>(parsed));
    const auto& f = std::get<ScriptFailure>(parsed);
    EXPECT_EQ(f.line, c.line);
    EXPECT_NE(f.message.find(c.says), std::string::npos) << f.message;
  }
  // The application cannot take over the shell's own words.
  EXPECT_FALSE(host.addScriptCommand("tap", [](std::string_view) { return std::nullopt; }));
  EXPECT_FALSE(host.addScriptCommand("settle", [](std::string_view) { return std::nullopt; }));
  EXPECT_FALSE(
      host.addScriptCommand("wait-network", [](std::string_view) { return std::nullopt; }));
  EXPECT_FALSE(host.addScriptCommand("pick", [](std::string_view) { return std::nullopt; }));
  EXPECT_FALSE(
      host.addScriptCommand("expect-no-text", [](std::string_view) { return std::nullopt; }));
  EXPECT_FALSE(host.addScriptCommand("long-press", [](std::string_view) { return std::nullopt; }));
}

// Values may follow an option as the next argument or after an equals sign, and both forms appear
// here.
TEST(OptionsTest, TakesTheShellsOptionsAndLeavesTheRest) {
  std::string error;
  auto o =
      Options::parse({"app", "--device", "classic", "--verbose", "--lang=de", "--headless",
                      "--script", "s.txt", "--data-dir", "/tmp/d", "--camera", "synthetic:72",
                      "--time-zone", "Europe/Berlin", "--date=2026-12-08", "--", "--device", "x"},
                     error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->device, "classic");
  EXPECT_EQ(o->lang, "de");
  EXPECT_TRUE(o->headless);
  EXPECT_EQ(o->script, "s.txt");
  EXPECT_EQ(o->dataDir, "/tmp/d");
  EXPECT_EQ(o->camera, "synthetic:72");
  EXPECT_EQ(o->timeZone, "Europe/Berlin");
  EXPECT_EQ(o->date, "2026-12-08");
  // "--verbose" is unknown to the shell and is passed on in its place. The bare "--" ends the
  // shell's options and is itself dropped, so the second "--device x" goes to the application and
  // the device stays "classic".
  EXPECT_EQ(o->rest, (std::vector<std::string>{"app", "--verbose", "--device", "x"}));
  // These are refused for a missing value, an empty value, --headless without a script, another
  // missing value, and --date in a run that is not headless. The parse above takes the same date
  // together with --headless.
  for (std::vector<std::string> bad : {std::vector<std::string>{"app", "--device"},
                                       {"app", "--lang="},
                                       {"app", "--headless"},
                                       {"app", "--time-zone"},
                                       {"app", "--script", "s", "--date", "2026-12-08"}}) {
    EXPECT_FALSE(Options::parse(bad, error));
    EXPECT_FALSE(error.empty());
  }
  // A script without --headless runs in the window.
  auto windowed = Options::parse({"app", "--script", "s"}, error);
  ASSERT_TRUE(windowed) << error;
  EXPECT_FALSE(windowed->headless);
  EXPECT_EQ(windowed->script, "s");
}

TEST(OptionsTest, WallDatesReadAsISO8601) {
  // A date without an offset is read in the current zone, so the zone is pinned for the expected
  // seconds to hold on any machine.
  core::testing::ScopedTimeZone berlin("Europe/Berlin");
  ASSERT_TRUE(berlin.ok());
  // No seconds means that the text must be refused.
  struct Case {
    const char* text;
    std::optional<double> seconds;
  };
  // Half past nine adds 34200 s to Berlin's midnight: 1796684400 + 34200 = 1796718600. With Z the
  // same clock time falls 3600 s later, since Berlin is an hour ahead of UTC in December. The two
  // readings of 02:30 on 2026-10-25 are also 3600 s apart. Among the refused texts, 2026-02-29 has
  // the right form but 2026 is not a leap year.
  const Case cases[] = {
      {"2026-12-08", 1796684400},  // midnight in Berlin, 23:00 UTC the day before
      {"2026-12-08T09:30", 1796718600},
      {"2026-12-08T09:30:15", 1796718615},
      {"2026-12-08T09:30:15Z", 1796722215},
      {"2026-12-08T09:30-05:00", 1796740200},
      // Both halves of the hour that 2026-10-25 repeats have their offset written out.
      {"2026-10-25T02:30:00+02:00", 1792888200},
      {"2026-10-25T02:30:00+01:00", 1792891800},
      {"2026-12-8", std::nullopt},
      {"2026-13-01", std::nullopt},
      {"2026-02-29", std::nullopt},
      {"2026-12-08 09:30", std::nullopt},
      {"2026-12-08T25:00", std::nullopt},
      {"tomorrow", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<core::Date> date = parseWallDate(c.text);
    // Once both sides agree on whether there is a value, a parsed date guarantees that *c.seconds
    // may be read below.
    ASSERT_EQ(date.has_value(), c.seconds.has_value());
    if (date) {
      // Whole seconds of this size are exact in a double, so plain equality is enough.
      EXPECT_EQ(date->secondsSince1970, *c.seconds);
    }
  }
}

}  // namespace
}  // namespace shell
