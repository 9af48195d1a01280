#include "platform/system/tracking_authorization.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/dispatch_queue.h"
#include "platform/core/file_io.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/value.h"
#include "platform/system/bundle_info.h"

namespace sys {

namespace {

constexpr const char* kTag = "[System]";

struct State {
  std::mutex mutex;
  TrackingAuthorization::Presenter presenter;
  std::vector<TrackingAuthorization::Completion> waiting;
  bool prompting = false;
  // Bumped by resetForTesting so that an alert still up from before answers nobody.
  std::uint64_t generation = 0;
};

State& state() {
  static State s;
  return s;
}

std::filesystem::path storeFile() {
  return core::Paths::platformDirectory() / "tracking_authorization.json";
}

TrackingAuthorizationStatus readKept() {
  std::string text;
  if (core::readRegularFile(storeFile(), text, core::kSmallFileLimit) != core::ReadStatus::kOk) {
    return TrackingAuthorizationStatus::notDetermined;
  }
  auto parsed = core::parseJson(text);
  if (!parsed || !parsed->is_object()) return TrackingAuthorizationStatus::notDetermined;
  auto it = parsed->find("status");
  if (it == parsed->end() || !it->is_number_integer()) {
    return TrackingAuthorizationStatus::notDetermined;
  }
  switch (it->get<int>()) {
    case 1:
      return TrackingAuthorizationStatus::restricted;
    case 2:
      return TrackingAuthorizationStatus::denied;
    case 3:
      return TrackingAuthorizationStatus::authorized;
    default:
      return TrackingAuthorizationStatus::notDetermined;
  }
}

void keep(TrackingAuthorizationStatus status) {
  core::Value v = {{"status", static_cast<int>(status)}};
  std::string error;
  if (!core::writeFileAtomically(storeFile(), core::dumpJson(v) + "\n", 0600, &error)) {
    core::log(std::string(kTag) + " cannot keep the tracking answer: " + error);
  }
}

void answer(std::vector<TrackingAuthorization::Completion> completions,
            TrackingAuthorizationStatus status) {
  for (auto& completion : completions) {
    if (!completion) continue;
    core::DispatchQueue::global()->async(
        [completion = std::move(completion), status] { completion(status); });
  }
}

// Runs on the main queue.
void present(std::uint64_t generation) {
  TrackingAuthorization::Presenter presenter;
  {
    std::lock_guard lock(state().mutex);
    if (generation != state().generation) return;
    presenter = state().presenter;
    if (!presenter) {
      state().prompting = false;
      answer(std::move(state().waiting), TrackingAuthorizationStatus::notDetermined);
      state().waiting.clear();
      return;
    }
  }
  auto decided = std::make_shared<std::atomic<bool>>(false);
  presenter(TrackingAuthorization::prompt(), [decided, generation](bool allow) {
    if (decided->exchange(true)) return;
    const auto status =
        allow ? TrackingAuthorizationStatus::authorized : TrackingAuthorizationStatus::denied;
    std::vector<TrackingAuthorization::Completion> waiting;
    {
      std::lock_guard lock(state().mutex);
      if (generation != state().generation) return;
      keep(status);
      state().prompting = false;
      waiting.swap(state().waiting);
    }
    answer(std::move(waiting), status);
  });
}

}  // namespace

TrackingAuthorizationStatus TrackingAuthorization::status() {
  std::lock_guard lock(state().mutex);
  return readKept();
}

void TrackingAuthorization::request(Completion completion) {
  std::lock_guard lock(state().mutex);
  const auto kept = readKept();
  if (kept != TrackingAuthorizationStatus::notDetermined) {
    answer({std::move(completion)}, kept);
    return;
  }
  if (!state().presenter && !state().prompting) {
    answer({std::move(completion)}, TrackingAuthorizationStatus::notDetermined);
    return;
  }
  state().waiting.push_back(std::move(completion));
  if (state().prompting) return;
  state().prompting = true;
  const std::uint64_t generation = state().generation;
  core::DispatchQueue::main()->async([generation] { present(generation); });
}

void TrackingAuthorization::setPresenter(Presenter presenter) {
  std::lock_guard lock(state().mutex);
  state().presenter = std::move(presenter);
}

TrackingPrompt TrackingAuthorization::prompt() {
  std::string app = BundleInfo::string("CFBundleDisplayName")
                        .value_or(BundleInfo::string("CFBundleName").value_or("This app"));
  TrackingPrompt p;
  p.title = "Allow \u201c" + app +
            "\u201d to track your activity across other companies\u2019 apps and websites?";
  p.message = BundleInfo::string("NSUserTrackingUsageDescription").value_or("");
  p.denyButton = "Ask App Not to Track";
  p.allowButton = "Allow";
  return p;
}

void TrackingAuthorization::resetForTesting() {
  std::lock_guard lock(state().mutex);
  std::error_code ec;
  std::filesystem::remove(storeFile(), ec);
  state().presenter = nullptr;
  state().waiting.clear();
  state().prompting = false;
  ++state().generation;
}

}  // namespace sys
