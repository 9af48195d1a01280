#include "platform/system/review_request.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/date.h"
#include "platform/core/dispatch_queue.h"
#include "platform/core/file_io.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/value.h"

namespace sys {

namespace {

constexpr const char* kTag = "[System]";
constexpr int kShowingsPerYear = 3;
constexpr double kYearSeconds = 365.0 * 24 * 3600;

struct State {
  std::mutex mutex;
  ReviewRequest::Presenter presenter;
  bool showing = false;
  int requests = 0;
  int presented = 0;
  std::uint64_t generation = 0;
};

State& state() {
  static State s;
  return s;
}

std::filesystem::path storeFile() {
  return core::Paths::platformDirectory() / "review_request.json";
}

// Times of earlier showings, seconds since 1970.
std::vector<double> readShowings() {
  std::vector<double> out;
  std::string text;
  if (core::readRegularFile(storeFile(), text, core::kSmallFileLimit) != core::ReadStatus::kOk)
    return out;
  auto parsed = core::parseJson(text);
  if (!parsed || !parsed->is_object()) return out;
  auto it = parsed->find("shown");
  if (it == parsed->end() || !it->is_array()) return out;
  for (const auto& t : *it)
    if (t.is_number()) out.push_back(t.get<double>());
  return out;
}

void keepShowings(const std::vector<double>& shown) {
  core::Value v = {{"shown", shown}};
  std::string error;
  if (!core::writeFileAtomically(storeFile(), core::dumpJson(v) + "\n", 0600, &error)) {
    core::log(std::string(kTag) + " cannot keep the review showings: " + error);
  }
}

// Runs on the main queue.
void present(std::uint64_t generation) {
  ReviewRequest::Presenter presenter;
  {
    std::lock_guard lock(state().mutex);
    if (generation != state().generation) return;
    presenter = state().presenter;
    if (!presenter) {
      state().showing = false;
      return;
    }
    const double now = core::Date::now().secondsSince1970;
    std::vector<double> recent;
    for (double t : readShowings())
      if (now - t < kYearSeconds) recent.push_back(t);
    if (static_cast<int>(recent.size()) >= kShowingsPerYear) {
      state().showing = false;
      return;
    }
    recent.push_back(now);
    keepShowings(recent);
    ++state().presented;
  }
  auto left = std::make_shared<std::atomic<bool>>(false);
  presenter(ReviewRequest::prompt(), [left, generation] {
    if (left->exchange(true)) return;
    std::lock_guard lock(state().mutex);
    if (generation == state().generation) state().showing = false;
  });
}

}  // namespace

void ReviewRequest::requestReview() {
  std::uint64_t generation;
  {
    std::lock_guard lock(state().mutex);
    ++state().requests;
    if (state().showing) return;
    state().showing = true;
    generation = state().generation;
  }
  core::DispatchQueue::main()->async([generation] { present(generation); });
}

void ReviewRequest::setPresenter(Presenter presenter) {
  std::lock_guard lock(state().mutex);
  state().presenter = std::move(presenter);
}

ReviewPrompt ReviewRequest::prompt() {
  return ReviewPrompt{"Enjoying the app?", "Tap a star to rate it on the App Store.", "Not Now",
                      "Submit"};
}

int ReviewRequest::requestCount() {
  std::lock_guard lock(state().mutex);
  return state().requests;
}

int ReviewRequest::presentedCount() {
  std::lock_guard lock(state().mutex);
  return state().presented;
}

void ReviewRequest::resetForTesting() {
  std::lock_guard lock(state().mutex);
  state().presenter = nullptr;
  state().showing = false;
  state().requests = 0;
  state().presented = 0;
  ++state().generation;
  std::error_code ec;
  std::filesystem::remove(storeFile(), ec);
}

}  // namespace sys
