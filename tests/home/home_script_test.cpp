// The home screen played from home.script by the tavrillon program itself, headless, on a later
// start, over a loopback content site for the food card's recipe pages. The screenshots land in
// the build directory's tavrillon-home-screenshots.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/core/value.h"
#include "tav_build_paths.h"
#include "tests/application/start/program_run.h"
#include "tests/platform/core/temp_dir.h"
#include "tests/platform/net/loopback_server.h"

namespace {

using net::testing::LoopbackServer;

// A recipe page with a link to its own address (which closes the food page) and one to the
// shopping list.
std::string recipePage(const std::string& title, const std::string& self) {
  return "<html><head><title>" + title + "</title></head><body><h1>" + title +
         "</h1><p>Steam, season and serve.</p><ul><li><a href=\"" + self +
         "\">Back to Tavrillon</a></li><li><a href=\"/Shopping\">Shopping list</a></li></ul>"
         "</body></html>";
}

TEST(HomeScript, PlaysToItsEndOverALoopbackContentSite) {
  LoopbackServer site;
  auto serve = [&](const std::string& path, std::string html) {
    site.handle(path, [html = std::move(html)](const auto&) {
      return LoopbackServer::Reply{200, html, "text/html; charset=utf-8"};
    });
  };
  serve("/Salmon", recipePage("Salmon with lemon", "/Salmon"));
  serve("/Sweet Potato", recipePage("Baked sweet potato", "/Sweet%20Potato"));
  serve("/Oatmeal Bread", recipePage("Oatmeal bread", "/Oatmeal%20Bread"));
  serve("/Shopping",
        "<html><head><title>Shopping list</title></head><body><h1>Shopping list</h1>"
        "<p>Oats, flour, salmon, sweet potatoes.</p><p>Ready? <a href=\"/Sweet%20Potato\">Back to "
        "the recipe</a></p></body></html>");

  const std::filesystem::path build(TAV_BINARY_DIR);
  // The data directory is this process's own; the screenshots land in the build directory.
  const auto home = std::filesystem::temp_directory_path() / "tavrillon-home";
  const auto shots = build / "tavrillon-home-screenshots";
  std::filesystem::remove_all(home);
  std::filesystem::create_directories(home);
  std::filesystem::create_directories(shots);
  // A later start: the tab bar comes straight after the launch screen.
  core::testing::writeFile(
      home / "defaults.json",
      R"({"qxs_appStartupIndex": 1, "qxs_coldCount": 1, "qxs_isFirstHeart": false})");
  core::testing::writeFile(home / "settings.json",
                           core::Value{{"webSiteBaseURL", site.baseURL()}}.dump());

  ASSERT_EQ(program_testing::runHeadless(TAV_PROGRAM, TAV_HOME_SCRIPT, home, shots), 0);

  const auto events = program_testing::analyticsEvents(home);
  EXPECT_EQ(std::count(events.begin(), events.end(), "click_cook"), 3);
  // The sweet potato recipe opened, again from the shopping list and a third time by its own
  // link, which closed it; the bread recipe left by the edge swipe; the salmon recipe closed by its
  // own link. The two paths with a blank reach the site as written.
  EXPECT_EQ(site.count("/Sweet Potato"), 3u);
  EXPECT_EQ(site.count("/Shopping"), 1u);
  EXPECT_EQ(site.count("/Oatmeal Bread"), 1u);
  EXPECT_EQ(site.count("/Salmon"), 2u);
}

}  // namespace
