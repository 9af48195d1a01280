#include "services/firebase_remote.h"

#include <string>

#include "basics/console_log.h"
#include "basics/key.h"
#include "platform/core/dispatch_queue.h"
#include "platform/vendors/installations.h"
#include "services/main_hop.h"
#include "services/shared_instance.h"
#include "services/shushu.h"
#include "services/upload_point.h"

namespace {

const std::string kTag = "[QXS_RemoteConfit] ";

SharedInstance<Tavrillon_FirebaseRemote>& sharedHolder() {
  static SharedInstance<Tavrillon_FirebaseRemote> holder;
  return holder;
}

void log(const std::string& text) {
  consoleLog(kTag + text);
}

const Tavrillon_Experiment_QX* const kReportOrder[] = {
    &kOpenGuideExperiment, &kHeartMeasureExperiment, &kLayoutExperiment};

}  // namespace

std::shared_ptr<Tavrillon_FirebaseRemote> Tavrillon_FirebaseRemote::shared() {
  return sharedHolder().get([] { return std::make_shared<Tavrillon_FirebaseRemote>(); });
}

void Tavrillon_FirebaseRemote::resetSharedForTesting() {
  sharedHolder().reset();
}

Tavrillon_FirebaseRemote::Tavrillon_FirebaseRemote()
    : qxs_remote(vendors::RemoteConfig::shared()) {}

std::string Tavrillon_FirebaseRemote::openGuideVariant() {
  return Tavrillon_Key_QX::openGuideAB();
}
std::string Tavrillon_FirebaseRemote::heartMeasureVariant() {
  return Tavrillon_Key_QX::heartMeasureAB();
}
std::string Tavrillon_FirebaseRemote::layoutVariant() {
  return Tavrillon_Key_QX::vipFunctionAB();
}

core::Value Tavrillon_FirebaseRemote::experimentReport() {
  core::Value report = core::Value::object();
  report[kOpenGuideExperiment.key] = openGuideVariant();
  report[kHeartMeasureExperiment.key] = heartMeasureVariant();
  report[kLayoutExperiment.key] = layoutVariant();
  return report;
}

void Tavrillon_FirebaseRemote::setUp() {
  qxs_remote->setConfigSettings({0});
  qxs_remote->setDefaultsFromResource(kDefaultsResource);
  // Each further listener would activate and apply every update once more.
  if (updateListener_) return;
  updateListener_ = qxs_remote->addOnConfigUpdateListener(
      [weak = weak_from_this()](std::optional<vendors::RemoteConfigUpdate>,
                                std::optional<vendors::RemoteConfigError> error) {
        onMainWhileAlive(weak,
                         [error](Tavrillon_FirebaseRemote& self) { self.configDidUpdate(error); });
      });
}

void Tavrillon_FirebaseRemote::configDidUpdate(
    const std::optional<vendors::RemoteConfigError>& error) {
  if (error) {
    log("Remote Config 更新失败: " + error->description);
    return;
  }
  qxs_remote->activate(
      [weak = weak_from_this()](bool changed, std::optional<vendors::RemoteConfigError> error) {
        onMainWhileAlive(weak, [changed, error](Tavrillon_FirebaseRemote& self) {
          if (error) {
            log("Remote Config 激活失败: " + error->description);
          } else if (changed) {
            log("Remote Config 已激活新配置");
            self.apply();
          } else {
            log("Remote Config 配置未变更");
          }
        });
      });
}

void Tavrillon_FirebaseRemote::fetch() {
  log("开始获取 Remote Config 数据...");
  qxs_remote->fetch([weak = weak_from_this()](vendors::RemoteConfigFetchStatus status,
                                              std::optional<vendors::RemoteConfigError> error) {
    onMainWhileAlive(weak, [status, error](Tavrillon_FirebaseRemote& self) {
      self.fetchDidComplete(status, error);
    });
  });
}

void Tavrillon_FirebaseRemote::fetchDidComplete(
    vendors::RemoteConfigFetchStatus status,
    const std::optional<vendors::RemoteConfigError>& error) {
  if (error) {
    log("Remote Config 获取失败: " + error->description);
  } else if (status == vendors::RemoteConfigFetchStatus::success) {
    log("Remote Config 获取成功，即将激活");
    // The values of this fetch are read once they are active, not before.
    qxs_remote->activate(
        [weak = weak_from_this()](bool, std::optional<vendors::RemoteConfigError> error) {
          onMainWhileAlive(weak, [error](Tavrillon_FirebaseRemote& self) {
            if (error) log("Remote Config 激活失败: " + error->description);
            self.apply();
          });
        });
    return;
  } else {
    log("Remote Config 获取失败: nil");
  }
  apply();
}

void Tavrillon_FirebaseRemote::apply() {
  log("===== Firebase Remote Config 数据 =====");
  const auto keys = qxs_remote->allKeys(vendors::RemoteConfigSource::remote);
  if (keys.empty()) {
    log("没有获取到 Remote Config 数据，使用默认值");
    return;
  }
  if (!hadReport) {
    for (const Tavrillon_Experiment_QX* experiment : kReportOrder) {
      const std::string value = qxs_remote->configValue(experiment->key).stringValue;
      if (value.empty()) {
        Tavrillon_UploadPoint_QX::track(Tavrillon_UploadPointType_QX::firebase_ab_fetch_fail,
                                        core::Value{{"experiment_key", experiment->key}});
      } else {
        Tavrillon_UploadPoint_QX::track(
            Tavrillon_UploadPointType_QX::firebase_ab_fetch,
            core::Value{{"experiment_key", experiment->key}, {"variant", value}});
      }
    }
    hadReport = true;
  }
  for (const auto& key : keys) {
    log("key = " + key + " value = " + qxs_remote->configValue(key).stringValue);
  }
  saveHeartMeasureAssignment();
  saveOpenGuideAssignment();
  saveLayoutAssignment();
}

void Tavrillon_FirebaseRemote::storeAssignment(const Tavrillon_Experiment_QX& experiment) {
  std::string value = qxs_remote->configValue(experiment.key).stringValue;
  if (value.empty()) value = experiment.fallback;
  experiment.setting->set(value);
  log(std::string("本地配置-Save ") + experiment.key + " = " + value);
  Tavrillon_ShuShu_QX::userSet(core::Value{{experiment.propertyKey, value}}, true);
}

void Tavrillon_FirebaseRemote::saveHeartMeasureAssignment() {
  if (heartMeasureVariant().empty()) {
    storeAssignment(kHeartMeasureExperiment);
  } else if (printCount == 0) {
    log("本地配置-Have qxs_heart_measure_ab_109 = " + heartMeasureVariant());
  }
  ++printCount;
}

void Tavrillon_FirebaseRemote::saveOpenGuideAssignment() {
  if (!openGuideVariant().empty()) return;
  storeAssignment(kOpenGuideExperiment);
}

void Tavrillon_FirebaseRemote::saveLayoutAssignment() {
  if (!layoutVariant().empty()) return;
  storeAssignment(kLayoutExperiment);
  Tavrillon_UploadPoint_QX::reportABAssignments(experimentReport());
}

void Tavrillon_FirebaseRemote::refreshInstallationToken() {
  vendors::Installations::shared()->authToken(true,
                                              [](std::optional<vendors::InstallationsAuthToken>,
                                                 std::optional<vendors::InstallationsError> error) {
                                                if (error)
                                                  log("token Error: " + error->description);
                                              });
}
