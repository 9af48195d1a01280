/*
 * Supplies an application whose behaviour can be read back as a list of strings. Launching records
 * the settings the process runs under, connecting the scene builds the window and its screen, and
 * touches, timers and lifecycle calls then append to one journal. That journal is shared by
 * pointer between the delegates, the views and the test, so it can be read after the application
 * is gone. The field and the network label show their state as text on screen instead. The scene
 * must be declared in the manifest for the application to create it.
 */
#pragma once

// The application the shell tests run: a screen with a button, a button found by identifier, a
// pad that reports where it was touched, a pan area, a text field and a network label; its
// delegates write what happens into a journal.

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/camera/device.h"
#include "platform/core/date.h"
#include "platform/core/dispatch_queue.h"
#include "platform/core/locale.h"
#include "platform/core/time_zone.h"
#include "platform/core/timer.h"
#include "platform/net/path_monitor.h"
#include "platform/system/device_info.h"
#include "platform/views/application.h"
#include "platform/views/button.h"
#include "platform/views/gesture_recognizer.h"
#include "platform/views/keyboard.h"
#include "platform/views/label.h"
#include "platform/views/turnable_rows.h"
#include "platform/views/window.h"

namespace shell::testing {

using namespace views;
using Journal = std::vector<std::string>;

// A minimal text field: a tap focuses it, typed keys go into its text.
class Field : public View, public KeyInput {
 public:
  const char* className() const override { return "Field"; }
  // The prefix tells the field from other views that show the same text: after typing 72 it reads
  // "field:72".
  std::optional<std::string> textContent() const override { return "field:" + text; }
  bool canBecomeFirstResponder() const override { return true; }
  bool hasText() const override { return !text.empty(); }
  void insertText(const std::string& t) override { text += t; }
  void paste(const std::string& t) override { text += t; }
  void deleteBackward() override {
    if (!text.empty()) text.pop_back();
  }
  // A return leaves a visible sign, so a test can tell that the key was pressed.
  void pressReturn() override { text += "⏎"; }
  void moveCaret(int) override {}
  void touchesEnded(const TouchSet&, const Event&) override { becomeFirstResponder(); }
  std::string text;
};

// Records taps and lifts inside its bounds with where they were.
class Pad : public Control {
 public:
  explicit Pad(std::shared_ptr<Journal> j) : journal(std::move(j)) {}
  // The position is in the pad's own coordinates and loses its fraction. The pad's frame starts at
  // y 300, so a touch at (100, 350) in the screen's view is journaled as "pad 100 50".
  void touchesEnded(const TouchSet& touches, const Event& event) override {
    Point p = touches.front()->location(this);
    journal->push_back("pad " + std::to_string(static_cast<int>(p.x)) + " " +
                       std::to_string(static_cast<int>(p.y)));
    // The base class still gets the touch, after the journal line is written, so the pad goes on
    // working as a control.
    Control::touchesEnded(touches, event);
  }
  std::shared_ptr<Journal> journal;
};

// A wheel of five rows that takes a third of a second to turn and journals the row it rests on.
class Dial : public View, public TurnableRows {
 public:
  explicit Dial(std::shared_ptr<Journal> j) : journal(std::move(j)) {}
  int turnableRowCount() const override { return 5; }
  // The dial counts as turning from this call until the timer fires, and the row is journaled only
  // then. A test that finds "dial row 3" therefore knows the turn was waited for. The callback
  // uses `this`, so the dial has to live until the timer is done.
  void turnToRow(int row) override {
    turning = true;
    // The 1.0 matters: 1 / 3 in integers would be a delay of zero.
    timer = core::Timer::scheduled(1.0 / 3, false, [this, row](core::Timer&) {
      turning = false;
      journal->push_back("dial row " + std::to_string(row));
    });
  }
  bool isTurning() const override { return turning; }
  std::shared_ptr<Journal> journal;
  std::shared_ptr<core::Timer> timer;
  bool turning = false;
};

// Lays its views out at fixed frames that do not overlap, so that a touch at given coordinates
// reaches one known view. The member pointers to views are null until viewDidLoad has run.
class TestScreen : public ViewController {
 public:
  explicit TestScreen(std::shared_ptr<Journal> j) : journal(std::move(j)) {}
  void viewDidLoad() override {
    // A screenshot can be checked for this colour: as 0xRRGGBB it is 0x0AC81E.
    view()->setBackgroundColor(Color::rgb255(10, 200, 30));
    auto press = Button::make();
    press->setTitle("Press");
    press->setFrame({20, 100, 200, 44});
    // The handlers here capture the journal and not the screen. The screen holds its views and
    // they hold the handlers, so a strong pointer back to the screen would keep all of them alive
    // for good.
    press->addAction(control_event::touchUpInside,
                     [j = journal](Control&) { j->push_back("pressed"); });
    view()->addSubview(press);
    auto byId = Button::make();
    byId->setTitle("Second");
    byId->setAccessibilityIdentifier("by-id");
    byId->setFrame({20, 160, 200, 44});
    byId->addAction(control_event::touchUpInside,
                    [j = journal](Control&) { j->push_back("pressed by id"); });
    view()->addSubview(byId);
    auto pad = std::make_shared<Pad>(journal);
    pad->setFrame({0, 300, 402, 150});
    view()->addSubview(pad);
    auto panArea = View::make({0, 470, 402, 200});
    panArea->addGestureRecognizer(PanGestureRecognizer::make([j = journal](GestureRecognizer& g) {
      // Only the end of a pan is journaled, so one drag gives one line with its whole translation.
      // Fractions are cut toward zero: -12.7 becomes -12.
      if (g.state() != GestureState::ended) return;
      auto& pan = static_cast<PanGestureRecognizer&>(g);
      Point t = pan.translation(nullptr);
      j->push_back("panned " + std::to_string(static_cast<int>(t.x)) + " " +
                   std::to_string(static_cast<int>(t.y)));
    }));
    view()->addSubview(panArea);
    field = std::make_shared<Field>();
    field->setFrame({20, 700, 300, 40});
    view()->addSubview(field);
    dial = std::make_shared<Dial>(journal);
    dial->setFrame({250, 160, 100, 44});
    dial->setAccessibilityIdentifier("dial");
    view()->addSubview(dial);
    auto hold = Label::make({20, 220, 200, 44});
    hold->setText("Hold me");
    // The recogniser below depends on touches reaching the label, so interaction is switched on
    // explicitly.
    hold->setUserInteractionEnabled(true);
    hold->addGestureRecognizer(
        LongPressGestureRecognizer::make([j = journal](GestureRecognizer& g) {
          // The two moments are journaled apart, so a test can see that the hold was recognised
          // before the finger was lifted. A hold that begins and is then cancelled leaves only
          // "held".
          if (g.state() == GestureState::began) j->push_back("held");
          if (g.state() == GestureState::ended) j->push_back("held and lifted");
        }));
    view()->addSubview(hold);
    network = Label::make({20, 760, 300, 30});
    // The question mark stays until the monitor first reports, which keeps "nothing heard yet"
    // distinct from "off".
    network->setText("network: ?");
    view()->addSubview(network);
  }
  std::shared_ptr<Journal> journal;
  std::shared_ptr<Field> field;
  std::shared_ptr<Dial> dial;
  std::shared_ptr<Label> network;
};

// Owns the window, the screen and the network monitor for as long as the scene lives.
class TestScene : public SceneDelegate {
 public:
  explicit TestScene(std::shared_ptr<Journal> j) : journal(std::move(j)) {}
  void sceneWillConnect(Scene& scene, SceneSession&, const SceneConnectionOptions&) override {
    // The static cast relies on the scene being a WindowScene; declareTestScene registers this
    // delegate for the window role.
    window = Window::make(std::static_pointer_cast<WindowScene>(scene.shared_from_this()));
    screen = std::make_shared<TestScreen>(journal);
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    monitor = net::PathMonitor::make();
    // The handler looks the screen up weakly, so the monitor does not keep it alive and a late
    // report is ignored. It writes to the network label, which exists only once the screen's view
    // has loaded.
    std::weak_ptr<TestScreen> weak = screen;
    monitor->setPathUpdateHandler([weak](const net::NetworkPath& path) {
      if (auto s = weak.lock())
        s->network->setText(path.status == net::NetworkPath::Status::kSatisfied ? "network: on"
                                                                                : "network: off");
    });
    // The handler is set before the start so that the first report finds it, and it runs on the
    // main queue because it changes a label.
    monitor->start(core::DispatchQueue::main());
  }
  std::shared_ptr<Journal> journal;
  std::shared_ptr<Window> window;
  std::shared_ptr<TestScreen> screen;
  std::shared_ptr<net::PathMonitor> monitor;
};

// Keeps what it saw at launch in public members, so a test can compare them with the options it
// passed even after the run has put the process's settings back.
class TestApp : public ApplicationDelegate {
 public:
  explicit TestApp(std::shared_ptr<Journal> j) : journal(std::move(j)) {}
  bool didFinishLaunching(Application&, const LaunchOptions&) override {
    journal->push_back("launched");
    languages = core::Locale::preferredLanguages();
    model = sys::DeviceInfo::modelIdentifier();
    const char* home = std::getenv("TAVRILLON_HOME");
    // An unset variable is stored as an empty string, since a std::string cannot be built from a
    // null pointer.
    dataDir = home != nullptr ? home : "";
    cameras = camera::CameraSystem::shared()->devices().size();
    screenSize = views::Screen::main().bounds().size;
    timeZone = core::TimeZone::currentIdentifier();
    launchDate = core::Date::now();
    // Fires once, two seconds after launch, so "timer" in the journal shows that the run got that
    // far.
    timer =
        core::Timer::scheduled(2, false, [j = journal](core::Timer&) { j->push_back("timer"); });
    return true;
  }
  void didEnterBackground(Application& app) override {
    journal->push_back("background");
    // The expiry handler needs the identifier that beginBackgroundTask has yet to return. Both
    // sides share this box, which is filled when the call returns. Nothing else here ends the
    // task, so "task expired" appears once the time allowed in the background runs out.
    auto id = std::make_shared<BackgroundTaskIdentifier>();
    *id = app.beginBackgroundTask("report", [j = journal, id, &app] {
      j->push_back("task expired");
      app.endBackgroundTask(*id);
    });
  }
  void willEnterForeground(Application&) override { journal->push_back("foreground"); }
  void willTerminate(Application&) override { journal->push_back("terminate"); }

  std::shared_ptr<Journal> journal;
  std::shared_ptr<core::Timer> timer;
  std::vector<std::string> languages;
  std::string model;
  std::string dataDir;
  std::size_t cameras = 0;
  Size screenSize;
  std::string timeZone;
  core::Date launchDate;
};

// Declares the test scene as the application's default configuration.
inline void declareTestScene(const std::shared_ptr<Journal>& journal) {
  // Each call of the factory makes a new TestScene, and all of them write to the same journal,
  // which the lambda keeps alive.
  SceneManifest manifest;
  manifest.configurations.push_back({kDefaultSceneConfigurationName,
                                     SceneSessionRole::windowApplication,
                                     [journal] { return std::make_shared<TestScene>(journal); }});
  Application::shared().setSceneManifest(manifest);
}

}  // namespace shell::testing
