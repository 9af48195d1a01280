#include "platform/vendors/remote_config.h"

#include <algorithm>

#include "platform/core/bundle.h"
#include "platform/core/clock.h"
#include "platform/core/dispatch_queue.h"
#include "platform/core/file_io.h"
#include "platform/core/log.h"
#include "platform/vendors/journal.h"
#include "platform/vendors/shared_instance.h"
#include "platform/vendors/state_file.h"

namespace vendors {

namespace {

constexpr const char* kTag = "[vendors] remote config:";
constexpr int kErrorUnknown = 8001;
constexpr int kErrorInternal = 8003;

detail::SharedInstance<RemoteConfig>& instance() {
  static detail::SharedInstance<RemoteConfig> holder;
  return holder;
}

std::string textOf(const core::Value& value) {
  return value.is_string() ? value.get<std::string>() : core::dumpJson(value);
}

const char* statusName(RemoteConfigFetchStatus status) {
  switch (status) {
    case RemoteConfigFetchStatus::noFetchYet:
      return "noFetchYet";
    case RemoteConfigFetchStatus::success:
      return "success";
    case RemoteConfigFetchStatus::failure:
      return "failure";
    case RemoteConfigFetchStatus::throttled:
      return "throttled";
  }
  return "";
}

// Keys whose values differ between `before` and `after`, those of `after` first (in its order),
// then those only `before` had.
std::vector<std::string> changedKeys(const core::Value& before, const core::Value& after) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : after.items()) {
    auto old = before.find(key);
    if (old == before.end() || *old != value) keys.push_back(key);
  }
  for (const auto& [key, value] : before.items()) {
    if (!after.contains(key)) keys.push_back(key);
  }
  return keys;
}

struct ServerAnswer {
  std::optional<core::Value> values;
  std::optional<RemoteConfigError> error;
};

ServerAnswer readServer() {
  auto loaded = detail::loadObject(RemoteConfig::kRemoteFile, kTag);
  if (loaded.state == detail::FileState::kUnusable) {
    return {std::nullopt, RemoteConfigError{kErrorInternal, "The remote values cannot be read."}};
  }
  return {std::move(loaded.object), std::nullopt};
}

}  // namespace

void RemoteConfigListenerRegistration::remove() {
  if (auto owner = owner_.lock()) owner->removeListener(id_);
  owner_.reset();
}

std::shared_ptr<RemoteConfig> RemoteConfig::shared() {
  return instance().get();
}

void RemoteConfig::resetSharedForTesting() {
  instance().reset();
}

std::shared_ptr<core::DispatchQueue> RemoteConfig::queue() {
  static const auto q = core::DispatchQueue::make("com.vendors.remoteconfig");
  return q;
}

RemoteConfig::RemoteConfig() {
  auto state = detail::loadObject(kStateFile, kTag);
  // Its next activation writes the file anew: what was there is kept for whoever looks into it.
  if (state.state == detail::FileState::kUnusable) detail::keepUnusable(kStateFile, kTag);
  if (auto active = state.object.find("active");
      active != state.object.end() && active->is_object()) {
    active_ = *active;
  }
}

void RemoteConfig::setConfigSettings(RemoteConfigSettings settings) {
  {
    std::lock_guard lock(mutex_);
    settings_ = settings;
  }
  Journal::record(kJournal, "setConfigSettings",
                  {{"minimumFetchInterval", settings.minimumFetchInterval}});
}

RemoteConfigSettings RemoteConfig::configSettings() const {
  std::lock_guard lock(mutex_);
  return settings_;
}

bool RemoteConfig::setDefaultsFromResource(std::string_view resourceName) {
  auto path = core::Bundle::main().pathForResource(resourceName, "json");
  std::string text;
  std::optional<core::Value> parsed;
  if (path && core::readWholeFile(*path, text) == core::ReadStatus::kOk) {
    parsed = core::parseJson(text);
  }
  if (!parsed || !parsed->is_object()) {
    core::log(std::string(kTag) + " no defaults resource " + std::string(resourceName));
    Journal::record(kJournal, "setDefaults",
                    {{"resource", std::string(resourceName)}, {"found", false}});
    return false;
  }
  {
    std::lock_guard lock(mutex_);
    defaults_ = *parsed;
  }
  Journal::record(kJournal, "setDefaults",
                  {{"resource", std::string(resourceName)}, {"defaults", *parsed}});
  return true;
}

void RemoteConfig::setDefaults(const core::Value& defaults) {
  {
    std::lock_guard lock(mutex_);
    defaults_ = defaults.is_object() ? defaults : core::Value::object();
  }
  Journal::record(kJournal, "setDefaults", {{"defaults", defaults}});
}

void RemoteConfig::fetch(RemoteConfigFetchCompletion completion) {
  Journal::record(kJournal, "fetch");
  queue()->async([self = shared_from_this(), completion = std::move(completion)] {
    RemoteConfigFetchStatus status = RemoteConfigFetchStatus::success;
    std::optional<RemoteConfigError> error;
    {
      std::lock_guard lock(self->mutex_);
      const double now = core::Clock::current().now();
      if (self->forcedOutcome_) {
        status = *self->forcedOutcome_;
        if (status == RemoteConfigFetchStatus::failure) {
          error = RemoteConfigError{kErrorUnknown, "The fetch failed."};
        }
      } else if (self->lastSuccessfulFetch_ &&
                 now - *self->lastSuccessfulFetch_ < self->settings_.minimumFetchInterval) {
        // Still fresh: the client answers from what it fetched last.
      } else {
        ServerAnswer answer = readServer();
        if (answer.error) {
          status = RemoteConfigFetchStatus::failure;
          error = answer.error;
        } else {
          self->fetched_ = std::move(answer.values);
          self->fetchedPending_ = true;
          self->lastSuccessfulFetch_ = now;
        }
      }
      self->lastFetchStatus_ = status;
    }
    Journal::record(kJournal, "fetchCompleted", {{"status", statusName(status)}});
    if (completion) completion(status, error);
  });
}

RemoteConfigFetchStatus RemoteConfig::lastFetchStatus() const {
  std::lock_guard lock(mutex_);
  return lastFetchStatus_;
}

void RemoteConfig::activate(RemoteConfigActivateCompletion completion) {
  Journal::record(kJournal, "activate");
  queue()->async([self = shared_from_this(), completion = std::move(completion)] {
    bool changed = false;
    std::optional<core::Value> toSave;
    {
      std::lock_guard lock(self->mutex_);
      if (self->fetchedPending_ && self->fetched_) {
        changed = *self->fetched_ != self->active_;
        self->active_ = *self->fetched_;
        self->fetchedPending_ = false;
        toSave = self->active_;
      }
    }
    if (toSave) detail::saveObject(kStateFile, {{"active", *toSave}}, kTag);
    Journal::record(kJournal, "activateCompleted", {{"changed", changed}});
    if (completion) completion(changed, std::nullopt);
  });
}

std::vector<std::string> RemoteConfig::allKeys(RemoteConfigSource source) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> keys;
  const core::Value* values = nullptr;
  if (source == RemoteConfigSource::remote) values = &active_;
  if (source == RemoteConfigSource::defaultValue) values = &defaults_;
  if (values) {
    for (const auto& [key, value] : values->items()) keys.push_back(key);
  }
  return keys;
}

RemoteConfigValue RemoteConfig::configValue(const std::string& key) const {
  std::lock_guard lock(mutex_);
  if (auto it = active_.find(key); it != active_.end()) {
    return {textOf(*it), RemoteConfigSource::remote};
  }
  if (auto it = defaults_.find(key); it != defaults_.end()) {
    return {textOf(*it), RemoteConfigSource::defaultValue};
  }
  return {"", RemoteConfigSource::staticValue};
}

std::shared_ptr<RemoteConfigListenerRegistration> RemoteConfig::addOnConfigUpdateListener(
    RemoteConfigUpdateListener listener) {
  std::uint64_t id = 0;
  {
    std::lock_guard lock(mutex_);
    id = nextListenerId_++;
    listeners_.push_back({id, std::move(listener)});
  }
  Journal::record(kJournal, "addOnConfigUpdateListener");
  checkForUpdate();
  return std::shared_ptr<RemoteConfigListenerRegistration>(
      new RemoteConfigListenerRegistration(weak_from_this(), id));
}

void RemoteConfig::checkForUpdate() {
  queue()->async([self = shared_from_this()] { self->deliverUpdate(); });
}

void RemoteConfig::deliverUpdate() {
  std::vector<RemoteConfigUpdateListener> blocks;
  std::optional<RemoteConfigUpdate> update;
  std::optional<RemoteConfigError> error;
  {
    std::lock_guard lock(mutex_);
    if (listeners_.empty()) return;
    ServerAnswer answer = readServer();
    if (answer.error) {
      error = answer.error;
    } else {
      const core::Value& known = fetched_ ? *fetched_ : active_;
      auto keys = changedKeys(known, *answer.values);
      if (keys.empty()) return;
      fetched_ = std::move(answer.values);
      fetchedPending_ = true;
      update = RemoteConfigUpdate{std::move(keys)};
    }
    for (const auto& l : listeners_) blocks.push_back(l.block);
  }
  core::Value fields = core::Value::object();
  if (update) fields["updatedKeys"] = update->updatedKeys;
  if (error) fields["error"] = error->description;
  fields["listeners"] = blocks.size();
  Journal::record(kJournal, "configUpdate", fields);
  for (const auto& block : blocks) {
    if (block) block(update, error);
  }
}

void RemoteConfig::removeListener(std::uint64_t id) {
  bool removed = false;
  {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(listeners_.begin(), listeners_.end(),
                           [id](const Listener& l) { return l.id == id; });
    if (it != listeners_.end()) {
      listeners_.erase(it);
      removed = true;
    }
  }
  if (removed) Journal::record(kJournal, "removeListener");
}

void RemoteConfig::setFetchOutcomeForTesting(std::optional<RemoteConfigFetchStatus> status) {
  std::lock_guard lock(mutex_);
  forcedOutcome_ = status;
}

std::size_t RemoteConfig::listenerCountForTesting() const {
  std::lock_guard lock(mutex_);
  return listeners_.size();
}

}  // namespace vendors
