#include "platform/vendors/installations.h"

#include "platform/core/dispatch_queue.h"
#include "platform/core/value.h"
#include "platform/vendors/journal.h"
#include "platform/vendors/shared_instance.h"
#include "platform/vendors/state_file.h"

namespace vendors {

namespace {

constexpr const char* kTag = "[vendors] installations:";
constexpr int kErrorUnknown = 1;
constexpr int kErrorNotKept = 2;

detail::SharedInstance<Installations>& instance() {
  static detail::SharedInstance<Installations> holder;
  return holder;
}

std::string base64Url(const std::string& bytes) {
  std::string text = core::base64Encode(core::Data(bytes.begin(), bytes.end()));
  for (char& c : text) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  while (!text.empty() && text.back() == '=') text.pop_back();
  return text;
}

// 22 characters of URL-safe base64 from 17 random bytes whose first four bits are 0111, the
// shape the real service gives its identifiers.
std::string makeIdentifier() {
  std::string bytes = detail::randomBytes(17);
  bytes[0] = static_cast<char>(0x70 | (static_cast<unsigned char>(bytes[0]) & 0x0F));
  return base64Url(bytes).substr(0, 22);
}

}  // namespace

std::shared_ptr<Installations> Installations::shared() {
  return instance().get();
}

void Installations::resetSharedForTesting() {
  instance().reset();
}

std::shared_ptr<core::DispatchQueue> Installations::queue() {
  static const auto q = core::DispatchQueue::make("com.vendors.installations");
  return q;
}

std::optional<std::string> Installations::identifier(std::optional<InstallationsError>& error) {
  std::lock_guard lock(mutex_);
  if (failure_) {
    error = InstallationsError{kErrorUnknown, *failure_};
    return std::nullopt;
  }
  if (id_) return id_;
  auto state = detail::loadObject(kStateFile, kTag);
  if (auto fid = state.object.find("fid"); fid != state.object.end() && fid->is_string()) {
    id_ = fid->get<std::string>();
    return id_;
  }
  if (state.state == detail::FileState::kUnusable) {
    // An unreadable store is not an empty one: a new identifier would be a new installation.
    error = InstallationsError{kErrorNotKept, "The installation store cannot be read."};
    return std::nullopt;
  }
  const std::string made = makeIdentifier();
  if (!detail::saveObject(kStateFile, {{"fid", made}}, kTag)) {
    error = InstallationsError{kErrorNotKept, "The installation could not be kept."};
    return std::nullopt;
  }
  id_ = made;
  return id_;
}

void Installations::installationID(IDCompletion completion) {
  Journal::record(kJournal, "installationID");
  queue()->async([self = shared_from_this(), completion = std::move(completion)] {
    std::optional<InstallationsError> error;
    auto id = self->identifier(error);
    Journal::record(kJournal, "installationIDCompleted", {{"ok", !error}});
    if (completion) completion(id, error);
  });
}

void Installations::authToken(bool forcingRefresh, TokenCompletion completion) {
  Journal::record(kJournal, "authToken", {{"forcingRefresh", forcingRefresh}});
  queue()->async([self = shared_from_this(), forcingRefresh, completion = std::move(completion)] {
    std::optional<InstallationsError> error;
    std::optional<InstallationsAuthToken> token;
    if (self->identifier(error)) {
      std::lock_guard lock(self->mutex_);
      const core::Date now = core::Date::now();
      if (forcingRefresh || !self->token_ || self->token_->expirationDate <= now) {
        self->token_ = InstallationsAuthToken{base64Url(detail::randomBytes(32)),
                                              now.addingTimeInterval(kTokenLifetime)};
      }
      token = self->token_;
    }
    Journal::record(kJournal, "authTokenCompleted", {{"ok", !error}});
    if (completion) completion(token, error);
  });
}

void Installations::setFailureForTesting(std::optional<std::string> description) {
  std::lock_guard lock(mutex_);
  failure_ = std::move(description);
}

}  // namespace vendors
