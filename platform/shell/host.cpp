#include "platform/shell/host.h"

#include <array>

namespace shell {

bool Host::isBuiltInCommand(std::string_view name) {
  static constexpr std::array<std::string_view, 13> kWords = {
      "wait",       "tap",    "tap-id",  "tap-at",     "drag",        "type", "background",
      "foreground", "finger", "network", "screenshot", "expect-text", "quit"};
  for (std::string_view w : kWords)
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

void Host::setFinger(bool on) {
  fingerOn_ = on;
  if (finger_) finger_(on);
}

}  // namespace shell
