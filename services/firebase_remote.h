#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "basics/key.h"
#include "platform/core/value.h"
#include "platform/vendors/remote_config.h"

// One experiment: its remote key, the setting of the same name that keeps its assignment, the
// value stored when the service has none, and the user property its first assignment is
// reported under.
struct Tavrillon_Experiment_QX {
  const char* key;
  const Tavrillon_Key_QX::StringKey* setting;
  const char* fallback;
  const char* propertyKey;
};

inline constexpr Tavrillon_Experiment_QX kOpenGuideExperiment{
    "open_guide_ab_111", &Tavrillon_Key_QX::openGuideABKey, "open_guide_original_111",
    "first_open_guide_ab_111"};
// The property key is the fallback's text, not the experiment key.
inline constexpr Tavrillon_Experiment_QX kHeartMeasureExperiment{
    "heart_measure_ab_109", &Tavrillon_Key_QX::heartMeasureABKey, "heart_measure_a_109",
    "heart_measure_a_109"};
inline constexpr Tavrillon_Experiment_QX kLayoutExperiment{
    "vip_function_ab_115", &Tavrillon_Key_QX::vipFunctionABKey, "vip_function_original_115",
    "vip_function_ab_115"};

// Remote configuration: the service set up with the bundled defaults, fetched and activated,
// with a live-update listener; three experiments turned into sticky assignments (the first
// value an installation sees is stored and never replaced) and reported to analytics and, once,
// to attribution.
//
// The service answers on its own queue; every answer hops to the main queue before it applies
// values, saves assignments or touches hadReport and printCount, so all of that runs on the
// main thread, one step at a time.
class Tavrillon_FirebaseRemote : public std::enable_shared_from_this<Tavrillon_FirebaseRemote> {
 public:
  static constexpr const char* kDefaultsResource = "RemoteConfigDefaults";

  static std::shared_ptr<Tavrillon_FirebaseRemote> shared();
  static void resetSharedForTesting();

  Tavrillon_FirebaseRemote();
  virtual ~Tavrillon_FirebaseRemote() = default;
  Tavrillon_FirebaseRemote(const Tavrillon_FirebaseRemote&) = delete;
  Tavrillon_FirebaseRemote& operator=(const Tavrillon_FirebaseRemote&) = delete;

  // Settings and defaults every time; the update listener only at the first call of the process.
  virtual void setUp();
  virtual void fetch();
  virtual void apply();
  virtual void saveHeartMeasureAssignment();
  virtual void saveOpenGuideAssignment();
  virtual void saveLayoutAssignment();

  // The stored assignments; "" while unset.
  static std::string openGuideVariant();
  static std::string heartMeasureVariant();
  static std::string layoutVariant();
  // {"open_guide_ab_111": ..., "heart_measure_ab_109": ..., "vip_function_ab_115": ...}.
  static core::Value experimentReport();

  // Asks the installation service for a fresh token, which is used nowhere and kept nowhere.
  static void refreshInstallationToken();

  std::shared_ptr<vendors::RemoteConfig> qxs_remote;
  bool hadReport = false;
  std::int64_t printCount = 0;

 private:
  void fetchDidComplete(vendors::RemoteConfigFetchStatus status,
                        const std::optional<vendors::RemoteConfigError>& error);
  void configDidUpdate(const std::optional<vendors::RemoteConfigError>& error);
  // The service's value of `experiment`, or its fallback when empty; stored and reported once.
  void storeAssignment(const Tavrillon_Experiment_QX& experiment);

  std::shared_ptr<vendors::RemoteConfigListenerRegistration> updateListener_;
};
