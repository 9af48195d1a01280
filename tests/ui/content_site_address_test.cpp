#include "ui/content_site_address.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/settings.h"
#include "platform/net/url.h"
#include "tests/basics/app_home.h"

namespace {

class ContentSiteAddressTest : public ::testing::Test {
 protected:
  ~ContentSiteAddressTest() override { core::Settings::resetStandard(); }

  void writeSettings(const core::Value& settings) {
    core::testing::writeFile(home.path() / "settings.json", core::dumpJson(settings));
    core::Settings::resetStandard();
  }

  app_testing::AppHome home;
};

// Blanks become %20 so that the address forms a URL; everything else of the path, escapes and
// reserved characters included, stays as written. With no base there is only the path, which
// never forms a URL.
TEST_F(ContentSiteAddressTest, TheBaseSettingFollowedByThePathWithItsBlanksEscaped) {
  struct Case {
    core::Value settings;
    std::string path;
    std::string expected;
    bool formsURL;
  };
  const std::vector<Case> cases{
      {{{"webSiteBaseURL", "https://site.test"}}, "/Salmon", "https://site.test/Salmon", true},
      {{{"webSiteBaseURL", "https://site.test/"}},
       "/Sweet Potato",
       "https://site.test/Sweet%20Potato",
       true},
      {{{"webSiteBaseURL", "https://site.test//"}},
       "/Oatmeal Bread",
       "https://site.test/Oatmeal%20Bread",
       true},
      {{{"webSiteBaseURL", "https://site.test"}},
       "/a  b?q=1%2F#x",
       "https://site.test/a%20%20b?q=1%2F#x",
       true},
      {{{"webSiteBaseURL", "https://site.test"}}, "", "https://site.test", true},
      {core::Value::object(), "/Salmon", "/Salmon", false},
      {core::Value::object(), "/Sweet Potato", "/Sweet%20Potato", false},
      {{{"webSiteBaseURL", ""}}, "/Oatmeal Bread", "/Oatmeal%20Bread", false},
      {{{"webSiteBaseURL", 7}}, "/Salmon", "/Salmon", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(core::dumpJson(c.settings) + " " + c.path);
    writeSettings(c.settings);
    const std::string address = contentSiteAddress(c.path);
    EXPECT_EQ(address, c.expected);
    EXPECT_EQ(net::URL::make(address).has_value(), c.formsURL);
  }
}

}  // namespace
