#include "services/reply_limits.h"

#include <gtest/gtest.h>

namespace {

TEST(LoggedReplyTest, ShowsAtMostTheFirstTwoKibibytesWithoutSplittingACharacter) {
  EXPECT_EQ(services::loggedReply(""), "");
  const std::string fits(services::kLoggedReplyBytes, 'a');
  EXPECT_EQ(services::loggedReply(fits), fits);

  const std::string longer = fits + "b";
  EXPECT_EQ(services::loggedReply(longer), fits + "... (2049 bytes)");

  // "é" is two bytes; one straddling the cut is left out whole.
  const std::string straddling = std::string(services::kLoggedReplyBytes - 1, 'a') + "\xC3\xA9z";
  EXPECT_EQ(services::loggedReply(straddling),
            std::string(services::kLoggedReplyBytes - 1, 'a') + "... (2050 bytes)");
}

}  // namespace
