#include "services/network.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "basics/device_uuid.h"
#include "basics/key.h"
#include "platform/core/bounded_json.h"
#include "platform/core/dispatch_queue.h"
#include "platform/core/locale.h"
#include "platform/core/log.h"
#include "platform/system/bundle_info.h"
#include "platform/system/device_info.h"
#include "services/analytics_bridge.h"
#include "services/failed_request_store.h"
#include "services/outside_state_file.h"
#include "services/reply_limits.h"
#include "services/shared_instance.h"

namespace {

// What a call to a server whose base address is not set fails with.
constexpr const char* kNoServerAddress = "no server address";

// The launch animation's length from the server is used only within these bounds (seconds).
constexpr double kLongestLaunchAnimation = 10.0;

// Stored calls resent at once when the network returns; each one ended starts the next. All at
// once, a store of hundreds of calls would hold hundreds of answers in memory together.
constexpr std::size_t kResendsAtOnce = 4;

SharedInstance<Tavrillon_Network_QX>& sharedHolder() {
  static SharedInstance<Tavrillon_Network_QX> holder;
  return holder;
}

// "17" from "17.4.1"; nullopt when that part is not a decimal integer.
std::optional<std::int64_t> majorVersion(const std::string& version) {
  const std::string head = version.substr(0, version.find('.'));
  std::int64_t value = 0;
  const char* first = head.data();
  const char* last = head.data() + head.size();
  if (first != last && *first == '+') ++first;
  auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc() || end != last || first == last) return std::nullopt;
  return value;
}

// The bundle version up to its first "."; "7" when there is none.
std::string releaseCode() {
  auto version = sys::BundleInfo::string("CFBundleVersion");
  if (!version) return "7";
  std::string head = version->substr(0, version->find('.'));
  return head.empty() ? "7" : head;
}

std::string languageCode() {
  const std::string identifier = core::Locale::currentIdentifier();
  return identifier.substr(0, identifier.find('-'));
}

std::string describeStore(const FailedRequestStore& store) {
  return std::to_string(store.size()) + " entries";
}

std::string printed(const core::Value& value) {
  return value.is_string() ? value.get<std::string>() : core::dumpJson(value);
}

}  // namespace

std::int64_t tavrillonMilliseconds(core::Date date) {
  const double ms = std::trunc(date.secondsSince1970 * 1000.0);
  if (!std::isfinite(ms) || ms >= 9.2e18 || ms <= -9.2e18) return 0;
  return static_cast<std::int64_t>(ms);
}

std::shared_ptr<Tavrillon_Network_QX> Tavrillon_Network_QX::shared() {
  return sharedHolder().get([] { return std::make_shared<Tavrillon_Network_QX>(); });
}

void Tavrillon_Network_QX::resetShared() {
  auto dropped = sharedHolder().reset();
  if (dropped && dropped->monitor) dropped->monitor->cancel();
}

Tavrillon_Network_QX::Tavrillon_Network_QX()
    : monitor(net::PathMonitor::make()),
      session_(net::URLSession::make(services::replySessionConfiguration())) {}

Tavrillon_Network_QX::~Tavrillon_Network_QX() = default;

// ---- path monitor and start-of-connectivity work ----

void Tavrillon_Network_QX::startMonitor(std::function<void()> onAvailable) {
  std::weak_ptr<Tavrillon_Network_QX> weak = weak_from_this();
  monitor->setPathUpdateHandler([weak, onAvailable](const net::NetworkPath& path) {
    if (weak.expired()) return;
    if (path.status != net::NetworkPath::Status::kSatisfied) return;
    core::log("[QXS_Net] 获取网络权限-成功");
    if (onAvailable) core::DispatchQueue::main()->async(onAvailable);
  });
  monitor->start(core::DispatchQueue::global());
}

void Tavrillon_Network_QX::onNetworkAvailable() {
  requestConfig();
  auto bridge = services::analyticsBridge();
  bridge->refreshRemoteConfiguration();
  bridge->refreshInstallationToken();
  retryFailedUploads();
  bridge->reportUserProperties();
}

// ---- request bodies ----

core::Value Tavrillon_Network_QX::commonParameters() {
  core::Value p = core::Value::object();
  p["projectName"] = kTavrillonProjectName;
  p["andriodId"] = Tavrillon_UUID_QX::deviceUUID();
  p["langue"] = languageCode();
  p["state_name"] = core::Locale::currentRegion();
  p["nowTime"] = tavrillonMilliseconds(core::Date::now());
  if (auto idfa = Tavrillon_Key_QX::idfaString()) p["googleCode"] = *idfa;
  p["firstOpen"] =
      tavrillonMilliseconds(Tavrillon_Key_QX::firstInstallDate().value_or(core::Date::now()));
  p["plmn"] = carrierPLMN();
  const auto provider = sys::DeviceInfo::cellularProvider();
  p["sim_area"] = provider ? provider->isoCountryCode.value_or("") : std::string();
  if (auto major = majorVersion(sys::DeviceInfo::systemVersion())) p["kitCode"] = *major;
  p["release"] = releaseCode();
  return p;
}

std::string Tavrillon_Network_QX::carrierPLMN() {
  const auto provider = sys::DeviceInfo::cellularProvider();
  if (!provider || !provider->mobileCountryCode || !provider->mobileNetworkCode ||
      provider->mobileCountryCode->empty() || provider->mobileNetworkCode->empty()) {
    return {};
  }
  return *provider->mobileCountryCode + *provider->mobileNetworkCode;
}

void Tavrillon_Network_QX::uploadFeedback(const std::string& content, const std::string& email,
                                          FeedbackCompletion completion) {
  core::Value body = commonParameters();
  body["productName"] = kTavrillonProjectName;
  body["nationState"] = core::Locale::currentRegion();
  body["coupleTitle"] = "Feedback";
  body["descFeed"] = content;
  body["email"] = email;
  const auto target = Tavrillon_NetworkTarget_QX::qxs_api_url_feedback(std::move(body));
  // The form is the user's own words: once it is on disk it will go, and the user is told so at
  // once; one that could not be kept is not sent, so that a second try never sends it twice.
  const bool stored = target.baseURL() && storeInOutbox(target);
  if (completion) {
    core::DispatchQueue::main()->async(
        [completion = std::move(completion), stored] { completion(stored); });
  }
  if (stored) send(target, 0, nullptr, nullptr);
}

// ---- server configuration ----

void Tavrillon_Network_QX::requestConfig() {
  std::weak_ptr<Tavrillon_Network_QX> weak = weak_from_this();
  send(
      Tavrillon_NetworkTarget_QX::qxs_api_url_all(commonParameters()), 0,
      [weak](std::optional<Tavrillon_AllModel_QX> model) {
        auto self = weak.lock();
        if (!self || !model) return;
        self->qxs_model_global = model;
        core::log("[Net] model.subType = " + std::to_string(model->subType) +
                  "  subTYpe2 = " + std::to_string(self->qxs_model_global->subType));
        const double t = model->time_open;
        if (std::isfinite(t) && t >= 0 && t <= kLongestLaunchAnimation) {
          Tavrillon_Key_QX::animationTimeKey.set(t);
        } else {
          core::log("[Net] time_open out of range; the launch animation keeps its length");
        }
      },
      [weak](std::optional<std::string>) {
        if (auto self = weak.lock()) self->loadCachedConfig();
      });
}

void Tavrillon_Network_QX::loadCachedConfig() {
  const auto cached = services::OutsideStateFile::configurationReply().read().value;
  if (!cached || !cached->is_object() || cached->empty()) return;
  core::log("[qxs_AD] 使用数据：本地最新配置");
  qxs_model_global = Tavrillon_AllModel_QX::mapping(*cached);
}

// ---- transport and classification ----

void Tavrillon_Network_QX::send(const Tavrillon_NetworkTarget_QX& target, int retryCount,
                                Success success, Failure failure) {
  if (!core::DispatchQueue::isMainThread()) {
    std::weak_ptr<Tavrillon_Network_QX> weak = weak_from_this();
    core::DispatchQueue::main()->async([weak, target, retryCount, success = std::move(success),
                                        failure = std::move(failure)]() mutable {
      if (auto self = weak.lock()) {
        self->send(target, retryCount, std::move(success), std::move(failure));
      }
    });
    return;
  }
  if (!target.baseURL()) {
    // Nowhere to send it: kept, it would only be tried again and again, and fill the outbox.
    core::DispatchQueue::main()->async([failure = std::move(failure)] {
      if (failure) failure(std::string(kNoServerAddress));
    });
    return;
  }
  if (target.kind() != Tavrillon_NetworkTarget_QX::Case::qxs_api_url_all) {
    // On disk before it goes out, so that a quit, a kill or a server that never answers loses
    // nothing: the success path takes it out again.
    inFlight_.emplace_back(target.path(), target.parameters());
    storeInOutbox(target);
  }
  transmit(target, retryCount, std::move(success), std::move(failure));
}

void Tavrillon_Network_QX::transmit(const Tavrillon_NetworkTarget_QX& target, int retryCount,
                                    Success success, Failure failure) {
  std::weak_ptr<Tavrillon_Network_QX> weak = weak_from_this();
  auto task =
      session_->dataTask(target.request(), core::DispatchQueue::main(),
                         [weak, target, retryCount, success = std::move(success),
                          failure = std::move(failure)](net::URLResult result) {
                           if (auto self = weak.lock()) {
                             self->handleResponse(result, target, retryCount, success, failure);
                           }
                         });
  task->resume();
}

void Tavrillon_Network_QX::handleResponse(const net::URLResult& result,
                                          const Tavrillon_NetworkTarget_QX& target, int retryCount,
                                          Success success, Failure failure) {
  if (result.error || !result.response) {
    const std::string description = result.error ? result.error->description : "no reply";
    core::log("[QXS_Network]: Response Error = " + description);
    retryOrStore(description, target, retryCount, std::move(success), std::move(failure));
    return;
  }
  // Bodies hold the device and advertising identifiers, e-mail and feedback text: their size
  // goes to the log, never their content.
  core::log("[QXS_Network]: URL = " + target.baseURL().value_or("") + target.path());
  core::log("[QXS_Network]: Param = " + std::to_string(target.body().size()) + " bytes");

  core::JsonReading reading = core::readJson(result.data.value_or(""));
  if (!reading.value || !reading.value->is_object()) {
    core::log(reading.tooDeep() ? "[QXS_Network]: json parse error: " + reading.reason()
                                : std::string("[QXS_Network]: json parse error"));
    retryOrStore("WQ json parse error", target, retryCount, std::move(success), std::move(failure));
    return;
  }
  const core::Value* json = &*reading.value;
  core::log("[QXS_Network]: Response = " + services::loggedReply(core::dumpJson(*json)));

  if (target.isRelay()) {
    auto code = json->find("code");
    if (code != json->end() && code->is_number_integer() && *code == 200) {
      updateFailedUploads(std::nullopt, target, retryCount, std::move(success));
    } else {
      retryOrStore("zuan model error", target, retryCount, std::move(success), std::move(failure));
    }
    return;
  }

  auto status = json->find("status");
  if (status != json->end() && status->is_number_integer() && *status == 200) {
    auto response = json->find("response");
    const bool hasObject = response != json->end() && response->is_object();
    if (hasObject && target.kind() == Tavrillon_NetworkTarget_QX::Case::qxs_api_url_all) {
      auto& cache = services::OutsideStateFile::configurationReply();
      const auto cached = cache.read().value;
      if (!cached || *cached != *response) cache.write(*response);
    }
    auto model = hasObject ? Tavrillon_AllModel_QX::mapping(*response) : std::nullopt;
    if (model) {
      updateFailedUploads(model, target, retryCount, std::move(success));
    } else {
      retryOrStore("json to model error", target, retryCount, std::move(success),
                   std::move(failure));
    }
    return;
  }

  auto respMessage = json->find("respMessage");
  core::log("[QXS_Network]: message = " +
            (respMessage != json->end() ? printed(*respMessage) : std::string()));
  std::optional<std::string> message;
  if (auto msg = json->find("msg"); msg != json->end() && msg->is_string()) {
    message = msg->get<std::string>();
  }
  retryOrStore(message, target, retryCount, std::move(success), std::move(failure));
}

// ---- failed-request store ----

void Tavrillon_Network_QX::retryOrStore(std::optional<std::string> message,
                                        const Tavrillon_NetworkTarget_QX& target, int retryCount,
                                        Success success, Failure failure) {
  if (target.kind() == Tavrillon_NetworkTarget_QX::Case::qxs_api_url_all) {
    if (failure) failure(message);
    return;
  }
  const std::string path = target.path();
  if (retryCount < 1) {
    const double delay = static_cast<double>((retryCount + 1) * (retryCount + 1));
    core::log("[QXS_Network] Faild api:" + path + ", retryCount: " + std::to_string(retryCount) +
              " delay:" + std::to_string(static_cast<int>(delay)));
    std::weak_ptr<Tavrillon_Network_QX> weak = weak_from_this();
    core::DispatchQueue::global()->asyncAfter(
        delay, [weak, target, retryCount, success = std::move(success),
                failure = std::move(failure)]() mutable {
          if (auto self = weak.lock()) {
            self->transmit(target, retryCount + 1, std::move(success), std::move(failure));
          }
        });
    return;
  }

  endFlight(path, target.parameters());
  FailedRequestStore store;
  const std::string attempt = ", retryCount: " + std::to_string(retryCount);
  if (store.contains(path, target.parameters())) {
    // Stored when it was sent; it stays for the next resend.
    core::log("[QXS_Network] Faild -Save- api:" + path + attempt +
              " saveValues:" + describeStore(store));
  } else if (store.append(path, target.parameters())) {
    store.save();
    core::log("[QXS_Network] Faild -Save- api:" + path + attempt +
              " saveValues:" + describeStore(store));
  } else {
    core::log("[QXS_Network] Faild -noSave- api:" + path + attempt + " saveValues: " +
              (store.readable() ? describeStore(store) : std::string("unreadable")));
  }
  if (failure) failure(message);
}

void Tavrillon_Network_QX::updateFailedUploads(std::optional<Tavrillon_AllModel_QX> value,
                                               const Tavrillon_NetworkTarget_QX& target,
                                               int retryCount, Success success) {
  const std::string path = target.path();
  endFlight(path, target.parameters());
  FailedRequestStore store;
  core::log("[QXS_Network] Faild -UploadSuccess");
  store.removeAll(path, target.parameters(), [&] {
    core::log("[QXS_Network] Faild -removeSuccess- api:" + path + ", retryCount: " +
              std::to_string(retryCount) + " saveValues:" + describeStore(store));
  });
  store.save();
  if (success) success(std::move(value));
}

void Tavrillon_Network_QX::retryFailedUploads() {
  FailedRequestStore store;
  if (store.size() == 0) {
    core::log("[QXS_API_ERROR] Could Api = nil");
    return;
  }
  // Newest first; a later return of the network starts the round again with what is left.
  resendQueue_.clear();
  for (std::size_t i = store.size(); i-- > 0;) {
    auto entry = store.entry(i);
    const auto target =
        entry ? Tavrillon_NetworkTarget_QX::forPath(entry->path, entry->body) : std::nullopt;
    if (!target) {
      core::log("[QXS_API_ERROR] Could: i:" + std::to_string(i) + " No apiTaget");
      continue;
    }
    // Kept for when its server has an address again.
    if (!target->baseURL()) continue;
    if (isInFlight(entry->path, entry->body)) {
      core::log("[QXS_Network] Faild -inFlight- api:" + entry->path);
      continue;
    }
    resendQueue_.push_back(std::move(*entry));
  }
  resendMore();
}

void Tavrillon_Network_QX::resendMore() {
  std::weak_ptr<Tavrillon_Network_QX> weak = weak_from_this();
  while (resendsRunning_ < kResendsAtOnce && !resendQueue_.empty()) {
    FailedRequestStore::Entry entry = std::move(resendQueue_.front());
    resendQueue_.pop_front();
    // Sent meanwhile by its own caller, or already gone from the store.
    if (isInFlight(entry.path, entry.body)) continue;
    if (!FailedRequestStore().contains(entry.path, entry.body)) continue;
    auto target = Tavrillon_NetworkTarget_QX::forPath(entry.path, entry.body);
    if (!target) continue;
    ++resendsRunning_;
    auto done = [weak] {
      if (auto self = weak.lock()) {
        --self->resendsRunning_;
        self->resendMore();
      }
    };
    send(
        *target, 0, [done](std::optional<Tavrillon_AllModel_QX>) { done(); },
        [done](std::optional<std::string>) { done(); });
  }
}

bool Tavrillon_Network_QX::storeInOutbox(const Tavrillon_NetworkTarget_QX& target) {
  const std::string path = target.path();
  FailedRequestStore store;
  if (store.contains(path, target.parameters())) return true;
  if (!store.append(path, target.parameters())) return false;
  if (store.save()) return true;
  // Not on disk: it must not stay in memory either, where the next write of the outbox would
  // store it after all.
  store.removeAll(path, target.parameters());
  store.save();
  return false;
}

bool Tavrillon_Network_QX::isInFlight(const std::string& path, const core::Value& body) const {
  for (const auto& [p, b] : inFlight_) {
    if (p == path && parametersEqual(b, body)) return true;
  }
  return false;
}

void Tavrillon_Network_QX::endFlight(const std::string& path, const core::Value& body) {
  for (auto it = inFlight_.begin(); it != inFlight_.end(); ++it) {
    if (it->first == path && parametersEqual(it->second, body)) {
      inFlight_.erase(it);
      return;
    }
  }
}
