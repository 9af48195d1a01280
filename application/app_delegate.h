#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/core/date.h"
#include "platform/views/application.h"

// The application delegate: prepares the process once at launch (language, the outside
// services, the log console, remote configuration, a first health sync), answers the scene
// configuration, reports the usage time at termination and holds a background task at every
// entry into the background. It creates no window; the scene delegate does. Main thread only.
class AppDelegate : public views::ApplicationDelegate,
                    public std::enable_shared_from_this<AppDelegate> {
 public:
  using LanguageSource = std::function<std::vector<std::string>()>;

  static constexpr const char* kBackgroundTaskName = "KillReportTask";
  static constexpr const char* kDefaultLanguage = "en";
  static constexpr const char* kDurationParameter = "#duration";

  // `languages` is the user's preferred-language list, first choice first; the device's when
  // not given.
  explicit AppDelegate(LanguageSource languages = nullptr);

  // When the delegate was made, before launch finished: the start of the usage time.
  core::Date startDate;

  bool didFinishLaunching(views::Application& application,
                          const views::LaunchOptions& options) override;
  views::SceneConfiguration configurationForConnecting(
      views::Application& application, views::SceneSession& session,
      const views::SceneConnectionOptions& options) override;
  void didDiscardSceneSessions(
      views::Application& application,
      const std::vector<std::shared_ptr<views::SceneSession>>& sessions) override;
  void didEnterBackground(views::Application& application) override;
  void willTerminate(views::Application& application) override;

  // The background tasks this delegate began that have not ended yet.
  const std::set<views::BackgroundTaskIdentifier>& backgroundTasks() const {
    return backgroundTasks_;
  }

  // Whole seconds from `start` to `end`, halves away from zero, never negative.
  static long long usageSeconds(core::Date start, core::Date end);

 private:
  void endBackgroundTask(views::BackgroundTaskIdentifier identifier);

  LanguageSource languages_;
  // Every entry into the background begins its own task, so each identifier is kept apart:
  // the task of a second entry must not take the place of one still running. A task ends when
  // the event batch of its entry has its answer, or by its own expiration handler.
  std::set<views::BackgroundTaskIdentifier> backgroundTasks_;
};
