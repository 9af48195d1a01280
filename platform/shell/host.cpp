/*
 * Keeps what the application registers with the shell, namely script words, desktop keys and a
 * finger control, for the shell to look up later. Registering refuses empty names and empty
 * callables, so a lookup gives either null or a pointer to something that can be called.
 * Registering a name again replaces its entry.
 */
#include "platform/shell/host.h"

namespace shell {

const std::vector<std::string_view>& Host::builtInCommands() {
  static const std::vector<std::string_view> kWords = {
      "wait",         "tap",           "tap-id",         "tap-at",     "drag",
      "pick",         "type",          "background",     "foreground", "finger",
      "camera",       "camera-access", "network",        "settle",     "screenshot",
      "wait-network", "expect-text",   "expect-no-text", "quit",       "long-press"};
  return kWords;
}

bool Host::isBuiltInCommand(std::string_view name) {
  for (std::string_view w : builtInCommands())
    if (w == name) return true;
  return false;
}

bool Host::addScriptCommand(std::string name, ScriptCommand command) {
  if (name.empty() || isBuiltInCommand(name) || !command) return false;
  commands_[std::move(name)] = std::move(command);
  return true;
}

const Host::ScriptCommand* Host::scriptCommand(std::string_view name) const {
  auto it = commands_.find(name);
  return it == commands_.end() ? nullptr : &it->second;
}

void Host::addKeyCommand(std::string key, std::function<void()> action) {
  if (!key.empty() && action) keys_[std::move(key)] = std::move(action);
}

const std::function<void()>* Host::keyCommand(std::string_view key) const {
  auto it = keys_.find(key);
  return it == keys_.end() ? nullptr : &it->second;
}

void Host::setFingerHandler(std::function<void(bool)> handler) {
  // An empty handler must clear the control: wrapped in the lambda below it would look set, and
  // calling it would throw.
  if (!handler) {
    finger_ = nullptr;
    return;
  }
  finger_ = [handler = std::move(handler)](bool on) -> std::optional<std::string> {
    handler(on);
    return std::nullopt;
  };
}

std::optional<std::string> Host::setFinger(bool on) {
  if (!finger_) {
    fingerOn_ = on;
    return std::nullopt;
  }
  // The state follows only when the control accepts; after a refusal isFingerOn() still gives the
  // former value.
  std::optional<std::string> refused = finger_(on);
  if (!refused) fingerOn_ = on;
  return refused;
}

}  // namespace shell
