/*
 * Runs the test application through scripts without a window and judges each run by three things:
 * the exit status, the text sent to stderr and the journal the application fills. The fixture's
 * run helper empties the journal, registers the test scene, the finger handler and a mark command,
 * then keeps the created application so its settings can be read afterwards. Exact journal
 * comparisons prove both that input arrived and in what order. Status 0 is a finished script, 1 a
 * failing line and 2 a refused option.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/shell/host.h"
#include "platform/shell/shell.h"
#include "platform/views/device_profile.h"
#include "tests/platform/shell/shell_run_fixture.h"
#include "tests/platform/shell/test_application.h"

namespace shell {
namespace {

using namespace views;
using testing::Journal;
using testing::readPNG;
using testing::Shot;
using testing::TestApp;

class HeadlessTest : public testing::ShellRunFixture {
 protected:
  // Runs the test application headless with `script`; the status, and what went to stderr.
  int run(const std::string& script, std::vector<std::string> extra = {}) {
    // The journal is emptied, not replaced, so a test may call run several times and count only
    // the entries of the latest run.
    journal->clear();
    return runHeadless(script, extra, [this](Host& host) {
      testing::declareTestScene(journal);
      host.setFingerHandler(
          [j = journal](bool on) { j->push_back(on ? "finger on" : "finger off"); });
      host.addScriptCommand("mark",
                            [j = journal](std::string_view what) -> std::optional<std::string> {
                              // An answer with text fails the script line and is what stderr
                              // reports; nullopt lets the script go on. A failing mark leaves no
                              // journal entry.
                              if (what == "fail") return std::string("asked to fail");
                              j->push_back("mark " + std::string(what));
                              return std::nullopt;
                            });
      arguments = host.arguments();
      app = std::make_shared<TestApp>(journal);
      return app;
    });
  }

  std::shared_ptr<Journal> journal = std::make_shared<Journal>();
  // Set only when the factory is called. After a run refused earlier it still holds the previous
  // run's application, so a test must reset it before checking that nothing started.
  std::shared_ptr<TestApp> app;
  std::vector<std::string> arguments;
};

// The waits bracket the application's two-second timer: the first mark falls at 1.9 s and the next
// wait ends at 2.1 s, so "timer" must come between that mark and the press. The tap at 40, 720
// gives the field the keyboard before the type line. There, 7x, a backspace, 2 and a return leave
// 72⏎. The last tap follows quit, so a second "pressed" would show that the script ran on.
TEST_F(HeadlessTest, EveryLineKindReachesTheApplication) {
  std::filesystem::path png = dir / "shots" / "screen.png";
  int status =
      run("mark start\n"
          "wait 1.9\n"
          "mark before the timer\n"
          "wait 0.2\n"
          "tap Press\n"
          "tap-id by-id\n"
          "pick dial 3\n"
          "pick dial 3\n"
          "tap-at 100 350\n"
          "drag 50 560 250 560 0.3\n"
          "tap-at 40 720\n"
          "type 7x\\b2\\n\n"
          "expect-text field:72⏎\n"
          "finger on\n"
          "finger off\n"
          "network off\n"
          "expect-text network: off\n"
          "network on\n"
          "expect-text network: on\n"
          "expect-no-text network: off\n"
          "expect-no-text Nowhere\n"
          "background\n"
          "foreground\n"
          "screenshot " +
          png.string() +
          "\n"
          "quit\n"
          "tap Press\n");
  EXPECT_EQ(status, 0) << errors;
  // The pad reports its own coordinates: the tap at y 350 arrives as 50. The drag from x 50 to 250
  // arrives as 200 across and 0 down. Picking row 3 twice is reported twice, even though the
  // second pick changes nothing.
  EXPECT_EQ(*journal,
            (Journal{"launched", "foreground", "mark start", "mark before the timer", "timer",
                     "pressed", "pressed by id", "dial row 3", "dial row 3", "pad 100 50",
                     "panned 200 0", "finger on", "finger off", "background", "foreground",
                     // quitting: to the background, where both reports run out of time
                     "background", "task expired", "task expired", "terminate"}));
  Shot shot = readPNG(png);
  EXPECT_EQ(shot.width, 1206);
  EXPECT_EQ(shot.height, 2622);
  EXPECT_EQ(shot.pixel(5, 1500), 0x0AC81Eu);  // the screen's green, at 3 pixels a point
}

TEST_F(HeadlessTest, ALongPressHoldsTheFingerAsLongAsAsked) {
  // Half a second is the recogniser's least; a quarter of a second is a tap that moves nothing.
  int status = run("long-press \"Hold me\"\nlong-press Hold me 0.25\nlong-press Hold me 2\n");
  EXPECT_EQ(status, 0) << errors;
  // Of the three presses, the one without a duration and the one of 2 seconds count, with or
  // without quotes around the label. Each hold must also end, hence the same count for lifting.
  EXPECT_EQ(std::count(journal->begin(), journal->end(), "held"), 2);
  EXPECT_EQ(std::count(journal->begin(), journal->end(), "held and lifted"), 2);
  EXPECT_EQ(run("long-press Nowhere\n"), 1);
  EXPECT_NE(errors.find("nothing on screen shows \"Nowhere\""), std::string::npos) << errors;
}

TEST_F(HeadlessTest, AFailingLineStopsTheRunWithItsNumber) {
  struct Case {
    std::string script;
    int line;
    const char* says;
    // False where the script is refused before the application starts, so even the valid lines
    // above the bad one have no effect.
    bool launched;
  };
  const Case cases[] = {
      {"wait 0.1\nexpect-text Nowhere\ntap Press\n", 2, "nothing on screen shows \"Nowhere\"",
       true},
      {"tap Press\n\n# then\nfrobnicate now\n", 4, "unknown line: frobnicate now", false},
      {"wait 0.1\nexpect-no-text Press\ntap Press\n", 2, "something on screen shows \"Press\"",
       true},
      {"tap Missing\n", 1, "nothing on screen shows \"Missing\"", true},
      {"tap-id missing\n", 1, "has the identifier \"missing\"", true},
      {"type 42\n", 1, "nothing takes typed text", true},
      {"mark fail\n", 1, "asked to fail", true},
      {"pick nowhere 1\n", 1, "nothing on screen has the identifier \"nowhere\"", true},
      {"pick by-id 1\n", 1, "\"by-id\" is a Button, not a wheel", true},
      {"pick dial 5\n", 1, "\"dial\" has rows 0 to 4, not 5", true},
      {"screenshot /proc/not-here/x.png\n", 1, "cannot write", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(run(c.script), 1);
    std::string prefix = scriptPath + ":" + std::to_string(c.line) + ": ";
    // Searching backwards from position 0 can match only at the start, so stderr must begin with
    // the script's path and line number.
    EXPECT_EQ(errors.rfind(prefix, 0), 0u) << errors;
    EXPECT_NE(errors.find(c.says), std::string::npos) << errors;
    bool launched = !journal->empty() && journal->front() == "launched";
    EXPECT_EQ(launched, c.launched);
    EXPECT_EQ(std::find(journal->begin(), journal->end(), "pressed"), journal->end());
    // A launched application is still brought to its regular end after a failing line. The flag
    // also guards back(), which must not be called on an empty journal.
    if (launched) {
      EXPECT_EQ(journal->back(), "terminate");
    }
  }
}

TEST_F(HeadlessTest, TheDeviceLanguageDataAndCamerasComeFromTheCommandLine) {
  std::filesystem::path png = dir / "classic.png";
  std::filesystem::path home = dir / "home";
  ASSERT_EQ(run("screenshot " + png.string() + "\n",
                {"--device", "classic:lang=de", "--data-dir", home.string(), "--app-flag"}),
            0)
      << errors;
  EXPECT_EQ(app->screenSize, (Size{375, 667}));
  EXPECT_EQ(app->languages.front(), "de");
  EXPECT_EQ(app->model, "iPhone14,6");
  EXPECT_EQ(app->dataDir, home.string());
  EXPECT_EQ(app->cameras, 2u);  // one rear lens and the front camera
  // The shell's own options and their values are taken out; what it does not know is left for the
  // application, after the program name.
  EXPECT_EQ(arguments, (std::vector<std::string>{"shell_tests", "--app-flag"}));
  Shot shot = readPNG(png);
  // 375 by 667 points at 2 pixels a point.
  EXPECT_EQ(shot.width, 750);
  EXPECT_EQ(shot.height, 1334);

  // --lang wins over the device's languages; the lens set and model follow the options.
  ASSERT_EQ(run("wait 0\n",
                {"--device", "notch:lang=de:lenses=dual:model=iPhone16,1", "--lang", "fr-CA"}),
            0)
      << errors;
  EXPECT_EQ(app->languages.front(), "fr-CA");
  EXPECT_EQ(app->model, "iPhone16,1");
  EXPECT_EQ(app->cameras, 3u);

  EXPECT_EQ(run("wait 0\n", {"--device", "tablet"}), 2);
  EXPECT_NE(errors.find("unknown device profile 'tablet'"), std::string::npos);
  EXPECT_EQ(run("wait 0\n", {"--camera", "film:roll"}), 2);
  EXPECT_NE(errors.find("unknown camera"), std::string::npos);
}

TEST_F(HeadlessTest, TheZoneAndTheClocksStartComeFromTheCommandLine) {
  // A wall time without an offset is read in the zone given beside it.
  ASSERT_EQ(run("wait 0\n", {"--time-zone", "Asia/Tokyo", "--date", "2026-12-08T09:30"}), 0)
      << errors;
  EXPECT_EQ(app->timeZone, "Asia/Tokyo");
  EXPECT_EQ(app->launchDate, core::Date{1796689800});  // 2026-12-08 00:30 UTC

  ASSERT_EQ(run("wait 0\n", {"--date=2026-03-29T01:59:59+01:00"}), 0) << errors;
  // The written offset decides: 01:59:59 at +01:00 is 00:59:59 UTC, the last second before summer
  // time begins in the European Union.
  EXPECT_EQ(app->launchDate, core::Date{1774745999});

  // Each failure is one line naming what was wrong, and nothing starts.
  struct Case {
    std::vector<std::string> options;
    const char* says;
  };
  // The last date has the right form but names a day that February lacks, so checking the form
  // alone would not be enough.
  const Case cases[] = {
      {{"--time-zone", "Mars/Olympus_Mons"}, "unknown time zone 'Mars/Olympus_Mons'"},
      {{"--date", "08.12.2026"}, "--date '08.12.2026' is not a date"},
      {{"--date", "2026-02-30"}, "--date '2026-02-30' is not a date"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    app.reset();
    EXPECT_EQ(run("wait 0\n", c.options), 2);
    EXPECT_NE(errors.find(c.says), std::string::npos) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_EQ(app, nullptr);
  }
}

}  // namespace
}  // namespace shell
