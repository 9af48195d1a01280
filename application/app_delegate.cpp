#include "application/app_delegate.h"

#include <cmath>
#include <string>
#include <utility>

#include "basics/key.h"
#include "health/health_kit_manager.h"
#include "platform/core/dispatch_queue.h"
#include "platform/core/locale.h"
#include "platform/core/log.h"
#include "platform/core/user_defaults.h"
#include "platform/core/value.h"
#include "platform/vendors/analytics.h"
#include "platform/vendors/app_events.h"
#include "records/record_deletion.h"
#include "services/adjust.h"
#include "services/analytics_services.h"
#include "services/firebase_remote.h"
#include "services/network_upload.h"
#include "services/upload_point.h"
#include "ui/console_board.h"

AppDelegate::AppDelegate(LanguageSource languages)
    : startDate(core::Date::now()), languages_(std::move(languages)) {
  if (!languages_) languages_ = [] { return core::Locale::preferredLanguages(); };
}

bool AppDelegate::didFinishLaunching(views::Application&, const views::LaunchOptions& options) {
  // The server client reaches remote configuration, attribution and the analytics records
  // through this bridge; it has to be in place before anything can reach the server.
  services::installAnalyticsServices();

  std::vector<std::string> preferred = languages_();
  std::string language = preferred.empty() ? std::string(kDefaultLanguage) : preferred.front();
  core::log("[Language] current = " + language + " preferred = " + core::Value(preferred).dump());

  Tavrillon_Key_QX::currentLanguageKey.set(language);

  vendors::AppEvents::applicationDidFinishLaunching(options);
  vendors::AppEvents::setAdvertiserTrackingEnabled(true);
  vendors::AppEvents::setAdvertiserIDCollectionEnabled(true);
  vendors::AppEvents::setAutoLogAppEventsEnabled(true);

  vendors::Analytics::configure();

  Tavrillon_Adjust_QX::shared()->start();

  ZVConsoleBoard::borad();

  auto remote = Tavrillon_FirebaseRemote::shared();
  remote->setUp();
  remote->fetch();

  // Answers on the installation service's queue; nothing here waits for it.
  Tavrillon_FirebaseRemote::refreshInstallationToken();

  Tavrillon_requestHealthSyncIfConnected();
  // Deletions a kill interrupted are carried on to the end.
  records::RecordDeletions::resumeUnfinished();
  return true;
}

views::SceneConfiguration AppDelegate::configurationForConnecting(
    views::Application&, views::SceneSession& session, const views::SceneConnectionOptions&) {
  // Only the name and the role: the scene manifest supplies the delegate for the name.
  views::SceneConfiguration configuration;
  configuration.name = views::kDefaultSceneConfigurationName;
  configuration.role = session.role();
  return configuration;
}

void AppDelegate::didDiscardSceneSessions(
    views::Application&, const std::vector<std::shared_ptr<views::SceneSession>>&) {}

void AppDelegate::didEnterBackground(views::Application& application) {
  // A process in the background may be ended without a word: what waits to be written goes now.
  core::UserDefaults::standard()->flushAsync();
  // The identifier is only known once the task has begun, and the handler may run later; it
  // reads it from a slot of its own.
  auto slot = std::make_shared<views::BackgroundTaskIdentifier>(views::kInvalidBackgroundTask);
  std::weak_ptr<AppDelegate> weak = weak_from_this();
  *slot = application.beginBackgroundTask(kBackgroundTaskName, [weak, slot] {
    if (auto self = weak.lock()) {
      self->endBackgroundTask(*slot);
    } else {
      views::Application::shared().endBackgroundTask(*slot);
    }
  });
  if (*slot == views::kInvalidBackgroundTask) return;
  backgroundTasks_.insert(*slot);
  // The work the task covers is the event batch that the upload client posts on this same
  // background entry; it starts once the entry's observers have run, so look on the next turn.
  core::DispatchQueue::main()->async([weak, slot] {
    Tavrillon_Network_Upload_QX::shared()->whenBatchSettled([weak, slot] {
      if (auto self = weak.lock()) self->endBackgroundTask(*slot);
    });
  });
}

void AppDelegate::endBackgroundTask(views::BackgroundTaskIdentifier identifier) {
  if (backgroundTasks_.erase(identifier) == 0) return;
  views::Application::shared().endBackgroundTask(identifier);
}

long long AppDelegate::usageSeconds(core::Date start, core::Date end) {
  double seconds = std::fabs(end.timeIntervalSince(start));
  // A clock set far off must not overflow the conversion.
  if (!std::isfinite(seconds) || seconds >= 9.0e18) return 0;
  return std::llround(seconds);
}

void AppDelegate::willTerminate(views::Application&) {
  core::Value params = core::Value::object();
  params[kDurationParameter] = usageSeconds(startDate, core::Date::now());
  Tavrillon_UploadPoint_QX::track(Tavrillon_UploadPointType_QX::ta_app_end, params);
  core::UserDefaults::standard()->flush();
}
