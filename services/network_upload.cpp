#include "services/network_upload.h"

#include <cmath>

#include "basics/device_uuid.h"
#include "basics/key.h"
#include "platform/core/bounded_json.h"
#include "platform/core/dispatch_queue.h"
#include "platform/core/log.h"
#include "platform/net/url.h"
#include "platform/system/bundle_info.h"
#include "platform/system/device_info.h"
#include "services/analytics_bridge.h"
#include "services/network.h"
#include "services/reply_limits.h"
#include "services/shared_instance.h"

namespace {

constexpr double kUploadTimeout = 60;
// After a failed switch request the next event or foreground entry may ask again this much later.
constexpr double kSwitchRearmDelay = 5;

SharedInstance<Tavrillon_Network_Upload_QX>& sharedHolder() {
  static SharedInstance<Tavrillon_Network_Upload_QX> holder;
  return holder;
}

std::string bundleText(const char* key) {
  return sys::BundleInfo::string(key).value_or("");
}

}  // namespace

OZB_NetworkError OZB_NetworkError::apiError(std::string code, std::string message) {
  OZB_NetworkError e;
  e.kind = Case::apiError;
  e.code = std::move(code);
  e.message = std::move(message);
  return e;
}

OZB_NetworkError OZB_NetworkError::unknown(net::URLError error) {
  OZB_NetworkError e;
  e.kind = Case::unknown;
  e.error = std::move(error);
  return e;
}

OZB_NetworkError OZB_NetworkError::invalidURL() {
  OZB_NetworkError e;
  e.kind = Case::invalidURL;
  return e;
}

OZB_NetworkError OZB_NetworkError::noData() {
  OZB_NetworkError e;
  e.kind = Case::noData;
  return e;
}

OZB_NetworkError OZB_NetworkError::decodingError() {
  OZB_NetworkError e;
  e.kind = Case::decodingError;
  return e;
}

std::string OZB_NetworkError::description() const {
  switch (kind) {
    case Case::apiError:
      return "apiError(code: \"" + code + "\", message: \"" + message + "\")";
    case Case::unknown:
      return "unknown(" + (error ? error->description : std::string()) + ")";
    case Case::invalidURL:
      return "invalidURL";
    case Case::noData:
      return "noData";
    case Case::decodingError:
      return "decodingError";
  }
  return {};
}

std::shared_ptr<Tavrillon_Network_Upload_QX> Tavrillon_Network_Upload_QX::shared() {
  return sharedHolder().get([] {
    auto instance = std::make_shared<Tavrillon_Network_Upload_QX>();
    instance->subscribe();
    return instance;
  });
}

void Tavrillon_Network_Upload_QX::resetShared() {
  if (auto dropped = sharedHolder().reset()) dropped->cancelalbles.clear();
}

Tavrillon_Network_Upload_QX::Tavrillon_Network_Upload_QX()
    : session(net::URLSession::make(services::replySessionConfiguration())),
      qxs_baseURL(tavrillonBaseAddress(kConfigServerBaseURLSetting).value_or("") + "/qxs") {}

void Tavrillon_Network_Upload_QX::subscribe() {
  std::weak_ptr<Tavrillon_Network_Upload_QX> weak = weak_from_this();
  auto& center = core::NotificationCenter::defaultCenter();
  cancelalbles.push_back(center.addObserver(kApplicationWillEnterForegroundNotification, nullptr,
                                            [weak](const core::Notification&) {
                                              if (auto self = weak.lock()) self->requestSwitch();
                                            }));
  cancelalbles.push_back(center.addObserver(kApplicationDidEnterBackgroundNotification, nullptr,
                                            [weak](const core::Notification&) {
                                              if (auto self = weak.lock()) self->flushEvents();
                                            }));
}

void Tavrillon_Network_Upload_QX::appendEvent(const std::string& eventName,
                                              std::optional<core::Value> params) {
  core::Value record = core::Value::object();
  record["event_name"] = eventName;
  record["uuid_num"] = Tavrillon_UUID_QX::deviceUUID();
  record["timestamp"] = std::to_string(tavrillonMilliseconds(core::Date::now()));
  record["params"] = params && params->is_object() ? std::move(*params) : core::Value::object();

  auto queueIt = [record = std::move(record)] {
    auto self = shared();
    self->qxs_events.push_back(record);
    self->requestSwitch();
  };
  if (core::DispatchQueue::isMainThread()) {
    queueIt();
  } else {
    core::DispatchQueue::main()->async(std::move(queueIt));
  }
}

core::Value Tavrillon_Network_Upload_QX::uploadParameters() {
  core::Value p = Tavrillon_Network_QX::commonParameters();
  p["kitCode"] = sys::DeviceInfo::systemVersion();
  p["qxs_isdebug"] = false;
  p["qxs_count1"] = Tavrillon_Key_QX::coldCount();
  p["qxs_count2"] = shared()->qxs_launchCount;
  const auto total = sys::DeviceInfo::volumeTotalCapacity();
  const auto available = sys::DeviceInfo::volumeAvailableCapacityForImportantUsage();
  p["qxs_totalSize"] = std::to_string(total.value_or(0));
  p["qxs_freeSize"] = std::to_string(available.value_or(0));
  std::uint64_t used = 0;
  if (total) used = available ? (*total > *available ? *total - *available : 0) : *total;
  p["qxs_useSize"] = std::to_string(used);
  p["qxs_app_name"] = bundleText("CFBundleDisplayName");
  p["qxs_build_ver"] = bundleText("CFBundleVersion");
  p["qxs_device_type"] = sys::DeviceInfo::modelName();
  const services::AttributionFields attribution = services::analyticsBridge()->attribution();
  p["qxs_adjust_campaign_id"] = attribution.campaign;
  p["qxs_adjust_tracker_name"] = attribution.trackerName;
  p["qxs_adjust_network"] = attribution.network;
  p["qxs_adjust_creative"] = attribution.creative;
  return p;
}

void Tavrillon_Network_Upload_QX::requestSwitch() {
  if (qxs_isUpload) return;
  qxs_isUpload = true;
  std::weak_ptr<Tavrillon_Network_Upload_QX> weak = weak_from_this();
  post(qxs_baseURL + "/dwx/conf", uploadParameters(), PostVariant::kSwitch,
       [weak](PostResult result) {
         auto self = weak.lock();
         if (!self) return;
         if (auto* response = std::get_if<core::Value>(&result)) {
           auto config = response->find("global_config");
           if (config == response->end() || !config->is_object()) return;
           auto flag = config->find("qxs_isUpload");
           if (flag == config->end() || !flag->is_boolean()) return;
           self->qxs_isEvent = flag->get<bool>();
           core::log(std::string("[Tavrillon_API] qxs_isEvent: ") +
                     (self->qxs_isEvent ? "true" : "false") +
                     " json: " + services::loggedReply(core::dumpJson(*response)));
         } else if (auto* error = std::get_if<OZB_NetworkError>(&result)) {
           self->rearmTimer_ =
               core::Timer::scheduled(kSwitchRearmDelay, false, [weak](core::Timer&) {
                 if (auto me = weak.lock()) me->qxs_isUpload = false;
               });
           core::log("[Tavrillon_API] " + error->description());
         }
       });
}

void Tavrillon_Network_Upload_QX::flushEvents() {
  if (!qxs_isEvent || qxs_events.empty()) return;
  if (batchInFlight_) {
    core::log("[Tavrillon_API] batch still on its way; new records wait for the next one");
    return;
  }
  const std::size_t sent = qxs_events.size();
  core::Value body = uploadParameters();
  body["qxs_pointEvents"] = core::dumpJson(core::Value(qxs_events));
  batchInFlight_ = true;
  std::weak_ptr<Tavrillon_Network_Upload_QX> weak = weak_from_this();
  post(qxs_baseURL + "/dwx/feedback", body, PostVariant::kBatch, [weak, sent](PostResult result) {
    auto self = weak.lock();
    if (!self) return;
    self->batchInFlight_ = false;
    if (std::holds_alternative<core::Value>(result)) {
      // Records queued while the batch was away were not in it: they wait for the next one.
      const std::size_t n = std::min(sent, self->qxs_events.size());
      self->qxs_events.erase(self->qxs_events.begin(),
                             self->qxs_events.begin() + static_cast<std::ptrdiff_t>(n));
    } else if (std::holds_alternative<OZB_NetworkError>(result)) {
      core::log("");
    }
    self->batchSettled();
  });
}

void Tavrillon_Network_Upload_QX::whenBatchSettled(std::function<void()> done) {
  if (!done) return;
  if (!batchInFlight_) {
    done();
    return;
  }
  settledWaiters_.push_back(std::move(done));
}

void Tavrillon_Network_Upload_QX::batchSettled() {
  // A waiter may start the next batch; it waits for that one itself.
  auto waiters = std::move(settledWaiters_);
  settledWaiters_.clear();
  for (auto& done : waiters) done();
}

void Tavrillon_Network_Upload_QX::post(const std::string& address, const core::Value& body,
                                       PostVariant variant, PostCompletion completion) {
  auto url = net::URL::make(address);
  if (!url) {
    auto main = core::DispatchQueue::main();
    if (variant == PostVariant::kSwitch) {
      main->async([completion] { completion(OZB_NetworkError::invalidURL()); });
    } else {
      core::log("");
      main->async([completion] { completion(Unrecognised{}); });
    }
    return;
  }
  net::URLRequest request(url->absoluteString());
  request.httpMethod = "POST";
  request.timeoutInterval = kUploadTimeout;
  request.setValue("application/json", "Content-Type");
  request.httpBody = core::dumpJson(body);

  auto task = session->dataTask(
      std::move(request), core::DispatchQueue::main(),
      [completion = std::move(completion)](net::URLResult result) {
        if (result.error) {
          completion(OZB_NetworkError::unknown(*result.error));
          return;
        }
        if (!result.data || result.data->empty()) {
          completion(OZB_NetworkError::noData());
          return;
        }
        const core::JsonReading reading = core::readJson(*result.data);
        if (reading.tooDeep()) {
          core::log("[Tavrillon_API] reply " + reading.reason());
        }
        const auto& json = reading.value;
        if (json && json->is_object()) {
          core::log("[Tavrillon_API] jsonData = " + services::loggedReply(core::dumpJson(*json)));
          auto code = json->find("code");
          auto response = json->find("response");
          if (code != json->end() && code->is_string() && *code == "200" &&
              response != json->end() && response->is_object()) {
            completion(*response);
            return;
          }
        }
        completion(Unrecognised{});
      });
  task->resume();
}
