#include <SDL.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/run_loop.h"
#include "platform/net/path_monitor.h"
#include "platform/shell/compositor.h"
#include "platform/shell/driver.h"
#include "platform/shell/runner.h"
#include "platform/shell/script.h"
#include "platform/shell/sdl_audio.h"
#include "platform/system/audio_player.h"
#include "platform/views/application.h"
#include "platform/views/keyboard.h"
#include "platform/views/screen.h"
#include "platform/views/window.h"

namespace shell::detail {
namespace {

constexpr int kMouseFinger = 1;
constexpr int kWheelFinger = 2;
// A wheel turn drags this far a notch; the drag is let go once the wheel rests this long.
constexpr double kWheelStep = 40;
constexpr double kWheelRest = 0.08;
constexpr double kFrameInterval = 1.0 / 60;

double now() {
  return core::Clock::real().now();
}

// SDL's input-method support looks for the session bus, and on a desktop without one the bus
// library keeps what it made of the failed attempts for the life of the process. Those blocks
// are no leak of ours, so the leak checker of sanitised builds does not count what is allocated
// inside SDL's own calls (the application's code never runs inside them).
class SystemAllocations {
 public:
  SystemAllocations() {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_disable();
#endif
  }
  ~SystemAllocations() {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
  }
  SystemAllocations(const SystemAllocations&) = delete;
  SystemAllocations& operator=(const SystemAllocations&) = delete;
};

bool poll(SDL_Event& e) {
  SystemAllocations pause;
  return SDL_PollEvent(&e) != 0;
}

// The phone's screen in a desktop window: the window keeps the phone's proportions and the
// picture is scaled to fill it (letterboxed when the user makes it another shape).
class DesktopWindow {
 public:
  bool open(const std::string& title) {
    views::Size phone = views::Screen::main().bounds().size;
    SDL_Rect usable{0, 0, 1280, 800};
    SDL_GetDisplayUsableBounds(0, &usable);
    double fit = std::min({2.0, 0.92 * usable.h / phone.height, 0.92 * usable.w / phone.width});
    fit = std::max(fit, 0.25);
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               static_cast<int>(std::lround(phone.width * fit)),
                               static_cast<int>(std::lround(phone.height * fit)),
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_ == nullptr) return false;
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    return renderer_ != nullptr;
  }

  ~DesktopWindow() {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
  }

  Uint32 id() const { return SDL_GetWindowID(window_); }

  // A point of the window (in window coordinates) on the phone's screen.
  views::Point toScreen(int x, int y) const {
    views::Size phone = views::Screen::main().bounds().size;
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    double s = std::min(w / phone.width, h / phone.height);
    double ox = (w - phone.width * s) / 2, oy = (h - phone.height * s) / 2;
    return {(x - ox) / s, (y - oy) / s};
  }

  void present() {
    views::Size phone = views::Screen::main().bounds().size;
    int pw = 0, ph = 0;
    SDL_GetRendererOutputSize(renderer_, &pw, &ph);
    double s = std::min(pw / phone.width, ph / phone.height);
    if (!(s > 0)) return;
    const gfx::Bitmap& frame = compositor_.render(s);
    SystemAllocations pause;
    int tw = frame.pixelWidth(), th = frame.pixelHeight();
    if (texture_ == nullptr || tw != textureW_ || th != textureH_) {
      if (texture_ != nullptr) SDL_DestroyTexture(texture_);
      // Cairo's native-endian ARGB32 is SDL's ARGB8888.
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                   tw, th);
      textureW_ = tw;
      textureH_ = th;
    }
    if (texture_ == nullptr) return;
    SDL_UpdateTexture(texture_, nullptr, cairo_image_surface_get_data(frame.surface()),
                      cairo_image_surface_get_stride(frame.surface()));
    SDL_SetRenderDrawColor(renderer_, 24, 24, 24, 255);
    SDL_RenderClear(renderer_);
    SDL_Rect dst{(pw - tw) / 2, (ph - th) / 2, tw, th};
    SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
    SDL_RenderPresent(renderer_);
  }

 private:
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureW_ = 0, textureH_ = 0;
  Compositor compositor_;
};

// Mouse, wheel and keyboard as the phone's fingers and keyboard.
class InputMapper {
 public:
  InputMapper(DesktopWindow& window, Host& host) : window_(window), host_(host) {}

  // True when the event may have changed what the screen shows.
  bool handle(const SDL_Event& e) {
    auto& app = views::Application::shared();
    switch (e.type) {
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT) {
          mouseDown_ = true;
          app.dispatchTouch(views::TouchPhase::began, kMouseFinger,
                            window_.toScreen(e.button.x, e.button.y));
        } else if (e.button.button == SDL_BUTTON_RIGHT) {
          host_.setFinger(true);
        }
        return true;
      case SDL_MOUSEMOTION:
        if (!mouseDown_) return false;
        app.dispatchTouch(views::TouchPhase::moved, kMouseFinger,
                          window_.toScreen(e.motion.x, e.motion.y));
        return true;
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT && mouseDown_) {
          mouseDown_ = false;
          app.dispatchTouch(views::TouchPhase::ended, kMouseFinger,
                            window_.toScreen(e.button.x, e.button.y));
        } else if (e.button.button == SDL_BUTTON_RIGHT) {
          host_.setFinger(false);
        }
        return true;
      case SDL_MOUSEWHEEL:
        wheel(e.wheel);
        return true;
      case SDL_TEXTINPUT:
        if (auto* input = views::currentKeyInput()) input->insertText(e.text.text);
        return true;
      case SDL_KEYDOWN:
        return key(e.key, true);
      case SDL_KEYUP:
        return key(e.key, false);
      default:
        return false;
    }
  }

  // Lets a wheel drag go once the wheel has rested.
  bool tick() {
    if (!wheelActive_ || now() - lastWheel_ < kWheelRest) return false;
    wheelActive_ = false;
    views::Application::shared().dispatchTouch(views::TouchPhase::ended, kWheelFinger, wheelAt_);
    return true;
  }

 private:
  void wheel(const SDL_MouseWheelEvent& w) {
    auto& app = views::Application::shared();
    if (!wheelActive_) {
      wheelAt_ = window_.toScreen(w.mouseX, w.mouseY);
      app.dispatchTouch(views::TouchPhase::began, kWheelFinger, wheelAt_);
      wheelActive_ = true;
    }
    // Turning the wheel away from the user shows what lies above, as a finger moving down does;
    // to the right shows what lies to the right, as a finger moving left does.
    double flip = w.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
    wheelAt_ =
        wheelAt_ + views::Point{-w.preciseX * flip * kWheelStep, w.preciseY * flip * kWheelStep};
    app.dispatchTouch(views::TouchPhase::moved, kWheelFinger, wheelAt_);
    lastWheel_ = now();
  }

  bool key(const SDL_KeyboardEvent& k, bool down) {
    SDL_Keycode sym = k.keysym.sym;
    views::KeyInput* input = views::currentKeyInput();
    if (sym == SDLK_SPACE && input == nullptr) {
      // With no text field focused, the space bar held down is a finger on the lens.
      if (k.repeat == 0) host_.setFinger(down);
      return true;
    }
    if (!down) return false;
    if (input != nullptr) {
      switch (sym) {
        case SDLK_BACKSPACE:
          input->deleteBackward();
          return true;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
          input->pressReturn();
          return true;
        case SDLK_LEFT:
          input->moveCaret(-1);
          return true;
        case SDLK_RIGHT:
          input->moveCaret(1);
          return true;
        case SDLK_v:
          if ((k.keysym.mod & KMOD_CTRL) != 0) {
            if (char* clip = SDL_GetClipboardText()) {
              input->paste(clip);
              SDL_free(clip);
            }
            return true;
          }
          break;
        default:
          break;
      }
    }
    if (k.repeat == 0)
      if (const auto* command = host_.keyCommand(SDL_GetKeyName(sym))) {
        (*command)();
        return true;
      }
    return false;
  }

  DesktopWindow& window_;
  Host& host_;
  bool mouseDown_ = false;
  bool wheelActive_ = false;
  views::Point wheelAt_;
  double lastWheel_ = 0;
};

// The run in the desktop window, one turn of the main loop at a time: the window's events, the
// work that has fallen due and a frame when something changed. A script moves time by letting
// the window run for that long on the real clock.
class DesktopSession final : public Session {
 public:
  DesktopSession(DesktopWindow& window, Host& host)
      : Session(host), window_(window), input_(window, host) {}

  // False once the window has been closed or the application has asked to quit.
  bool running() const { return running_; }

  void turn() {
    views::Application& app = views::Application::shared();
    SDL_Event e;
    while (poll(e)) {
      if (e.type == SDL_QUIT) {
        running_ = false;
      } else if (e.type == SDL_WINDOWEVENT && e.window.windowID == window_.id()) {
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            running_ = false;
            break;
          case SDL_WINDOWEVENT_MINIMIZED:
            app.enterBackground();
            break;
          case SDL_WINDOWEVENT_RESTORED:
            app.enterForeground();
            dirty_ = true;
            break;
          default:
            dirty_ = true;  // exposed, resized, shown
        }
      } else {
        dirty_ |= input_.handle(e);
      }
    }
    dirty_ |= input_.tick();
    // Within a frame's time: timers whose work outlasts their interval would otherwise keep
    // the window from its events, its frames and its script for good.
    dirty_ |= core::RunLoop::main().runPendingFor(kFrameInterval) > 0;
    if (host().quitRequested()) running_ = false;
    bool animating = Compositor::animationsRunning();
    double t = now();
    if ((dirty_ || animating) && app.applicationState() != views::ApplicationState::background &&
        t - lastFrame_ >= kFrameInterval * 0.9) {
      window_.present();
      lastFrame_ = t;
      dirty_ = false;
    }
    // Sleep until an event comes, a little at a time so that timers and work posted from
    // other threads are picked up promptly.
    SystemAllocations pause;
    SDL_WaitEventTimeout(nullptr, animating ? 4 : 8);
  }

  // At least one turn, then turns until `seconds` of real time have passed.
  void advance(double seconds) override {
    double until = now() + seconds;
    do {
      turn();
      for (const auto& w : views::Application::shared().visibleWindows()) w->layoutIfNeeded();
    } while (running_ && now() < until);
  }
  void setNetworkAvailable(bool available) override {
    // From the first network line on, the script decides what the application sees.
    if (!network_) network_.emplace(net::PathMonitor::systemPath());
    network_->playSatisfied(available);
    advance(0);
  }

 private:
  DesktopWindow& window_;
  InputMapper input_;
  std::optional<net::PathMonitor::TestingScope> network_;
  bool running_ = true;
  bool dirty_ = true;
  double lastFrame_ = -1;
};

}  // namespace

int runDesktop(const Options& options, Host& host, const ApplicationFactory& factory) {
  // The application decides about the idle timer itself; SDL would otherwise hold the
  // desktop's screen saver off over the session bus for the whole run.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // SIGINT and SIGTERM are the shell's, as headless (quit_signals.h).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  int started = 0;
  {
    SystemAllocations pause;
    started = SDL_Init(SDL_INIT_VIDEO);
  }
  if (started != 0) {
    std::fprintf(stderr, "no display for a window (%s); run with --headless --script FILE\n",
                 SDL_GetError());
    return 2;
  }
  // Without a display SDL falls back to drawing into memory, where nobody would see the window;
  // that is only wanted when asked for by name.
  const char* driver = SDL_GetCurrentVideoDriver();
  std::string_view chosen = driver != nullptr ? driver : "";
  if (SDL_getenv("SDL_VIDEODRIVER") == nullptr && (chosen == "offscreen" || chosen == "dummy")) {
    std::fprintf(stderr, "no display for a window; run with --headless --script FILE\n");
    SystemAllocations pause;
    SDL_Quit();
    return 2;
  }
  int status = 0;
  {
    std::string title = options.rest.empty()
                            ? "Phone"
                            : std::filesystem::path(options.rest.front()).filename().string();
    DesktopWindow window;
    bool opened = false;
    {
      SystemAllocations pause;
      opened = window.open(title);
      SDL_StartTextInput();
    }
    if (!opened) {
      std::fprintf(stderr, "cannot open a window: %s\n", SDL_GetError());
      SDL_Quit();
      return 2;
    }
    // Audio players sound through the window's loudspeaker while it is open.
    sys::AudioOutput::install(makeSdlAudioOutput());
    DesktopSession session(window, host);
    std::shared_ptr<views::ApplicationDelegate> delegate = factory ? factory(host) : nullptr;
    // The application's own script words exist once the factory has run.
    std::optional<std::vector<ScriptLine>> script;
    if (!options.script.empty()) {
      script = loadScript(options.script, host, status);
    }
    if (status == 0) {
      views::Application::shared().launch(delegate);
      if (script) {
        // The window shows the run as a user would see it and closes when the script ends.
        session.advance(0);
        for (const ScriptLine& line : *script) {
          if (line.command == "quit" || !session.running()) break;
          if (std::optional<ScriptFailure> failure = runScript({line}, session)) {
            std::fprintf(stderr, "%s:%d: %s\n", options.script.c_str(), failure->line,
                         failure->message.c_str());
            status = 1;
            break;
          }
        }
      } else {
        while (session.running()) session.turn();
      }
    }
    endApplication(
        [](double s) {
          double until = now() + s;
          while (now() < until) {
            core::RunLoop::main().runPending();
            SystemAllocations pause;
            SDL_PumpEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
        },
        endGrace());
    SystemAllocations pause;
    sys::AudioOutput::install(nullptr);
    SDL_StopTextInput();
  }
  SystemAllocations pause;
  SDL_Quit();
  return status;
}

}  // namespace shell::detail
