#include <gtest/gtest.h>
#include "tav_build_paths.h"

#include <filesystem>
#include <string>
#include <vector>

#include "basics/console_log.h"
#include "platform/core/clock.h"
#include "platform/core/notification_center.h"
#include "platform/core/run_loop.h"
#include "platform/views/application.h"
#include "platform/views/button.h"
#include "platform/views/device_profile.h"
#include "platform/views/keyboard.h"
#include "platform/views/render.h"
#include "platform/views/screen.h"
#include "platform/views/window.h"
#include "ui/border_site.h"
#include "ui/console_board.h"
#include "ui/evaluate_alert_view.h"

namespace {

using views::Point;
using views::Rect;
using views::Size;

// The console over a visible key window on the virtual clock, its panel built at the default
// phone's size (402 x 874).
class ConsolePanelTest : public ::testing::Test {
 protected:
  ConsolePanelTest() {
    views::Application::resetShared();
    views::DeviceProfile::resetCurrent();
    ZVConsoleBoard::resetShared();
    window = views::Window::make();
    window->setRootViewController(std::make_shared<views::ViewController>());
    window->makeKeyAndVisible();
    board = ZVConsoleBoard::borad();
    advance(0);
  }
  ~ConsolePanelTest() override {
    board.reset();
    ZVConsoleBoard::resetShared();
    window.reset();
    views::Keyboard::shared().reset();
    views::Application::resetShared();
    core::RunLoop::main().discardPending();
  }

  // Lines as consoleLog posts them, without printing each one.
  static void post(const std::string& line) {
    core::NotificationCenter::defaultCenter().post(std::string(kConsoleLogNotificationName), line);
  }
  void log(const std::vector<std::string>& lines) {
    for (const auto& line : lines) post(line);
    advance(0);
  }
  void advance(double seconds) {
    clock.advance(seconds);
    core::RunLoop::main().runPending();
    window->layoutIfNeeded();
  }
  void touch(views::TouchPhase phase, Point p, int id = 1) {
    views::Application::shared().dispatchTouch(phase, id, p);
  }
  void tap(const views::View& view) {
    window->layoutIfNeeded();
    const Point p = view.convertRectTo(view.bounds(), nullptr).center();
    touch(views::TouchPhase::began, p);
    advance(0.05);
    touch(views::TouchPhase::ended, p);
    advance(0);
  }
  void drag(Point from, Point to) {
    touch(views::TouchPhase::began, from);
    for (int i = 1; i <= 15; ++i) {
      advance(1.0 / 60);
      touch(views::TouchPhase::moved, from + (to - from) * (i / 15.0));
    }
    touch(views::TouchPhase::ended, to);
    advance(0);
  }
  void openSearch() {
    tap(*board->searchBtn);
    advance(0.3);
  }
  void search(const std::string& word) {
    tap(*board->searchTextField);
    views::typeIntoFirstResponder(word);
    tap(*board->doneBtn);
  }
  static void expectNear(const Rect& a, const Rect& b) {
    EXPECT_NEAR(a.origin.x, b.origin.x, 1e-6);
    EXPECT_NEAR(a.origin.y, b.origin.y, 1e-6);
    EXPECT_NEAR(a.size.width, b.size.width, 1e-6);
    EXPECT_NEAR(a.size.height, b.size.height, 1e-6);
  }
  // The texts the matches cover in the text area.
  std::vector<std::string> matchedTexts() const {
    std::vector<std::string> out;
    const std::string& text = board->textView->text();
    for (const auto& m : board->searchsResult()) out.push_back(text.substr(m.location, m.length));
    return out;
  }
  // The background the text area gives the byte at `offset`, if any.
  std::optional<views::Color> backgroundAt(std::size_t offset) const {
    const auto& attributed = board->textView->attributedText();
    if (!attributed) return std::nullopt;
    for (const auto& run : attributed->runs()) {
      if (offset >= run.start && offset < run.start + run.length) {
        return run.attributes.backgroundColor;
      }
    }
    return std::nullopt;
  }

  core::VirtualClockScope clock;
  std::shared_ptr<views::Window> window;
  std::shared_ptr<ZVConsoleBoard> board;
  const Size screen = views::Screen::main().bounds().size;
};

TEST_F(ConsolePanelTest, LinesLoggedOffScreenAreShownUpToTheEndWhenThePanelComesUp) {
  EXPECT_FALSE(board->isShown());
  std::vector<std::string> lines;
  for (int i = 0; i < 80; ++i) lines.push_back("[Point] firebase: line " + std::to_string(i));
  log(lines);
  EXPECT_EQ(board->textView->text(), "");

  board->show();
  advance(0);
  ASSERT_EQ(board->contentView->superview(), views::Application::shared().visibleWindows().back());
  expectNear(board->contentView->frame(),
             {{0, screen.height / 2}, {screen.width / 1.5, screen.height / 3}});
  EXPECT_EQ(board->textView->text(), board->historyLogs().text());
  const auto& text = *board->textView;
  // Scrolled so that the last line is in view.
  EXPECT_GT(text.contentOffset().y, 0);
  const auto last = board->textView->rectsForRange(text.text().size() - 1, 1);
  ASSERT_FALSE(last.empty());
  EXPECT_GE(last.back().origin.y, text.contentOffset().y);
  EXPECT_LE(last.back().origin.y + last.back().size.height,
            text.contentOffset().y + text.bounds().size.height + 1e-6);

  // New lines reach the text area while it is up.
  log({"[QXS_Net] one more"});
  EXPECT_EQ(board->textView->text(), board->historyLogs().text());
  EXPECT_NE(board->textView->text().find("one more"), std::string::npos);
}

// What comes up after the panel (the rating prompt on the main window, a system sheet in a window
// of its own) lies beneath it: the panel is drawn last and takes the taps on it, while a tap
// beside it still reaches what lies under it.
TEST_F(ConsolePanelTest, StaysInFrontOfWhatIsShownAfterIt) {
  int tapsBeside = 0;
  auto beside = views::Button::make();
  beside->setFrame({{0, 100}, {screen.width, 60}});
  beside->addAction(views::control_event::touchUpInside, [&](views::Control&) { ++tapsBeside; });
  window->rootViewController()->view()->addSubview(beside);
  board->show();
  advance(0);
  tap(*beside);
  EXPECT_EQ(tapsBeside, 1) << "the panel's window lets taps beside the panel through";

  auto prompt = Tavrillon_Evaluate_AlertView::make(views::Screen::main().bounds());
  window->addSubview(prompt);
  auto sheet = views::Window::make();
  sheet->setWindowLevel(views::window_level::alert + 1000);
  sheet->setRootViewController(std::make_shared<views::ViewController>());
  sheet->makeKeyAndVisible();
  advance(0);
  const auto shown = views::Application::shared().visibleWindows();
  ASSERT_FALSE(shown.empty());
  EXPECT_TRUE(board->contentView->isDescendantOf(shown.back().get()))
      << "the panel's window is drawn last";
  tap(*board->closeBtn);
  EXPECT_FALSE(board->isShown()) << "the close button under the sheet took no tap";
  EXPECT_EQ(prompt->superview(), window);

  // Shown again, it comes up in front of them, and closed it leaves no window in front.
  board->show();
  advance(0);
  EXPECT_TRUE(board->contentView->isDescendantOf(
      views::Application::shared().visibleWindows().back().get()));
  board->close();
  EXPECT_EQ(views::Application::shared().visibleWindows().back(), sheet);
}

TEST_F(ConsolePanelTest, CloseKeepsTheHistoryAndCleanEmptiesIt) {
  log({"kept"});
  board->show();
  advance(0);
  tap(*board->closeBtn);
  EXPECT_FALSE(board->isShown());
  EXPECT_EQ(board->textView->text(), "");
  EXPECT_EQ(board->historyLogs().count(), 1u);

  board->show();
  advance(0);
  openSearch();
  search("kept");
  ASSERT_EQ(board->searchsResult().size(), 1u);
  tap(*board->cleanBtn);
  EXPECT_TRUE(board->historyLogs().empty());
  EXPECT_TRUE(board->searchsResult().empty());
  EXPECT_EQ(board->currentSearchIndex(), 0);
  EXPECT_EQ(board->textView->text(), "");
  log({"after clean"});
  EXPECT_EQ(board->historyLogs().count(), 1u);
  EXPECT_EQ(board->textView->text(), board->historyLogs().text());
}

TEST_F(ConsolePanelTest, TextSizeStaysBetweenSixAndSeventeen) {
  board->show();
  advance(0);
  std::vector<double> sizes;
  for (int i = 0; i < 9; ++i) {
    tap(*board->upBtn);
    sizes.push_back(board->textView->font().pointSize());
  }
  EXPECT_EQ(sizes, (std::vector<double>{11, 12, 13, 14, 15, 16, 17, 17, 17}));
  sizes.clear();
  for (int i = 0; i < 13; ++i) {
    tap(*board->downBtn);
    sizes.push_back(board->textView->font().pointSize());
  }
  EXPECT_EQ(sizes, (std::vector<double>{16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 6, 6}));
}

struct SearchCase {
  const char* name;
  std::vector<std::string> lines;
  std::string word;
  std::vector<std::string> found;
};

class ConsoleSearchTest : public ConsolePanelTest,
                          public ::testing::WithParamInterface<SearchCase> {};

TEST_P(ConsoleSearchTest, FindsTheWordInTheTextShown) {
  const auto& c = GetParam();
  log(c.lines);
  board->show();
  advance(0);
  openSearch();
  search(c.word);
  EXPECT_EQ(matchedTexts(), c.found);
  EXPECT_EQ(board->currentSearchIndex(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleSearchTest,
    ::testing::Values(
        // Pattern characters among the twelve stand for themselves, any case.
        SearchCase{"Parenthesis", {"f(a) and F(A)", "x(b"}, "(a", {"(a", "(A"}},
        SearchCase{"Brackets", {"[HealthKit] save", "HealthKit"}, "[healthkit]", {"[HealthKit]"}},
        // The point keeps its meaning.
        SearchCase{"PointMatchesAnyCharacter", {"abc", "a.c", "ab"}, "a.c", {"abc", "a.c"}},
        // Still no valid pattern after escaping: looked for as written.
        SearchCase{"InvalidPatternIsLiteral", {"pulse +5 bpm", "5 bpm"}, "+5", {"+5"}},
        SearchCase{"NoMatch", {"nothing here"}, "zzz", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConsolePanelTest, NextAndPreviousStopAtTheEndsAndHighlightTheCurrentMatch) {
  log({"hit one", "hit two", "hit three"});
  board->show();
  advance(0);
  openSearch();
  search("hit");
  ASSERT_EQ(board->searchsResult().size(), 3u);
  const auto matches = board->searchsResult();

  std::vector<std::ptrdiff_t> indexes;
  for (int i = 0; i < 4; ++i) {
    tap(*board->nextBtn);
    indexes.push_back(board->currentSearchIndex());
  }
  EXPECT_EQ(indexes, (std::vector<std::ptrdiff_t>{1, 2, 2, 2}));
  EXPECT_EQ(backgroundAt(matches[2].location), views::Color::white());
  EXPECT_EQ(backgroundAt(matches[0].location), views::Color::white(151.0 / 255));
  EXPECT_EQ(backgroundAt(matches[0].location + matches[0].length), std::nullopt);

  indexes.clear();
  for (int i = 0; i < 3; ++i) {
    tap(*board->preBtn);
    indexes.push_back(board->currentSearchIndex());
  }
  EXPECT_EQ(indexes, (std::vector<std::ptrdiff_t>{1, 0, 0}));
  EXPECT_EQ(backgroundAt(matches[0].location), views::Color::white());

  // At the first match "<" only puts the keyboard away.
  tap(*board->searchTextField);
  ASSERT_TRUE(board->searchTextField->isEditing());
  tap(*board->preBtn);
  EXPECT_FALSE(board->searchTextField->isEditing());
  EXPECT_EQ(board->currentSearchIndex(), 0);
}

TEST_F(ConsolePanelTest, AWordFoundNowhereRemovesTheLastHighlights) {
  log({"hit one", "hit two"});
  board->show();
  advance(0);
  openSearch();
  search("hit");
  ASSERT_TRUE(board->textView->attributedText());
  board->searchTextField->setText("");
  search("zzz");
  EXPECT_TRUE(board->searchsResult().empty());
  EXPECT_FALSE(board->textView->attributedText());
  EXPECT_EQ(board->textView->text(), board->historyLogs().text());
}

TEST_F(ConsolePanelTest, ClosingTheSearchBarClearsTheSearch) {
  log({"hit one", "hit two"});
  board->show();
  advance(0);
  EXPECT_EQ(board->searchToolView->frame().size.height, 0);
  openSearch();
  EXPECT_EQ(board->searchToolView->frame().size.height, ZVConsoleBoard::kSearchBarHeight);
  EXPECT_EQ(board->textView->frame().origin.y,
            ZVConsoleBoard::kToolBarHeight + ZVConsoleBoard::kSearchBarHeight);
  search("hit");
  ASSERT_TRUE(board->textView->attributedText());

  openSearch();  // the same button closes it
  EXPECT_FALSE(board->searchBtn->isSelected());
  EXPECT_EQ(board->searchToolView->frame().size.height, 0);
  EXPECT_EQ(board->searchTextField->text(), "");
  EXPECT_TRUE(board->searchsResult().empty());
  EXPECT_FALSE(board->textView->attributedText());
  EXPECT_EQ(board->textView->text(), board->historyLogs().text());
}

TEST_F(ConsolePanelTest, OnlyTheNewestEntriesAreShownAndMatchesFollowTheirText) {
  board->show();
  advance(0);
  log({"mark one", "mark two"});
  openSearch();
  search("mark");
  ASSERT_EQ(board->searchsResult().size(), 2u);
  tap(*board->nextBtn);

  // The oldest entry leaves the history; the match in it goes, the other one moves with its text.
  for (std::size_t i = 0; i + 1 < ConsoleHistory::kMaxEntries; ++i) post("filler");
  advance(0);
  EXPECT_EQ(board->historyLogs().count(), ConsoleHistory::kMaxEntries);
  EXPECT_EQ(board->textView->text(), board->historyLogs().text());
  EXPECT_EQ(board->textView->text().find("mark one"), std::string::npos);
  EXPECT_EQ(matchedTexts(), (std::vector<std::string>{"mark"}));
  EXPECT_EQ(board->textView->text().substr(board->searchsResult()[0].location, 8), "mark two");
  EXPECT_EQ(board->currentSearchIndex(), 0);
  tap(*board->nextBtn);
  EXPECT_EQ(backgroundAt(board->searchsResult()[0].location), views::Color::white());
}

TEST_F(ConsolePanelTest, DraggingTheBarMovesThePanel) {
  board->show();
  advance(0);
  const Rect start = board->contentView->frame();
  // Between the search button and the larger-text button.
  const Point from = start.origin + Point{67, 12};
  drag(from, from + Point{50, -40});
  EXPECT_EQ(board->contentView->frame().size, start.size);
  EXPECT_NEAR(board->contentView->frame().origin.x, start.origin.x + 50, 1e-6);
  EXPECT_NEAR(board->contentView->frame().origin.y, start.origin.y - 40, 1e-6);
}

TEST_F(ConsolePanelTest, TheCornerHandleResizesWithinLimits) {
  board->show();
  advance(0);
  const Rect start = board->contentView->frame();
  struct Case {
    Point by;
    Size size;
  };
  for (const auto& c : {Case{{30, 20}, {start.size.width + 30, start.size.height + 20}},
                        Case{{-500, -500}, {220, 140}}, Case{{2000, 2000}, screen}}) {
    SCOPED_TRACE(c.by.x);
    board->contentView->setFrame(start);
    advance(0);
    const Rect handle = board->arrowView->convertRectTo(board->arrowView->bounds(), nullptr);
    EXPECT_NEAR(handle.center().x, start.origin.x + start.size.width - 10, 1e-6);
    EXPECT_NEAR(handle.center().y, start.origin.y + start.size.height - 10, 1e-6);
    drag(handle.center(), handle.center() + c.by);
    EXPECT_EQ(board->contentView->frame().origin, start.origin);
    EXPECT_NEAR(board->contentView->frame().size.width, c.size.width, 1e-6);
    EXPECT_NEAR(board->contentView->frame().size.height, c.size.height, 1e-6);
  }
}

TEST_F(ConsolePanelTest, PinchingResizesAroundTheCentreWithinLimits) {
  board->show();
  advance(0);
  const Rect start = board->contentView->frame();
  struct Case {
    double from, to;  // half the distance between the fingers
    Size size;
  };
  // Fingers close together, so that the second one landing does not look like a drag.
  for (const auto& c :
       {Case{9, 27, {screen.width, screen.height}}, Case{9, 4.5, {220, start.size.height / 2}}}) {
    board->contentView->setFrame(start);
    advance(0);
    const Point centre = start.center();
    touch(views::TouchPhase::began, centre - Point{c.from, 0}, 1);
    touch(views::TouchPhase::began, centre + Point{c.from, 0}, 2);
    for (int i = 1; i <= 10; ++i) {
      advance(1.0 / 60);
      const double half = c.from + (c.to - c.from) * (i / 10.0);
      touch(views::TouchPhase::moved, centre - Point{half, 0}, 1);
      touch(views::TouchPhase::moved, centre + Point{half, 0}, 2);
    }
    touch(views::TouchPhase::ended, centre - Point{c.to, 0}, 1);
    touch(views::TouchPhase::ended, centre + Point{c.to, 0}, 2);
    advance(0);
    const Rect now = board->contentView->frame();
    EXPECT_NEAR(now.size.width, c.size.width, 1e-6);
    EXPECT_NEAR(now.size.height, c.size.height, 1e-6);
    EXPECT_NEAR(now.center().x, centre.x, 1e-6);
    EXPECT_NEAR(now.center().y, centre.y, 1e-6);
  }
}

TEST_F(ConsolePanelTest, SearchBarHasOneTopLine) {
  ASSERT_TRUE(topBorder(*board->searchToolView));
  EXPECT_FALSE(leftBorder(*board->searchToolView));
  EXPECT_FALSE(bottomBorder(*board->searchToolView));
  EXPECT_FALSE(rightBorder(*board->searchToolView));
}

// Drawn, the panel shows the dark text area under the light bars, the current match on white.
TEST_F(ConsolePanelTest, Screenshot) {
  log({"[QXS_Net] conf answered 200", "[Point] firebase: ta_app_start",
       "[HealthKit] sync finished, 12 samples", "[Point] firebase: home_show",
       "[QXS_RemoteConfit] activated: open_guide_ab_111 = b"});
  window->rootViewController()->view()->setBackgroundColor(views::Color::white());
  board->show();
  advance(0);
  openSearch();
  search("firebase");
  tap(*board->nextBtn);
  advance(1);
  views::Renderer renderer;
  // The panel's window is drawn over the main one.
  const auto& bitmap =
      renderer.render(board->contentView->superview()->layer(), 2, views::Color::white());
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "screenshots";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(bitmap.writePNG((dir / "console_panel.png").string()));

  const Rect panel = board->contentView->frame();
  const auto bar = bitmap.colorAt(panel.origin + Point{150, 3});
  EXPECT_GT(bar.r, 0.8);
  const Rect textArea = board->textView->convertRectTo(board->textView->bounds(), nullptr);
  const auto dark =
      bitmap.colorAt({textArea.origin.x + 2, textArea.origin.y + textArea.size.height - 3});
  EXPECT_LT(dark.r, 0.4);
  const auto& current = board->searchsResult().at(1);
  const auto rects = board->textView->rectsForRange(current.location, current.length);
  ASSERT_FALSE(rects.empty());
  const Rect onScreen = board->textView->convertRectTo(rects.front(), nullptr);
  const auto highlight = bitmap.colorAt(onScreen.origin + Point{0.5, 0.5});
  EXPECT_GT(highlight.g, 0.9);
}

}  // namespace
