/*
 * Keeps a running set of sample ids up to date from change notices. makeWatchingApp registers a
 * scene, whose delegate shows the screen and then starts its queries. The observer query only
 * signals that something changed; each signal runs an anchored query from the last anchor, which
 * brings the additions and deletions since then. Results are applied on the main queue, where the
 * labels are updated.
 */
#pragma once

// An application over the health store for headless runs of the shell: it watches heart rate
// with an observer query and an anchored query as a syncing application does, shows how many
// samples it holds, and asks for access when its button is tapped.

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/core/dispatch_queue.h"
#include "platform/healthstore/health_store.h"
#include "platform/views/application.h"
#include "platform/views/button.h"
#include "platform/views/label.h"
#include "platform/views/window.h"

namespace healthstore::testing {

// Must be owned by a shared_ptr, since start() and askAccess() call shared_from_this(). start()
// also has to come before askAccess(), because it creates the store that the request goes through.
class WatchingScreen : public views::ViewController {
 public:
  void viewDidLoad() override {
    view()->setBackgroundColor(views::Color::rgb255(240, 240, 245));
    count = views::Label::make({20, 100, 360, 30});
    count->setText("heart-rate samples: ?");
    view()->addSubview(count);
    answer = views::Label::make({20, 140, 360, 30});
    answer->setText("access: not asked");
    view()->addSubview(answer);
    auto ask = views::Button::make();
    ask->setTitle("Connect Health");
    ask->setTitleColor(views::Color::systemBlue());
    ask->setFrame({20, 200, 200, 44});
    ask->addAction(views::control_event::touchUpInside, [this](views::Control&) { askAccess(); });
    view()->addSubview(ask);
  }

  void start() {
    store = std::make_shared<HealthStore>();
    const SampleType heartRate = *SampleType::quantityType(kHeartRate);
    // The screen owns the store, so a handler holding the screen strongly could keep both alive;
    // each handler locks this weak pointer when it runs instead.
    std::weak_ptr<WatchingScreen> weak =
        std::static_pointer_cast<WatchingScreen>(shared_from_this());
    store->execute(std::make_shared<ObserverQuery>(
        heartRate, std::nullopt,
        [weak, heartRate](std::shared_ptr<ObserverQuery>, std::function<void()> done,
                          std::optional<Error>) {
          auto self = weak.lock();
          // done is called even when the screen is gone, so the observer's notice is still
          // acknowledged.
          if (!self) return done();
          // The anchor is empty until a first reply brings one, so the first query starts from the
          // beginning and later ones ask for changes only.
          self->store->execute(std::make_shared<AnchoredObjectQuery>(
              heartRate, std::nullopt, self->anchor, kObjectQueryNoLimit,
              [weak, done](std::shared_ptr<AnchoredObjectQuery>, SampleList samples,
                           std::vector<DeletedObject> deleted, std::optional<QueryAnchor> next,
                           std::optional<Error>) {
                core::DispatchQueue::main()->async([weak, samples, deleted, next] {
                  auto self = weak.lock();
                  if (!self) return;
                  // Ids are unique in the set, so a sample delivered twice counts once. Deletions
                  // come after additions, so an id in both lists ends up absent: 3 held, 2 new and
                  // 1 of those deleted gives 4.
                  for (const auto& s : samples) self->held.insert(s->uuid());
                  for (const auto& d : deleted) self->held.erase(d.uuid);
                  // A reply without an anchor, as a failed query may give, keeps the old one, and
                  // the next signal asks again from the same point.
                  if (next) self->anchor = next;
                  self->count->setText("heart-rate samples: " + std::to_string(self->held.size()));
                });
                // Called once the update is queued, without waiting for the main queue to apply
                // it.
                done();
              }));
        }));
  }

  void askAccess() {
    std::vector<SampleType> share, read;
    for (const char* t :
         {kHeartRate, kBloodPressureSystolic, kBloodPressureDiastolic, kBloodGlucose}) {
      share.push_back(*SampleType::withIdentifier(t));
    }
    for (const auto& t : SampleType::all()) {
      // Correlation types are left out of the read request; blood pressure is covered by its
      // systolic and diastolic types.
      if (!t.isCorrelation()) read.push_back(t);
    }
    std::weak_ptr<WatchingScreen> weak =
        std::static_pointer_cast<WatchingScreen>(shared_from_this());
    store->requestAuthorization(share, read, [weak](bool success, std::optional<Error> error) {
      core::DispatchQueue::main()->async([weak, success, error] {
        if (auto self = weak.lock()) {
          // The error is tested first, so "dismissed" means success was false with no error.
          // "Answered" says the request was completed, not that access was granted.
          self->answer->setText(error     ? "access: " + error->localizedDescription
                                : success ? "access: answered"
                                          : "access: dismissed");
        }
      });
    });
  }

  std::shared_ptr<HealthStore> store;
  std::optional<QueryAnchor> anchor;
  std::set<std::string> held;
  std::shared_ptr<views::Label> count;
  std::shared_ptr<views::Label> answer;
};

class WatchingScene : public views::SceneDelegate {
 public:
  void sceneWillConnect(views::Scene& scene, views::SceneSession&,
                        const views::SceneConnectionOptions&) override {
    window =
        views::Window::make(std::static_pointer_cast<views::WindowScene>(scene.shared_from_this()));
    screen = std::make_shared<WatchingScreen>();
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    // Runs after the window is shown because query results write to the count label, which
    // viewDidLoad creates.
    screen->start();
  }
  std::shared_ptr<views::Window> window;
  std::shared_ptr<WatchingScreen> screen;
};

class WatchingApp : public views::ApplicationDelegate {
 public:
  bool didFinishLaunching(views::Application&, const views::LaunchOptions&) override {
    return true;
  }
};

// Sets the manifest on the shared application as a side effect, besides returning the delegate.
// The lambda builds a new WatchingScene at each call, so scenes do not share a window or screen.
inline std::shared_ptr<views::ApplicationDelegate> makeWatchingApp() {
  views::SceneManifest manifest;
  manifest.configurations.push_back({views::kDefaultSceneConfigurationName,
                                     views::SceneSessionRole::windowApplication,
                                     [] { return std::make_shared<WatchingScene>(); }});
  views::Application::shared().setSceneManifest(manifest);
  return std::make_shared<WatchingApp>();
}

}  // namespace healthstore::testing
