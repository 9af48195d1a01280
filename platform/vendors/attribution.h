#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/core/value.h"

namespace core {
class DispatchQueue;
}

namespace vendors {

enum class AttributionEnvironment { sandbox, production };

// The client's log levels; 7 (suppress) silences it.
enum class AttributionLogLevel : int {
  verbose = 1,
  debug = 2,
  info = 3,
  warn = 4,
  error = 5,
  assert_ = 6,
  suppress = 7,
};

// Where an installation came from. Every field is absent when the service has none.
struct AttributionData {
  std::optional<std::string> trackerToken;
  std::optional<std::string> trackerName;
  std::optional<std::string> network;
  std::optional<std::string> campaign;
  std::optional<std::string> adgroup;
  std::optional<std::string> creative;
  std::optional<std::string> clickLabel;

  core::Value toValue() const;
  static AttributionData fromValue(const core::Value& value);
  // A readable form ("tracker name: Organic, network: Organic"), for printing.
  std::string description() const;

  friend bool operator==(const AttributionData&, const AttributionData&) = default;
};

struct AttributionSessionSuccess {
  std::string message;
};
struct AttributionSessionFailure {
  std::string message;
  bool willRetry = false;
};
struct AttributionEventSuccess {
  std::string message;
};
struct AttributionEventFailure {
  std::optional<std::string> message;
  bool willRetry = false;
};

// The client's delegate role. Callbacks run on Attribution::queue().
class AttributionDelegate {
 public:
  virtual ~AttributionDelegate() = default;
  virtual void adjustSessionTrackingSucceeded(const AttributionSessionSuccess&) {}
  virtual void adjustSessionTrackingFailed(const AttributionSessionFailure&) {}
  virtual void adjustEventTrackingSucceeded(const AttributionEventSuccess&) {}
  virtual void adjustEventTrackingFailed(const AttributionEventFailure&) {}
  virtual void adjustAttributionChanged(const AttributionData&) {}
};

class AttributionConfig {
 public:
  static constexpr std::size_t kAppTokenLength = 12;

  // nullopt, as the real client refuses it, unless the token has 12 characters.
  static std::optional<AttributionConfig> make(std::string appToken,
                                               AttributionEnvironment environment);

  void setDelegate(std::weak_ptr<AttributionDelegate> delegate) { delegate_ = std::move(delegate); }
  void setLogLevel(int level) { logLevel_ = level; }

  AttributionEnvironment environment() const { return environment_; }
  int logLevel() const { return logLevel_; }
  const std::weak_ptr<AttributionDelegate>& delegate() const { return delegate_; }

 private:
  AttributionConfig(std::string appToken, AttributionEnvironment environment)
      : appToken_(std::move(appToken)), environment_(environment) {}

  std::string appToken_;
  AttributionEnvironment environment_;
  int logLevel_ = static_cast<int>(AttributionLogLevel::info);
  std::weak_ptr<AttributionDelegate> delegate_;
};

class AttributionEvent {
 public:
  static constexpr std::size_t kEventTokenLength = 6;

  // nullopt unless the token has 6 characters.
  static std::optional<AttributionEvent> make(std::string eventToken);

  void addCallbackParameter(std::string name, std::string value);
  const core::Value& callbackParameters() const { return callbackParameters_; }

 private:
  explicit AttributionEvent(std::string token) : eventToken_(std::move(token)) {}

  std::string eventToken_;
  core::Value callbackParameters_ = core::Value::object();
};

// Stand-in for the attribution service's client.
//
// Once initialised with a configuration it tracks a session: the device gets its identifier
// (made once and kept in "attribution-state.json") and the installation its attribution, which is
// organic unless the local file Journal::directory() / "attribution.json" names another (a JSON
// object with the AttributionData field names: {"network": "...", "campaign": "..."}). The
// delegate hears of the session, of every tracked event and, when the attribution differs from
// the one reported before, of the change. Without a configuration the client is not initialised:
// identifier and attribution answer none and events are dropped.
//
// Completions and delegate callbacks run on queue(). Every call is journaled under
// "attribution"; tokens never are.
class Attribution : public std::enable_shared_from_this<Attribution> {
 public:
  static constexpr const char* kJournal = "attribution";
  static constexpr const char* kAttributionFile = "attribution.json";
  static constexpr const char* kStateFile = "attribution-state.json";

  static std::shared_ptr<Attribution> shared();
  static void resetSharedForTesting();
  static std::shared_ptr<core::DispatchQueue> queue();

  void initSdk(const std::optional<AttributionConfig>& config);
  void adid(std::function<void(std::optional<std::string>)> completion);
  void attribution(std::function<void(std::optional<AttributionData>)> completion);
  void trackEvent(const AttributionEvent& event);

  bool isInitialised() const;

 private:
  // On queue().
  void startSession();
  void say(const std::string& line) const;

  mutable std::mutex mutex_;
  bool initialised_ = false;
  int logLevel_ = static_cast<int>(AttributionLogLevel::info);
  std::weak_ptr<AttributionDelegate> delegate_;
  std::optional<std::string> adid_;
  std::optional<AttributionData> attribution_;
};

}  // namespace vendors
