/*
 * Exercises the two commands that addConsoleCommands registers on a shell host: the F12 key, which
 * toggles the console, and the script line "console", which shows it and leaves it shown when run
 * again. The fixture looks a command up on the host, calls it directly and then reads the outcome
 * from the shared ZVConsoleBoard.
 */
#include "application/console_commands.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/core/run_loop.h"
#include "platform/views/application.h"
#include "platform/views/view_controller.h"
#include "platform/views/window.h"
#include "ui/console_board.h"

namespace {

class ConsoleCommands : public ::testing::Test {
 protected:
  ConsoleCommands() {
    // Both shared objects are dropped before the window is made, so that a console left open by
    // another test cannot turn the first F12 into a hide.
    views::Application::resetShared();
    ZVConsoleBoard::resetShared();
    window = views::Window::make();
    window->setRootViewController(std::make_shared<views::ViewController>());
    window->makeKeyAndVisible();
    addConsoleCommands(host);
  }
  ~ConsoleCommands() override {
    ZVConsoleBoard::resetShared();
    window.reset();
    views::Application::resetShared();
    core::RunLoop::main().discardPending();
  }
  void press(const char* key) {
    const auto* action = host.keyCommand(key);
    // A fatal assertion returns from this helper alone: it keeps the null command from being
    // called, but the test body carries on.
    ASSERT_TRUE(action) << key << " does nothing";
    (*action)();
  }
  void runLine(const char* word) {
    const auto* command = host.scriptCommand(word);
    ASSERT_TRUE(command) << word << " is no script line";
    EXPECT_EQ((*command)(""), std::nullopt);
  }

  shell::Host host{shell::Host::Mode::desktop, {"tavrillon"}};
  std::shared_ptr<views::Window> window;
};

TEST_F(ConsoleCommands, F12ShowsTheConsoleAndHidesItAgain) {
  press("F12");
  EXPECT_TRUE(ZVConsoleBoard::borad()->isShown());
  press("F12");
  EXPECT_FALSE(ZVConsoleBoard::borad()->isShown());
  press("F12");
  EXPECT_TRUE(ZVConsoleBoard::borad()->isShown());
}

TEST_F(ConsoleCommands, TheScriptLineShowsTheConsoleWhateverItsState) {
  runLine("console");
  EXPECT_TRUE(ZVConsoleBoard::borad()->isShown());
  runLine("console");
  EXPECT_TRUE(ZVConsoleBoard::borad()->isShown());
  // Closed by its own button (or F12), the line brings it back.
  ZVConsoleBoard::borad()->close();
  runLine("console");
  EXPECT_TRUE(ZVConsoleBoard::borad()->isShown());
}

}  // namespace
