#include "platform/vendors/installations.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/platform/vendors/vendors_home.h"

namespace vendors {
namespace {

using testing::VendorsHome;

struct IDAnswer {
  std::optional<std::string> id;
  std::optional<InstallationsError> error;
};

IDAnswer askID() {
  IDAnswer answer;
  Installations::shared()->installationID(
      [&](std::optional<std::string> id, std::optional<InstallationsError> error) {
        answer = {id, error};
      });
  Installations::queue()->sync([] {});
  return answer;
}

std::optional<InstallationsAuthToken> askToken(bool force) {
  std::optional<InstallationsAuthToken> token;
  Installations::shared()->authToken(force, [&](std::optional<InstallationsAuthToken> t,
                                                std::optional<InstallationsError>) { token = t; });
  Installations::queue()->sync([] {});
  return token;
}

TEST(Installations, TheIdentifierIsMadeOnceAndKept) {
  VendorsHome home;
  const auto first = askID();
  ASSERT_TRUE(first.id);
  EXPECT_EQ(first.id->size(), 22u);
  EXPECT_EQ(askID().id, first.id);
  VendorsHome::restartProcess();
  EXPECT_EQ(askID().id, first.id);
}

TEST(Installations, UnreadableStoreIsAnErrorNotANewInstallation) {
  VendorsHome home;
  home.put(Installations::kStateFile, "garbage");
  const auto answer = askID();
  EXPECT_FALSE(answer.id);
  EXPECT_TRUE(answer.error);
  EXPECT_EQ(core::testing::readFile(Journal::directory() / Installations::kStateFile), "garbage");
}

TEST(Installations, TokensAreCachedUntilARefreshIsForcedAndNeverWritten) {
  VendorsHome home;
  const auto a = askToken(false);
  ASSERT_TRUE(a);
  EXPECT_FALSE(a->authToken.empty());
  EXPECT_EQ(askToken(false)->authToken, a->authToken);
  const auto forced = askToken(true);
  ASSERT_TRUE(forced);
  EXPECT_NE(forced->authToken, a->authToken);
  for (const auto& entry : std::filesystem::directory_iterator(Journal::directory())) {
    const std::string text = core::testing::readFile(entry.path());
    EXPECT_EQ(text.find(forced->authToken), std::string::npos) << entry.path();
    EXPECT_EQ(text.find(a->authToken), std::string::npos) << entry.path();
  }
}

TEST(Installations, FailureAnswersWithAnError) {
  VendorsHome home;
  Installations::shared()->setFailureForTesting("offline");
  std::optional<InstallationsError> error;
  Installations::shared()->authToken(true, [&](std::optional<InstallationsAuthToken>,
                                               std::optional<InstallationsError> e) { error = e; });
  Installations::queue()->sync([] {});
  ASSERT_TRUE(error);
  EXPECT_EQ(error->description, "offline");
}

}  // namespace
}  // namespace vendors
