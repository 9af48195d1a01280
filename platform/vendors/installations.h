#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/core/date.h"

namespace core {
class DispatchQueue;
}

namespace vendors {

struct InstallationsError {
  int code = 0;
  std::string description;
};

struct InstallationsAuthToken {
  std::string authToken;
  core::Date expirationDate;
};

// Stand-in for the installation service's client: an installation identifier made once and kept
// in "installations-state.json", and an auth token for it. The token is kept in memory only and
// written nowhere, the journal ("installations") included. Answers run on queue().
class Installations : public std::enable_shared_from_this<Installations> {
 public:
  static constexpr const char* kJournal = "installations";
  static constexpr const char* kStateFile = "installations-state.json";
  // How long a token stays valid.
  static constexpr double kTokenLifetime = 7 * 24 * 3600;

  static std::shared_ptr<Installations> shared();
  static void resetSharedForTesting();
  static std::shared_ptr<core::DispatchQueue> queue();

  using IDCompletion =
      std::function<void(std::optional<std::string>, std::optional<InstallationsError>)>;
  using TokenCompletion =
      std::function<void(std::optional<InstallationsAuthToken>, std::optional<InstallationsError>)>;

  void installationID(IDCompletion completion);
  // A cached token that is still valid unless `forcingRefresh`; otherwise a new one.
  void authToken(bool forcingRefresh, TokenCompletion completion);

  // While set, every request fails with this description.
  void setFailureForTesting(std::optional<std::string> description);

 private:
  // On queue(): the kept identifier, made and kept on first use.
  std::optional<std::string> identifier(std::optional<InstallationsError>& error);

  std::mutex mutex_;
  std::optional<std::string> id_;
  std::optional<InstallationsAuthToken> token_;
  std::optional<std::string> failure_;
};

}  // namespace vendors
