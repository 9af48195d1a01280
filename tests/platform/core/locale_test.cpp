#include "platform/core/locale.h"

#include <gtest/gtest.h>

#include "tests/platform/core/temp_dir.h"

namespace core {
namespace {

using core::testing::ScopedEnv;
using Tags = std::vector<std::string>;

TEST(Locale, PosixNamesBecomeLanguageTags) {
  const std::pair<const char*, const char*> cases[] = {
      {"en_US.UTF-8", "en-US"}, {"zh_CN", "zh-CN"}, {"C", "en"},
      {"POSIX", "en"},          {"C.UTF-8", "en"},  {"de_AT@euro", "de-AT"},
      {"sr_RS@latin", "sr-RS"}, {"pt-br", "pt-BR"}, {"zh_Hans_CN", "zh-Hans-CN"},
      {"es_419", "es-419"},     {"", ""},           {"1x", ""},
  };
  for (const auto& [posix, tag] : cases) EXPECT_EQ(Locale::toLanguageTag(posix), tag) << posix;
}

struct EnvCase {
  const char* language;
  const char* lcAll;
  const char* lang;
  Tags expected;
  const char* region;
};

TEST(Locale, PreferredLanguagesAndRegionComeFromTheEnvironment) {
  const EnvCase cases[] = {
      {"de_DE:en:de_DE", nullptr, "fr_FR.UTF-8", {"de-DE", "en"}, "FR"},
      {nullptr, "zh_CN.UTF-8", "en_US.UTF-8", {"zh-CN"}, "CN"},
      {"", nullptr, "en_GB.UTF-8", {"en-GB"}, "GB"},
      {nullptr, nullptr, "C", {"en"}, "US"},
      {nullptr, nullptr, nullptr, {"en"}, "US"},
      {"ja", nullptr, "C.UTF-8", {"ja"}, "US"},
      {"pt_BR:pt", nullptr, nullptr, {"pt-BR", "pt"}, "BR"},
  };
  Locale::setOverride(std::nullopt);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.region);
    ScopedEnv a("LANGUAGE", c.language), b("LC_ALL", c.lcAll), d("LANG", c.lang);
    EXPECT_EQ(Locale::preferredLanguages(), c.expected);
    EXPECT_EQ(Locale::currentRegion(), c.region);
  }
}

TEST(Locale, AnOverrideWinsOverTheEnvironment) {
  ScopedEnv a("LANGUAGE", nullptr), b("LC_ALL", nullptr), d("LANG", "en_US.UTF-8");
  Locale::setOverride(Tags{"ja_JP", "en"});
  EXPECT_EQ(Locale::preferredLanguages(), (Tags{"ja-JP", "en"}));
  EXPECT_EQ(Locale::currentRegion(), "JP");
  EXPECT_EQ(Locale::currentIdentifier(), "ja-JP");
  Locale::setOverride(Tags{"fr"}, "ca");
  EXPECT_EQ(Locale::currentIdentifier(), "fr-CA");
  Locale::setOverride(Tags{"zh-Hans"});
  EXPECT_EQ(Locale::currentIdentifier(), "zh-Hans-US");
  Locale::setOverride(std::nullopt);
  EXPECT_EQ(Locale::currentIdentifier(), "en-US");
}

}  // namespace
}  // namespace core
