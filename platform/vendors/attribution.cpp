#include "platform/vendors/attribution.h"

#include "platform/core/dispatch_queue.h"
#include "platform/core/log.h"
#include "platform/vendors/journal.h"
#include "platform/vendors/shared_instance.h"
#include "platform/vendors/state_file.h"

namespace vendors {

namespace {

constexpr const char* kTag = "[vendors] attribution:";

detail::SharedInstance<Attribution>& instance() {
  static detail::SharedInstance<Attribution> holder;
  return holder;
}

struct Field {
  const char* key;
  std::optional<std::string> AttributionData::*member;
};

constexpr Field kFields[] = {
    {"trackerToken", &AttributionData::trackerToken},
    {"trackerName", &AttributionData::trackerName},
    {"network", &AttributionData::network},
    {"campaign", &AttributionData::campaign},
    {"adgroup", &AttributionData::adgroup},
    {"creative", &AttributionData::creative},
    {"clickLabel", &AttributionData::clickLabel},
};

AttributionData organic() {
  AttributionData data;
  data.trackerName = "Organic";
  data.network = "Organic";
  return data;
}

// 32 lower-case hexadecimal digits, as the real service's device identifiers.
std::string makeAdid() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (char byte : detail::randomBytes(16)) {
    const auto b = static_cast<unsigned char>(byte);
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0x0F]);
  }
  return out;
}

const char* environmentName(AttributionEnvironment environment) {
  return environment == AttributionEnvironment::production ? "production" : "sandbox";
}

}  // namespace

core::Value AttributionData::toValue() const {
  core::Value v = core::Value::object();
  for (const auto& f : kFields) {
    if (this->*f.member) v[f.key] = *(this->*f.member);
  }
  return v;
}

AttributionData AttributionData::fromValue(const core::Value& value) {
  AttributionData data;
  if (!value.is_object()) return data;
  for (const auto& f : kFields) {
    if (auto it = value.find(f.key); it != value.end() && it->is_string()) {
      data.*f.member = it->get<std::string>();
    }
  }
  return data;
}

std::string AttributionData::description() const {
  std::string out;
  for (const auto& f : kFields) {
    if (!(this->*f.member)) continue;
    if (!out.empty()) out += ", ";
    out += std::string(f.key) + ": " + *(this->*f.member);
  }
  return "{" + out + "}";
}

std::optional<AttributionConfig> AttributionConfig::make(std::string appToken,
                                                         AttributionEnvironment environment) {
  if (appToken.size() != kAppTokenLength) {
    core::log(std::string(kTag) + " app token refused: it must have 12 characters");
    return std::nullopt;
  }
  return AttributionConfig(std::move(appToken), environment);
}

std::optional<AttributionEvent> AttributionEvent::make(std::string eventToken) {
  if (eventToken.size() != kEventTokenLength) {
    core::log(std::string(kTag) + " event token refused: it must have 6 characters");
    return std::nullopt;
  }
  return AttributionEvent(std::move(eventToken));
}

void AttributionEvent::addCallbackParameter(std::string name, std::string value) {
  callbackParameters_[name] = std::move(value);
}

std::shared_ptr<Attribution> Attribution::shared() {
  return instance().get();
}

void Attribution::resetSharedForTesting() {
  instance().reset();
}

std::shared_ptr<core::DispatchQueue> Attribution::queue() {
  static const auto q = core::DispatchQueue::make("com.vendors.attribution");
  return q;
}

bool Attribution::isInitialised() const {
  std::lock_guard lock(mutex_);
  return initialised_;
}

void Attribution::say(const std::string& line) const {
  int level = 0;
  {
    std::lock_guard lock(mutex_);
    level = logLevel_;
  }
  if (level < static_cast<int>(AttributionLogLevel::suppress))
    core::log(std::string(kTag) + " " + line);
}

void Attribution::initSdk(const std::optional<AttributionConfig>& config) {
  if (!config) {
    Journal::record(kJournal, "initSdk", {{"configured", false}});
    core::log(std::string(kTag) + " not initialised: no configuration");
    return;
  }
  Journal::record(kJournal, "initSdk",
                  {{"configured", true},
                   {"environment", environmentName(config->environment())},
                   {"logLevel", config->logLevel()}});
  {
    std::lock_guard lock(mutex_);
    if (initialised_) return;
    initialised_ = true;
    logLevel_ = config->logLevel();
    delegate_ = config->delegate();
  }
  queue()->async([self = shared_from_this()] { self->startSession(); });
}

void Attribution::startSession() {
  auto state = detail::loadObject(kStateFile, kTag);
  core::Value saved = state.object;
  std::string adid;
  if (auto it = saved.find("adid"); it != saved.end() && it->is_string()) {
    adid = it->get<std::string>();
  } else {
    adid = makeAdid();
    saved["adid"] = adid;
  }

  AttributionData attribution = organic();
  auto local = detail::loadObject(kAttributionFile, kTag);
  if (local.state == detail::FileState::kObject)
    attribution = AttributionData::fromValue(local.object);

  std::optional<AttributionData> reported;
  if (auto it = saved.find("attribution"); it != saved.end()) {
    reported = AttributionData::fromValue(*it);
  }
  const bool changed = !reported || *reported != attribution;
  saved["attribution"] = attribution.toValue();
  if (state.state != detail::FileState::kUnusable) detail::saveObject(kStateFile, saved, kTag);

  std::shared_ptr<AttributionDelegate> delegate;
  {
    std::lock_guard lock(mutex_);
    adid_ = adid;
    attribution_ = attribution;
    delegate = delegate_.lock();
  }
  Journal::record(kJournal, "session", {{"attribution", attribution.toValue()}});
  say("session tracked");
  if (delegate) {
    delegate->adjustSessionTrackingSucceeded({"Session tracked"});
    if (changed) delegate->adjustAttributionChanged(attribution);
  }
}

void Attribution::adid(std::function<void(std::optional<std::string>)> completion) {
  Journal::record(kJournal, "adid");
  queue()->async([self = shared_from_this(), completion = std::move(completion)] {
    std::optional<std::string> id;
    {
      std::lock_guard lock(self->mutex_);
      if (self->initialised_) id = self->adid_;
    }
    if (completion) completion(id);
  });
}

void Attribution::attribution(std::function<void(std::optional<AttributionData>)> completion) {
  Journal::record(kJournal, "attribution");
  queue()->async([self = shared_from_this(), completion = std::move(completion)] {
    std::optional<AttributionData> data;
    {
      std::lock_guard lock(self->mutex_);
      if (self->initialised_) data = self->attribution_;
    }
    if (completion) completion(data);
  });
}

void Attribution::trackEvent(const AttributionEvent& event) {
  const bool initialised = isInitialised();
  Journal::record(kJournal, "trackEvent",
                  {{"callbackParameters", event.callbackParameters()}, {"tracked", initialised}});
  if (!initialised) {
    core::log(std::string(kTag) + " event dropped: the client is not initialised");
    return;
  }
  queue()->async([self = shared_from_this()] {
    std::shared_ptr<AttributionDelegate> delegate;
    {
      std::lock_guard lock(self->mutex_);
      delegate = self->delegate_.lock();
    }
    self->say("event tracked");
    if (delegate) delegate->adjustEventTrackingSucceeded({"Event tracked"});
  });
}

}  // namespace vendors
