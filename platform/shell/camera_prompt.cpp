/*
 * Puts up the camera-access alert when the camera code asks for one, and passes back a single yes
 * or no. The constructor registers a presenter that calls show, which builds the alert and its
 * window. A tap and a scripted answer both end in the button's action, which closes the prompt and
 * then reports the choice. The presenter, the buttons and the presentation's completion reach the
 * shared State through weak pointers, so they do nothing to it once the CameraPrompt is gone.
 */
#include "platform/shell/camera_prompt.h"

#include <functional>
#include <optional>
#include <utility>

#include "platform/camera/authorization.h"
#include "platform/system/bundle_info.h"
#include "platform/views/alert_controller.h"
#include "platform/views/window.h"

namespace shell::detail {

struct CameraPrompt::State {
  std::shared_ptr<views::Window> window;
  std::shared_ptr<views::AlertController> alert;
  std::shared_ptr<views::AlertAction> allow;
  std::shared_ptr<views::AlertAction> deny;
  // Until a button has been chosen.
  bool up = false;
  // Once the alert has come up; an answer given before that waits for it.
  bool presented = false;
  std::optional<bool> early;
};

namespace {

void close(CameraPrompt::State& state) {
  state.up = false;
  state.presented = false;
  state.early.reset();
  if (state.window) state.window->setHidden(true);
  state.window.reset();
  state.alert.reset();
  state.allow.reset();
  state.deny.reset();
}

void stopAnimations(views::View& view) {
  view.layer().removeAllAnimations();
  for (const auto& sub : view.subviews()) stopAnimations(*sub);
}

void show(const std::shared_ptr<CameraPrompt::State>& state, const camera::AccessPrompt& prompt,
          std::function<void(bool)> answer) {
  // One answer whichever way it comes; the window goes once the alert has.
  auto decide = std::make_shared<std::function<void(bool)>>(std::move(answer));
  // State holds the actions and they hold this closure, so a strong pointer here would be a cycle
  // that keeps both alive.
  std::weak_ptr<CameraPrompt::State> weak = state;
  auto chosen = [weak, decide](bool granted) {
    // State is cleared before the answer goes out, so a new prompt raised from inside the callback
    // is not wiped by this close. The exchange empties the function both buttons share, so a
    // second choice calls nothing.
    if (auto s = weak.lock()) close(*s);
    if (*decide) std::exchange(*decide, nullptr)(granted);
  };
  const std::string message = prompt.message.empty()
                                  ? sys::BundleInfo::string("NSCameraUsageDescription").value_or("")
                                  : prompt.message;
  state->alert = views::AlertController::make(
      prompt.title, message.empty() ? std::nullopt : std::optional<std::string>(message),
      views::AlertControllerStyle::alert);
  state->deny = views::AlertAction::make(prompt.denyTitle, views::AlertActionStyle::defaultStyle,
                                         [chosen](views::AlertAction&) { chosen(false); });
  state->allow = views::AlertAction::make(prompt.allowTitle, views::AlertActionStyle::defaultStyle,
                                          [chosen](views::AlertAction&) { chosen(true); });
  state->alert->addAction(state->deny);
  state->alert->addAction(state->allow);
  state->alert->setPreferredAction(state->allow);

  state->window = views::Window::make();
  state->window->setWindowLevel(CameraPrompt::kWindowLevel);
  auto root = std::make_shared<views::ViewController>();
  state->window->setRootViewController(root);
  state->window->setHidden(false);
  state->up = true;
  root->present(state->alert, true, [weak] {
    auto s = weak.lock();
    if (!s || !s->alert) return;
    s->presented = true;
    // After answer(true) during the animation, early holds true and the allow action runs here,
    // just as a tap would.
    if (s->early) s->alert->performAction(*s->early ? s->allow : s->deny);
  });
}

}  // namespace

CameraPrompt::CameraPrompt() : state_(std::make_shared<State>()) {
  std::weak_ptr<State> weak = state_;
  camera::Authorization::setPresenter(
      [weak](const camera::AccessPrompt& prompt, std::function<void(bool)> answer) {
        if (auto state = weak.lock()) show(state, prompt, std::move(answer));
      });
}

CameraPrompt::~CameraPrompt() {
  camera::Authorization::setPresenter({});
  // Tests the window rather than up, because an early answer clears up while the alert is still on
  // its way.
  if (!state_->window) return;
  camera::Authorization::withdrawPrompt();
  // An alert still coming up holds itself through its animation's completion; stopped, the
  // completion runs on the next turn of the loop and lets go.
  if (state_->alert && state_->alert->isViewLoaded()) stopAnimations(*state_->alert->view());
  close(*state_);
}

bool CameraPrompt::isUp() const {
  return state_->up;
}

bool CameraPrompt::answer(bool allow) {
  if (!state_->up || !state_->alert) return false;
  // Cleared at once, so a second answer returns false even while the first still waits in early.
  state_->up = false;
  if (state_->presented) {
    state_->alert->performAction(allow ? state_->allow : state_->deny);
  } else {
    state_->early = allow;
  }
  return true;
}

}  // namespace shell::detail
