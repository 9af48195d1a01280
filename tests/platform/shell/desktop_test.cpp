// The desktop window, driven by events put in its queue as the desktop would deliver them. Runs
// only where a display is and TAV_DESKTOP_TESTS is set (CTest runs it under xvfb-run).

#include <gtest/gtest.h>

#include <SDL.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "platform/core/clock.h"
#include "platform/core/timer.h"
#include "platform/shell/host.h"
#include "platform/shell/shell.h"
#include "platform/views/device_profile.h"
#include "tests/platform/shell/test_application.h"

namespace shell {
namespace {

using namespace views;
using testing::Journal;

// Window coordinates of a point of the phone's screen, from the window's current size.
SDL_Point inWindow(Point p) {
  SDL_Window* w = SDL_GetWindowFromID(1);
  int ww = 0, wh = 0;
  SDL_GetWindowSize(w, &ww, &wh);
  Size phone = Screen::main().bounds().size;
  double s = std::min(ww / phone.width, wh / phone.height);
  double ox = (ww - phone.width * s) / 2, oy = (wh - phone.height * s) / 2;
  return {static_cast<int>(ox + p.x * s), static_cast<int>(oy + p.y * s)};
}

void push(SDL_Event e) {
  SDL_PushEvent(&e);
}

void mouse(Uint32 type, Uint8 button, Point at) {
  SDL_Event e{};
  e.type = type;
  e.button.windowID = 1;
  e.button.button = button;
  SDL_Point w = inWindow(at);
  e.button.x = w.x;
  e.button.y = w.y;
  push(e);
}

void key(Uint32 type, SDL_Keycode sym) {
  SDL_Event e{};
  e.type = type;
  e.key.windowID = 1;
  e.key.keysym.sym = sym;
  push(e);
}

void text(const char* t) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  e.text.windowID = 1;
  SDL_strlcpy(e.text.text, t, sizeof e.text.text);
  push(e);
}

void wheel(Point at, float dy) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.windowID = 1;
  e.wheel.preciseY = dy;
  e.wheel.y = static_cast<Sint32>(dy);
  SDL_Point w = inWindow(at);
  e.wheel.mouseX = w.x;
  e.wheel.mouseY = w.y;
  push(e);
}

// The window shows about 60 frames a second; the input comes one step a frame.
constexpr double kStepInterval = 1.0 / 60;
// Background tasks still running when the window closes expire after this instead of the
// application's two seconds.
constexpr double kShortEndGrace = 0.05;

// Closes the window as soon as the background tasks may expire, for one test.
class ShortEndGrace {
 public:
  ShortEndGrace() { setEndGraceForTesting(kShortEndGrace); }
  ~ShortEndGrace() { setEndGraceForTesting(-1); }
};

void windowEvent(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = 1;
  e.window.event = what;
  push(e);
}

TEST(DesktopTest, MouseKeysWheelAndWindowEventsReachTheApplication) {
  if (std::getenv("TAV_DESKTOP_TESTS") == nullptr || std::getenv("DISPLAY") == nullptr)
    GTEST_SKIP() << "needs a display (run by CTest under xvfb-run)";
  auto journal = std::make_shared<Journal>();
  std::shared_ptr<testing::TestApp> app;
  ShortEndGrace grace;
  // One step of input a frame, once the window is up. A step that answers false is tried again
  // the next frame.
  double wheelTurned = 0;
  std::deque<std::function<bool()>> steps = {
      [] {
        mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, {100, 122});
        return true;
      },
      [] {
        mouse(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, {100, 122});
        return true;
      },
      [] {
        key(SDL_KEYDOWN, SDLK_SPACE);  // no text field focused: the finger
        return true;
      },
      [] {
        key(SDL_KEYUP, SDLK_SPACE);
        return true;
      },
      [] {
        mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, {200, 400});
        return true;
      },
      [] {
        mouse(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, {200, 400});
        return true;
      },
      [&] {
        wheel({200, 560}, -3);
        wheelTurned = core::Clock::real().now();
        return true;
      },
      // The wheel rests a quarter of a second, on the real clock however late the frames come:
      // its drag is let go.
      [&] { return core::Clock::real().now() - wheelTurned >= 0.25; },
      [] {
        mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, {40, 720});
        mouse(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, {40, 720});
        return true;
      },
      [] {
        text("7");
        key(SDL_KEYDOWN, SDLK_BACKSPACE);
        text("4");
        text(" ");  // typed, not a finger, while the field has the keyboard
        text("2");
        key(SDL_KEYDOWN, SDLK_RETURN);
        return true;
      },
      [] {
        windowEvent(SDL_WINDOWEVENT_MINIMIZED);
        return true;
      },
      [] {
        windowEvent(SDL_WINDOWEVENT_RESTORED);
        return true;
      },
      [] {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        push(quit);
        return true;
      },
  };
  std::shared_ptr<core::Timer> ticker;
  std::string fieldText;
  std::string argv0 = "shell_tests";
  char* argv[] = {argv0.data()};
  int status = shell::run(1, argv, [&](Host& host) {
    testing::declareTestScene(journal);
    host.setFingerHandler(
        [journal](bool on) { journal->push_back(on ? "finger on" : "finger off"); });
    ticker = core::Timer::scheduled(kStepInterval, true, [&](core::Timer& t) {
      if (steps.empty()) {
        t.invalidate();
        return;
      }
      if (!steps.front()()) return;
      steps.pop_front();
      auto scene = Application::shared().connectedScenes();
      if (!scene.empty())
        if (auto ts = std::dynamic_pointer_cast<testing::TestScene>(scene.front()->delegate()))
          fieldText = ts->screen->field->text;
    });
    app = std::make_shared<testing::TestApp>(journal);
    return app;
  });
  ticker.reset();
  DeviceProfile::resetCurrent();
  EXPECT_EQ(status, 0);
  // The application's own two-second timer runs on the real clock here; where it falls among
  // the input is not the point.
  std::erase(*journal, "timer");
  EXPECT_EQ(fieldText, "4 2⏎");
  EXPECT_EQ(*journal,
            (Journal{"launched", "foreground", "pressed", "finger on", "finger off", "finger on",
                     "finger off", "panned 0 -120", "background", "foreground",
                     // closing: the background, the reports expire, the end
                     "background", "task expired", "task expired", "terminate"}));
}

TEST(DesktopTest, AScriptRunsInTheWindowAndClosesItAtItsEnd) {
  if (std::getenv("TAV_DESKTOP_TESTS") == nullptr || std::getenv("DISPLAY") == nullptr)
    GTEST_SKIP() << "needs a display (run by CTest under xvfb-run)";
  auto dir = std::filesystem::temp_directory_path() /
             ("shell_desktop_script_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string script = (dir / "window.script").string();
  std::ofstream(script) << "tap Press\nwait 0.2\nmark pressed once\nscreenshot "
                        << (dir / "shot.png").string() << "\nexpect-text Nowhere\nmark never\n";
  auto journal = std::make_shared<Journal>();
  ShortEndGrace grace;
  std::string argv0 = "shell_tests", flag = "--script";
  char* argv[] = {argv0.data(), flag.data(), script.data()};
  ::testing::internal::CaptureStderr();
  int status = shell::run(3, argv, [&](Host& host) {
    testing::declareTestScene(journal);
    host.addScriptCommand("mark", [journal](std::string_view what) -> std::optional<std::string> {
      journal->push_back("mark " + std::string(what));
      return std::nullopt;
    });
    return std::make_shared<testing::TestApp>(journal);
  });
  std::string err = ::testing::internal::GetCapturedStderr();
  DeviceProfile::resetCurrent();
  // The failing line stops the script with its number, and the window closes as a user would.
  EXPECT_EQ(status, 1);
  EXPECT_NE(err.find(":5: expect-text"), std::string::npos) << err;
  std::erase(*journal, "timer");
  ASSERT_GE(journal->size(), 5u);
  EXPECT_EQ(Journal(journal->begin(), journal->begin() + 4),
            (Journal{"launched", "foreground", "pressed", "mark pressed once"}));
  EXPECT_EQ(journal->back(), "terminate");
  EXPECT_EQ(std::count(journal->begin(), journal->end(), "mark never"), 0);
  EXPECT_TRUE(std::filesystem::exists(dir / "shot.png"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace shell
