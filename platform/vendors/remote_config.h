#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/value.h"

namespace core {
class DispatchQueue;
}

namespace vendors {

enum class RemoteConfigFetchStatus { noFetchYet, success, failure, throttled };
// Where a value came from: the activated remote values, the defaults, or neither.
enum class RemoteConfigSource { remote, defaultValue, staticValue };

struct RemoteConfigError {
  int code = 0;
  std::string description;
};

struct RemoteConfigValue {
  std::string stringValue;
  RemoteConfigSource source = RemoteConfigSource::staticValue;
};

struct RemoteConfigSettings {
  // Seconds during which a new fetch answers from the last fetched values.
  double minimumFetchInterval = 43200;
};

struct RemoteConfigUpdate {
  // Keys whose fetched values differ from the values known before, in the remote order.
  std::vector<std::string> updatedKeys;
};

using RemoteConfigFetchCompletion =
    std::function<void(RemoteConfigFetchStatus, std::optional<RemoteConfigError>)>;
using RemoteConfigActivateCompletion =
    std::function<void(bool changed, std::optional<RemoteConfigError>)>;
using RemoteConfigUpdateListener =
    std::function<void(std::optional<RemoteConfigUpdate>, std::optional<RemoteConfigError>)>;

class RemoteConfig;

// Keeps an update listener registered; remove() (or destruction) stops it.
class RemoteConfigListenerRegistration {
 public:
  ~RemoteConfigListenerRegistration() { remove(); }
  RemoteConfigListenerRegistration(const RemoteConfigListenerRegistration&) = delete;
  RemoteConfigListenerRegistration& operator=(const RemoteConfigListenerRegistration&) = delete;
  void remove();

 private:
  friend class RemoteConfig;
  RemoteConfigListenerRegistration(std::weak_ptr<RemoteConfig> owner, std::uint64_t id)
      : owner_(std::move(owner)), id_(id) {}
  std::weak_ptr<RemoteConfig> owner_;
  std::uint64_t id_;
};

// Stand-in for the remote-configuration service's client.
//
// The "server" is the local file Journal::directory() / "remote-config.json": a JSON object of
// parameter names and values, so a user or a test can play an experiment arm. A missing file is
// a server without parameters; a file that is not a JSON object makes fetches fail. Activated
// values persist in "remote-config-state.json", as the real client keeps them across starts.
//
// Values are texts: a string is taken as it is, any other JSON value as its JSON text. A value
// is looked up in the activated remote values, then in the defaults, then is "".
//
// Completions and listeners run on queue(), never on the caller's thread. Every call is
// journaled under "remote-config".
class RemoteConfig : public std::enable_shared_from_this<RemoteConfig> {
 public:
  static constexpr const char* kJournal = "remote-config";
  static constexpr const char* kRemoteFile = "remote-config.json";
  static constexpr const char* kStateFile = "remote-config-state.json";

  static std::shared_ptr<RemoteConfig> shared();
  // Drops the shared instance (as a new process would); its files stay.
  static void resetSharedForTesting();
  // The client's own serial queue.
  static std::shared_ptr<core::DispatchQueue> queue();

  RemoteConfig();
  RemoteConfig(const RemoteConfig&) = delete;
  RemoteConfig& operator=(const RemoteConfig&) = delete;

  void setConfigSettings(RemoteConfigSettings settings);
  RemoteConfigSettings configSettings() const;

  // Defaults from the bundled resource "<name>.json" (a JSON object). False, and the defaults
  // unchanged, when it is missing or not an object.
  bool setDefaultsFromResource(std::string_view resourceName);
  void setDefaults(const core::Value& defaults);

  // Asks the server for its values. Within the minimum fetch interval of the last successful
  // fetch the answer is success without asking again.
  void fetch(RemoteConfigFetchCompletion completion);
  RemoteConfigFetchStatus lastFetchStatus() const;
  // Makes the last fetched values the active ones; `changed` tells whether any active value
  // changed. Without fetched values waiting it changes nothing.
  void activate(RemoteConfigActivateCompletion completion);

  // Keys of one source, in that source's order (staticValue has none).
  std::vector<std::string> allKeys(RemoteConfigSource source) const;
  RemoteConfigValue configValue(const std::string& key) const;

  // Called with the updated keys whenever the server's values change, once they are fetched (not
  // activated); with an error when the server cannot be read. Adding a listener connects to the
  // server, which reports its values if they differ from those the client knows.
  [[nodiscard]] std::shared_ptr<RemoteConfigListenerRegistration> addOnConfigUpdateListener(
      RemoteConfigUpdateListener listener);
  // Has the connected listeners hear of the server's current values (as the real service's
  // stream does when its template is published). Nothing happens without listeners.
  void checkForUpdate();

  // While set, every fetch ends with this status instead of reading the server (failure comes
  // with an error, throttled without one).
  void setFetchOutcomeForTesting(std::optional<RemoteConfigFetchStatus> status);
  std::size_t listenerCountForTesting() const;

 private:
  friend class RemoteConfigListenerRegistration;
  struct Listener {
    std::uint64_t id;
    RemoteConfigUpdateListener block;
  };

  void removeListener(std::uint64_t id);
  // Runs on queue().
  void deliverUpdate();

  mutable std::mutex mutex_;
  RemoteConfigSettings settings_;
  core::Value defaults_ = core::Value::object();
  core::Value active_ = core::Value::object();
  std::optional<core::Value> fetched_;  // the last values fetched
  bool fetchedPending_ = false;         // fetched and not yet activated
  std::optional<double> lastSuccessfulFetch_;
  RemoteConfigFetchStatus lastFetchStatus_ = RemoteConfigFetchStatus::noFetchYet;
  std::optional<RemoteConfigFetchStatus> forcedOutcome_;
  std::vector<Listener> listeners_;
  std::uint64_t nextListenerId_ = 1;
};

}  // namespace vendors
