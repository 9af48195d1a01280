/*
 * Keeps the camera permission in a small JSON file and runs the prompt that decides it. A request
 * with a stored decision is answered from it; otherwise its handler joins a waiting list, and the
 * presenter is started on the main queue. The presenter's answer returns through the main queue to
 * finishAsking, which stores it and then calls the waiting handlers. One mutex guards the shared
 * state and the file, and handlers and presenters are called with it released, so they may call
 * back into this class.
 */
#include "platform/camera/authorization.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/core/bounded_json.h"
#include "platform/core/dispatch_queue.h"
#include "platform/core/file_io.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/value.h"

namespace camera {

namespace {

constexpr const char* kStoreName = "camera.json";
constexpr const char* kStatusKey = "authorizationStatus";

struct StatusName {
  AuthorizationStatus status;
  const char* name;
};
constexpr StatusName kStatusNames[] = {
    {AuthorizationStatus::notDetermined, "notDetermined"},
    {AuthorizationStatus::restricted, "restricted"},
    {AuthorizationStatus::denied, "denied"},
    {AuthorizationStatus::authorized, "authorized"},
};

struct State {
  std::mutex mutex;
  Authorization::Presenter presenter;
  bool headlessAnswer = true;
  // True from the first undecided request until its answer or a withdrawal; requests in between
  // only join the waiting list.
  bool asking = false;
  std::vector<std::function<void(bool)>> waiting;
  // Bumped when a prompt is withdrawn, so that a late answer to it decides nothing.
  std::uint64_t generation = 0;
  // The latest answer when camera.json could not take it: it stands for the file until a write
  // succeeds.
  std::optional<AuthorizationStatus> unstored;
  core::WriteFaultHook writeFault;
};

State& state() {
  static State s;
  return s;
}

std::filesystem::path storePath() {
  return core::Paths::platformDirectory() / kStoreName;
}

// Called with the state's mutex held, so a read never sees half of a write of this process.
AuthorizationStatus readStatus() {
  // An answer that could not be written is newer than the file, so it wins over whatever the file
  // says.
  if (state().unstored) return *state().unstored;
  std::string text;
  std::string why;
  const core::ReadStatus read =
      core::readRegularFile(storePath(), text, core::kSmallFileLimit, &why);
  // No file simply means nobody has been asked yet, so nothing is logged or moved aside.
  if (read == core::ReadStatus::kMissing) return AuthorizationStatus::notDetermined;
  // Text that is read but holds no known status name falls through to the same handling as a
  // failed read; only the logged reason differs.
  if (read == core::ReadStatus::kOk) {
    const core::JsonReading reading = core::readJson(text);
    const std::optional<core::Value>& value = reading.value;
    if (value && value->is_object() && value->contains(kStatusKey) &&
        (*value)[kStatusKey].is_string()) {
      const std::string name = (*value)[kStatusKey].get<std::string>();
      for (const auto& entry : kStatusNames) {
        if (name == entry.name) return entry.status;
      }
    }
    why = "is " + (reading.tooDeep() ? reading.reason() : std::string("not readable"));
  }
  // Kept aside rather than overwritten, and asked again.
  const std::filesystem::path aside = core::moveAside(storePath(), "corrupt");
  core::log("[camera] camera.json " + why + "; kept as " + aside.filename().string() +
            " and camera access counts as not asked");
  return AuthorizationStatus::notDetermined;
}

// The caller holds the state's mutex, as for readStatus, because this changes the unstored answer
// as well as the file.
void writeStatus(AuthorizationStatus status) {
  const char* name = "notDetermined";
  for (const auto& entry : kStatusNames) {
    if (entry.status == status) name = entry.name;
  }
  core::Value value = core::Value::object();
  value[kStatusKey] = name;
  std::string error;
  if (!core::Paths::ensurePrivateDirectory(core::Paths::platformDirectory()) ||
      !core::writeFileAtomically(storePath(), core::dumpJson(value, 2), 0600, &error, {},
                                 state().writeFault)) {
    core::log("[camera] cannot store camera access: " + error +
              "; it holds until the application quits");
    state().unstored = status;
    return;
  }
  // The file is now current; an older answer left in memory would hide it from readStatus.
  state().unstored.reset();
}

void presentHeadless(const AccessPrompt&, std::function<void(bool)> answer) {
  bool granted;
  {
    // The lock covers only the copy of the setting, and the queued block uses that copy.
    std::lock_guard lock(state().mutex);
    granted = state().headlessAnswer;
  }
  // Answered on a later turn of the main loop, as a person would.
  core::DispatchQueue::main()->async([answer = std::move(answer), granted] { answer(granted); });
}

void finishAsking(std::uint64_t generation, bool granted) {
  std::vector<std::function<void(bool)>> handlers;
  {
    std::lock_guard lock(state().mutex);
    // An answer counts only for the prompt it was given to. One shown at generation 0 and then
    // withdrawn finds generation 1 and is ignored, as is a repeated answer once asking is false.
    if (!state().asking || generation != state().generation) return;
    state().asking = false;
    writeStatus(granted ? AuthorizationStatus::authorized : AuthorizationStatus::denied);
    handlers.swap(state().waiting);
  }
  // The list was swapped out under the lock, so a handler that requests access again neither
  // deadlocks nor changes the list being walked.
  for (auto& handler : handlers) {
    if (handler) handler(granted);
  }
}

void presentOnMain() {
  Authorization::Presenter presenter;
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(state().mutex);
    if (!state().asking) return;  // withdrawn before it came up
    presenter = state().presenter;
    generation = state().generation;
  }
  // The extra turn through the main queue lets a presenter answer from another thread, or even
  // before its own call returns.
  auto answer = [generation](bool granted) {
    core::DispatchQueue::main()->async(
        [generation, granted] { finishAsking(generation, granted); });
  };
  if (presenter) {
    presenter(AccessPrompt{}, answer);
  } else {
    presentHeadless(AccessPrompt{}, answer);
  }
}

}  // namespace

AuthorizationStatus Authorization::authorizationStatus() {
  std::lock_guard lock(state().mutex);
  return readStatus();
}

void Authorization::requestAccess(std::function<void(bool granted)> handler) {
  bool present = false;
  std::optional<bool> known;
  {
    std::lock_guard lock(state().mutex);
    const AuthorizationStatus status = readStatus();
    if (status != AuthorizationStatus::notDetermined) {
      // Restricted and denied both reach the handler as false.
      known = status == AuthorizationStatus::authorized;
    } else {
      state().waiting.push_back(std::move(handler));
      // Read before asking is set: the first request gets true and schedules the prompt, a second
      // one gets false and just waits.
      present = !state().asking;
      state().asking = true;
    }
  }
  if (known) {
    // Queued even though the answer is known, so the handler does not run inside the caller's
    // requestAccess.
    core::DispatchQueue::main()->async([handler = std::move(handler), granted = *known] {
      if (handler) handler(granted);
    });
    return;
  }
  if (present) core::DispatchQueue::main()->async(presentOnMain);
}

void Authorization::setAuthorizationStatus(AuthorizationStatus status) {
  std::lock_guard lock(state().mutex);
  writeStatus(status);
}

void Authorization::setPresenter(Presenter presenter) {
  std::lock_guard lock(state().mutex);
  state().presenter = std::move(presenter);
}

void Authorization::withdrawPrompt() {
  // Declared outside the locked block so that the handlers are destroyed after the mutex is
  // released; destroying what they captured may run code that calls back in here.
  std::vector<std::function<void(bool)>> dropped;
  {
    std::lock_guard lock(state().mutex);
    if (!state().asking) return;
    state().asking = false;
    ++state().generation;
    dropped.swap(state().waiting);
  }
}

void Authorization::setHeadlessAnswer(bool granted) {
  std::lock_guard lock(state().mutex);
  state().headlessAnswer = granted;
}

void Authorization::setWriteFailureHookForTesting(core::WriteFaultHook hook) {
  std::lock_guard lock(state().mutex);
  state().writeFault = std::move(hook);
  state().unstored.reset();
}

}  // namespace camera
