/*
 * Checks the info tab's list and the pages it opens by tapping its rows in a window. The fixture
 * makes the controller the root of a navigation stack, with the loopback site's address in the
 * settings, and a delegate on that stack notes what a pushed screen holds just before it is shown.
 * A test scrolls an item into view, taps it, reads the latest note and pops back to the list. Time
 * moves through advance(), so positions, cells and pushes are read after a call to it.
 */
#include "home/info_view_controller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "home/info_food_cell.h"
#include "platform/views/navigation_controller.h"
#include "platform/views/render.h"
#include "tav_build_paths.h"
#include "tests/basics/app_state_fixture.h"
#include "tests/platform/net/loopback_server.h"
#include "ui/web_view_controller.h"

namespace {

using net::testing::LoopbackServer;

// What the web page screen holds as the navigation controller is about to show it: the opener
// must have set both before.
struct InfoShownPage {
  // Class name the controller reports about itself, compared as text.
  std::string className;
  std::string title;
  // Stays empty when the pushed screen is not a web page screen.
  std::string address;
  // Number of click_news events at the moment of the push. When it equals the number of pages
  // opened so far, this tap's event was sent before the push, not after it.
  std::size_t articleEventsSoFar = 0;
};

// Keeps one note per screen the stack is about to show, leaving out the list itself. The event
// count comes in as a callable because it has to be read inside the callback; a number passed at
// construction would be out of date by the first tap.
class InfoPushWatch : public views::NavigationControllerDelegate {
 public:
  explicit InfoPushWatch(std::function<std::size_t()> articleEvents)
      : articleEvents_(std::move(articleEvents)) {}
  void willShowViewController(views::NavigationController&, views::ViewController& controller,
                              bool) override {
    // Coming back to the list is no page.
    if (controller.className() == std::string("Tavrillon_InfoViewController")) return;
    // Copied now and not after the tap: tapItem lets a second pass, and by then an event or a
    // title that came too late would look the same as one that came in time. A missing title is
    // noted as an empty one.
    InfoShownPage page{controller.className(), controller.title().value_or(""), "",
                       articleEvents_()};
    if (auto* web = dynamic_cast<Tavrillon_WebViewController*>(&controller))
      page.address = web->qxs_adressString;
    shown.push_back(page);
  }
  // In the order of the pushes. Nothing clears it between taps, so a test that opens several pages
  // compares its size with a running count.
  std::vector<InfoShownPage> shown;

 private:
  // The fixture passes a lambda that captures its own this, so the watch must not be called once
  // the fixture is gone.
  std::function<std::size_t()> articleEvents_;
};

// The info tab as the tab bar holds it: the root of a navigation stack in the main window, on the
// 402-point phone, over a loopback content site.
class InfoPageTest : public app_testing::AppStateFixture {
 protected:
  // The site's address goes into the settings before the controller exists, and the delegate is in
  // place before the window takes the stack, so no push can go unnoticed. The closing advance(0)
  // passes no time but lets the list be laid out before a test asks for cells.
  InfoPageTest() {
    writeSettings({{kWebSiteBaseURLSetting, site.baseURL()}});
    screen = std::make_shared<Tavrillon_InfoViewController>();
    navigation = views::NavigationController::make(screen);
    navigation->setNavigationBarHidden(true);
    watch = std::make_shared<InfoPushWatch>([this] { return tracked("click_news"); });
    navigation->delegate = watch;
    main->setRootViewController(navigation);
    advance(0);
  }

  views::CollectionView& list() const { return *screen->infoCV; }
  // The advance(0) is part of the scroll: cells and headers for the new offset are looked up right
  // after this returns.
  void scrollTo(double y) {
    list().setContentOffset({0, y});
    advance(0);
  }
  // The furthest the list scrolls: content height plus bottom inset, less the height of the list
  // itself. At this offset the end of the inset meets the lower edge of the list.
  double bottomOffset() const {
    const auto& cv = *screen->infoCV;
    return cv.contentSize().height + cv.contentInset().bottom - cv.frame().height();
  }
  // Null while the section's header is out of view, so callers must check the result.
  std::shared_ptr<WQ_InfoHeaderView> header(int section) const {
    return std::dynamic_pointer_cast<WQ_InfoHeaderView>(
        list().supplementaryView(views::element_kind::sectionHeader, {section, 0}));
  }
  // Brings the item into view and taps it as a finger does.
  void tapItem(const views::IndexPath& ip) {
    // A cell can be had just for an item in view, so the scroll comes before the lookup. It is not
    // animated, which makes the position final at once.
    list().scrollToItem(ip, views::ScrollPosition::centeredVertically, false);
    advance(0);
    auto cell = list().cellForItem(ip);
    // A failed ASSERT in a helper ends the helper and not the test; callers therefore check for
    // themselves what the tap brought about.
    ASSERT_TRUE(cell) << ip.description();
    tap(*cell);
    // Leaves the push a full second to finish before the stack is looked at.
    advance(1);
  }
  void backToTheList() {
    navigation->popToRootViewController(false);
    advance(1);
  }

  // Declared ahead of the pointers below, so it exists when the constructor body reads its address
  // and is destroyed after them.
  LoopbackServer site;
  std::shared_ptr<Tavrillon_InfoViewController> screen;
  std::shared_ptr<views::NavigationController> navigation;
  std::shared_ptr<InfoPushWatch> watch;
};

TEST_F(InfoPageTest, FiveSectionsWithTheFoodStripFirstAndThreeArticlesUnderEachOther) {
  ASSERT_TRUE(screen->infoCV);
  EXPECT_EQ(screen->view()->backgroundColor(), gfx::Color::rgb255(244, 247, 255));
  EXPECT_EQ(list().frame(), screen->view()->bounds());
  EXPECT_EQ(list().contentInset().top, 44);
  ASSERT_EQ(list().numberOfSections(), 5);
  // The food section has a single item, the strip that holds its tiles; the four article sections
  // have three rows apiece.
  const int items[] = {1, 3, 3, 3, 3};
  for (int s = 0; s < 5; ++s) EXPECT_EQ(list().numberOfItemsInSection(s), items[s]) << s;
  EXPECT_TRUE(std::dynamic_pointer_cast<Tavrillon_InfoFoodCell>(list().cellForItem({0, 0})));
  auto strip = list().layoutAttributesForItem({0, 0});
  ASSERT_TRUE(strip);
  EXPECT_EQ(strip->frame.size, (gfx::Size{402, 228}));
  auto article = list().layoutAttributesForItem({1, 0});
  ASSERT_TRUE(article);
  // The row starts at y = 375: the first header takes 80, the strip 228, and 67 more lie between
  // the strip's end and the first article. Its width is 402 less a margin of 16 on both sides,
  // 370.
  EXPECT_EQ(article->frame, (gfx::Rect{16, 80 + 228 + 67, 370, 148}));
}

// The headers in order, the first in 28 points and the others in 22, also after every header has
// been scrolled out of view and its view reused for another section.
TEST_F(InfoPageTest, HeadersKeepTheirTitlesAndSizesAfterScrollingAwayAndBack) {
  const char* titles[] = {"Healthy Foods", "Heart Rate", "Blood Pressure", "Blood Sugar", "BMI"};
  // Checks the headers now in view and adds their sections to seen. A section may be added several
  // times, which does no harm, as seen is just searched at the end.
  auto checkVisibleHeaders = [&](std::vector<int>& seen) {
    for (int s = 0; s < 5; ++s) {
      auto h = header(s);
      if (!h) continue;
      seen.push_back(s);
      EXPECT_EQ(h->titleLB->text(), titles[s]) << s;
      EXPECT_EQ(h->titleLB->font().pointSize(), s == 0 ? 28 : 22) << s;
      EXPECT_EQ(h->titleLB->font().weight(), gfx::FontWeight::bold) << s;
    }
  };
  // The second pass reads header views that have already served other sections, where a title or
  // font left over from the earlier use would show.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    std::vector<int> seen;
    // With a top inset of 44 the list rests at -44, not at 0. The steps of 200 stop short of the
    // bottom offset, which is why that position is visited separately after the loop.
    for (double y = -44; y < bottomOffset(); y += 200) {
      scrollTo(y);
      checkVisibleHeaders(seen);
    }
    scrollTo(bottomOffset());
    checkVisibleHeaders(seen);
    scrollTo(-44);
    checkVisibleHeaders(seen);
    // Headers out of view are skipped above, so without this a header that never appears would
    // pass unnoticed.
    for (int s = 0; s < 5; ++s)
      EXPECT_NE(std::find(seen.begin(), seen.end(), s), seen.end()) << "never shown: " << s;
  }
  // Possible without another scroll, because the last pass ended at the top.
  ASSERT_TRUE(header(0));
  EXPECT_EQ(header(0)->frame(), (gfx::Rect{0, 0, 402, 80}));
  EXPECT_EQ(header(0)->titleLB->frame(), (gfx::Rect{16, 19, 370, 28}));
}

// Only the last section has room below it (for the tab bar over the page's end).
TEST_F(InfoPageTest, OnlyTheLastSectionEndsWithRoomBelowIt) {
  // Sections 1 to 3 have their last row at index 2 and a section after them. The food section ends
  // at index 0, so it is compared on its own below.
  for (int s = 1; s < 4; ++s) {
    auto last = list().layoutAttributesForItem({s, 2});
    // Taken from the layout and not from the list's views, since the next header may be out of
    // view.
    auto next = list().collectionViewLayout()->layoutAttributesForSupplementaryView(
        views::element_kind::sectionHeader, {s + 1, 0});
    ASSERT_TRUE(last && next) << s;
    EXPECT_EQ(next->frame.minY(), last->frame.maxY()) << s;
  }
  auto strip = list().layoutAttributesForItem({0, 0});
  auto second = list().collectionViewLayout()->layoutAttributesForSupplementaryView(
      views::element_kind::sectionHeader, {1, 0});
  ASSERT_TRUE(strip && second);
  EXPECT_EQ(second->frame.minY(), strip->frame.maxY());
  auto end = list().layoutAttributesForItem({4, 2});
  ASSERT_TRUE(end);
  // The content ends 120 points below the last row of the last section.
  EXPECT_EQ(list().contentSize().height, end->frame.maxY() + 120);
}

// Every article row shows its texts and picture and opens its page under its title; the two fact
// sheets each sit in their own section; the BMI articles open the site's pages as it names them.
TEST_F(InfoPageTest, EveryArticleShowsItsTextsAndOpensItsPage) {
  struct Case {
    views::IndexPath ip;
    std::string title;
    std::string summaryStart;
    std::string path;
    std::string image;
  };
  // Addresses do not follow the row order everywhere: files1 to files6 run through the first two
  // rows of sections 1 to 3, while the BMI rows open BMI2, BMI3 and BMI1 in that order.
  const Case cases[] = {
      {{1, 0},
       "What is the heart rate?",
       "The heart rate is the number",
       "/files1.html",
       "qx_infoWeb_heart1"},
      {{1, 1},
       "Abnormal heart rhythms",
       "The speed of the heart",
       "/files2.html",
       "qx_infoWeb_heart2"},
      {{1, 2},
       "Are heart rate and blood pressure the same?",
       "Lower your blood pressure.",
       "/heartrate_heart3",
       "qx_infoWeb_heart3"},
      {{2, 0},
       "What is blood pressure?",
       "Blood pressure is a measure",
       "/files3.html",
       "qx_infoWeb_pressure1"},
      {{2, 1},
       "More about Blood Pressure",
       "Blood pressure is the force",
       "/files4.html",
       "qx_infoWeb_pressure2"},
      {{2, 2},
       "How to Manage Blood Pressure Fact Sheet",
       "Make smart choices and swaps",
       "/heartrate_pressure3",
       "qx_infoWeb_pressure3"},
      {{3, 0},
       "What does blood sugar level mean?",
       "We all need sugar in our blood",
       "/files5.html",
       "qx_infoWeb_sugar1"},
      {{3, 1}, "Facts About Diabetes", "Diabetes occurs when", "/files6.html", "qx_infoWeb_sugar2"},
      {{3, 2},
       "How to Manage Blood Sugar Fact Sheet",
       "The first step to managing your blood sugar",
       "/heartrate_sugar3",
       "qx_infoWeb_sugar3"},
      {{4, 0},
       "Body mass index (BMI)",
       "Body mass index (BMI) is an approximate",
       "/heartrate_BMI2.html",
       "qx_infoWeb_bmi1"},
      {{4, 1}, "Obesity", "Obesity increases the risk", "/heartrate_BMI3.html", "qx_infoWeb_bmi2"},
      {{4, 2},
       "Balancing energy in and energy out",
       "Achieving or maintaining a healthy weight",
       "/heartrate_BMI1.html",
       "qx_infoWeb_bmi3"},
  };
  std::size_t opened = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    list().scrollToItem(c.ip, views::ScrollPosition::centeredVertically, false);
    advance(0);
    auto row = std::dynamic_pointer_cast<Tavrillon_InfoWeb_SubCell>(list().cellForItem(c.ip));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->qxs_titleLabel->text(), c.title);
    // rfind with position 0 can match at the very start and nowhere else, so this tests for a
    // prefix without comparing the whole summary.
    EXPECT_EQ(row->qxs_descLabel->text().rfind(c.summaryStart, 0), 0u)
        << row->qxs_descLabel->text();
    EXPECT_EQ(row->qxs_imageView->image(), gfx::Image::named(c.image));
    // Needed beside the line above: if the picture did not exist, both sides there would be null
    // and still equal.
    EXPECT_TRUE(row->qxs_imageView->image()) << "no picture";

    tapItem(c.ip);
    ++opened;
    ASSERT_EQ(watch->shown.size(), opened);
    const InfoShownPage& page = watch->shown.back();
    EXPECT_EQ(page.className, "Tavrillon_WebViewController");
    EXPECT_EQ(page.title, c.title);
    EXPECT_EQ(page.address, site.baseURL() + c.path);
    EXPECT_EQ(page.articleEventsSoFar, opened) << "click_news after the push";
    // The list and one page, so a tap pushes a single screen.
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
    backToTheList();
  }
  // Four article sections of three rows, one event per tap; coming back twelve times has not sent
  // info_page_show again.
  EXPECT_EQ(tracked("click_news"), 12u);
  EXPECT_EQ(tracked("info_page_show"), 1u);
}

// The loaded page is the site's, under the article's title in the bar.
TEST_F(InfoPageTest, AnArticleShowsItsPageFromTheSite) {
  // Registered before the tap, so the site has its answer ready when the page is requested.
  site.handle("/heartrate_pressure3", [](const auto&) {
    return LoopbackServer::Reply{
        200,
        "<html><head><title>Managing blood pressure</title></head><body><h1>Managing blood "
        "pressure</h1><p>Eat less salt.</p></body></html>",
        "text/html; charset=utf-8"};
  });
  tapItem({2, 2});
  auto web =
      std::dynamic_pointer_cast<Tavrillon_WebViewController>(navigation->topViewController());
  ASSERT_TRUE(web && web->qxs_myWebView);
  // The page comes over a socket, so the main loop is run until the view stops loading, with a
  // limit that turns a stuck load into a failure.
  ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return !web->qxs_myWebView->isLoading(); }, 10));
  advance(1);
  EXPECT_EQ(site.count("/heartrate_pressure3"), 1u);
  // The document's title differs from the article's, so this check and the one on the bar show
  // which text ends up where.
  EXPECT_EQ(web->qxs_myWebView->title(), "Managing blood pressure");
  ASSERT_TRUE(web->qxs_myNav);
  EXPECT_EQ(web->qxs_myNav->qxs_titleLabel->text(), "How to Manage Blood Pressure Fact Sheet");

  const auto dir = std::filesystem::temp_directory_path() / "screenshots";
  std::filesystem::create_directories(dir);
  // The picture is for a person to look at; the test checks that it could be written, not what it
  // shows.
  EXPECT_TRUE(views::renderToPNG(main->layer(), 2, (dir / "info_article.png").string(),
                                 views::Color::black()));
}

// The strip's section opens no page: a tap on its cell, or the item itself handed over.
TEST_F(InfoPageTest, TheFoodSectionOpensNoPage) {
  // Handed over directly first, which covers the controller's own handling of section 0 without
  // any touch.
  screen->openArticle({0, 0});
  advance(1);
  auto strip = list().cellForItem({0, 0});
  ASSERT_TRUE(strip);
  // Between two tiles, where no tile takes the tap.
  const auto between = strip->convertPointTo({16 + 200 + 8, 100}, nullptr);
  auto& app = views::Application::shared();
  // Pressed and released 0.05 apart at an exact point. Its x is 224 in the strip, 8 points past
  // the right edge of a tile that starts at 16 and is 200 wide.
  app.dispatchTouch(views::TouchPhase::began, 1, between);
  advance(0.05);
  app.dispatchTouch(views::TouchPhase::ended, 1, between);
  advance(1);
  EXPECT_TRUE(watch->shown.empty());
  EXPECT_EQ(navigation->viewControllers().size(), 1u);
  EXPECT_EQ(tracked("click_news"), 0u);
}

// The view loads once for the tab bar's life: coming back to the tab sends nothing again.
TEST_F(InfoPageTest, TheShowEventIsSentOnceWhenTheViewLoads) {
  // Sent while the fixture was being set up, before the test body began.
  EXPECT_EQ(tracked("info_page_show"), 1u);
  tapItem({1, 0});
  backToTheList();
  // Called by hand to stand for the tab being shown again; neither call may send the event.
  screen->viewWillAppear(false);
  screen->viewDidAppear(false);
  advance(1);
  EXPECT_EQ(tracked("info_page_show"), 1u);
}

// Without a navigation controller the tap is still counted and nothing opens.
TEST_F(InfoPageTest, WithoutANavigationControllerTheTapOpensNothing) {
  auto alone = std::make_shared<Tavrillon_InfoViewController>();
  // Takes the fixture's navigation stack out of the window, leaving this controller with no stack
  // to push on.
  main->setRootViewController(alone);
  advance(0);
  alone->openArticle({1, 0});
  advance(1);
  EXPECT_EQ(tracked("click_news"), 1u);
  EXPECT_EQ(main->rootViewController(), alone);
  // The page must not be attached in some other way either, and the site must not have been asked
  // for it.
  EXPECT_TRUE(alone->children().empty());
  EXPECT_EQ(site.count("/files1.html"), 0u);
}

}  // namespace
