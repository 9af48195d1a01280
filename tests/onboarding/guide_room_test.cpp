// The guide pages with a button across their bottom on both phones: nothing of the page's
// content lies under the button; what does not fit above it scrolls there.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "onboarding/question_a_type.h"
#include "onboarding/question_view_controller_a.h"
#include "onboarding/question_view_controller_a_2.h"
#include "onboarding/question_view_controller_b_2.h"
#include "onboarding/question_view_controller_b_3.h"
#include "platform/views/scroll_view.h"
#include "platform/views/screen.h"
#include "platform/views/testing/view_tree.h"
#include "tests/onboarding/guide_fixture.h"

namespace {

// One page to check. `make` builds a new controller on each call, so no state carries over from
// one phone to the next; `button` is asked only once the page is on screen.
struct RoomPage {
  const char* name;
  std::function<std::shared_ptr<views::ViewController>()> make;
  // The page's button.
  std::function<std::shared_ptr<views::Button>(views::ViewController&)> button;
};

// Gives pages that each have their own qxs_mainBtn one common signature for the table. The cast is
// unchecked, so Page must be the class that the same row's `make` builds; a mismatch is undefined
// behaviour.
template <class Page>
std::shared_ptr<views::Button> mainButton(views::ViewController& page) {
  return static_cast<Page&>(page).qxs_mainBtn;
}

const RoomPage kRoomPages[] = {
    {"arm b goals", [] { return std::make_shared<Tavrillon_QuestionViewController_A>(); },
     mainButton<Tavrillon_QuestionViewController_A>},
    {"arm b plan note",
     [] {
       auto page = std::make_shared<Tavrillon_QuestionViewController_A_2>();
       page->qxs_type = Tavrillon_Question_A_Type::guide11;
       return page;
     },
     mainButton<Tavrillon_QuestionViewController_A_2>},
    {"arm c profile", [] { return std::make_shared<Tavrillon_QuestionViewController_B_2>(); },
     mainButton<Tavrillon_QuestionViewController_B_2>},
    {"arm c height and weight",
     [] { return std::make_shared<Tavrillon_QuestionViewController_B_3>(); },
     mainButton<Tavrillon_QuestionViewController_B_3>},
};

// The page's own scroll view: the first one among the root's subviews.
std::shared_ptr<views::ScrollView> contentOf(views::View& root) {
  for (const auto& v : root.subviews())
    if (auto s = std::dynamic_pointer_cast<views::ScrollView>(v)) return s;
  return nullptr;
}

// The shown views inside `content`, clipped as drawn, that reach under `cover`.
std::vector<std::string> viewsUnder(views::View& root, views::View& content,
                                    const views::View& cover) {
  // Both sides are compared in the root's coordinates, since the button and the content's views
  // have different parents.
  const views::Rect covered = cover.convertRectTo(cover.bounds(), &root);
  std::vector<std::string> out;
  std::function<void(views::View&)> walk = [&](views::View& v) {
    for (const auto& s : v.subviews()) {
      // Skipping here also skips the whole subtree, as the recursive call is never reached.
      if (!views::testing::ViewTree::isVisible(*s)) continue;
      // The rectangle is cut by each clipping ancestor below the root. A view from y 500 to 700 in
      // a scroll view that clips at 600 counts as 500 to 600, so a button starting at 610 does not
      // cover it.
      views::Rect shown = s->convertRectTo(s->bounds(), &root);
      for (auto a = s->superview(); a && a.get() != &root; a = a->superview())
        if (a->clipsToBounds()) shown = shown.intersection(a->convertRectTo(a->bounds(), &root));
      if (!shown.isEmpty() && shown.intersects(covered))
        out.push_back(std::string(s->className()) + " " + s->textContent().value_or(""));
      // Descends even when the view itself is clear of the button, because a child can stick out
      // of a parent that does not clip.
      walk(*s);
    }
  };
  walk(content);
  return out;
}

class GuideRoom : public guide_testing::GuideFixture {};

TEST_F(GuideRoom, NothingLiesUnderTheButtonAndTheRestScrollsAboveIt) {
  for (const char* phone : {"notch", "classic"}) {
    usePhone(phone);
    main->setFrame(views::Screen::main().bounds());
    for (const RoomPage& page : kRoomPages) {
      SCOPED_TRACE(std::string(phone) + ", " + page.name);
      auto controller = page.make();
      showInNavigation(controller);
      advance(2);  // the options slid in, the presets set
      auto root = controller->view();
      auto button = page.button(*controller);
      auto content = contentOf(*root);
      // Both are dereferenced below; a failure here ends the whole test, leaving the remaining
      // pages unchecked.
      ASSERT_TRUE(button && content);
      EXPECT_EQ(viewsUnder(*root, *content, *button), std::vector<std::string>{});
      EXPECT_EQ(views::testing::labelsUnder(root, *button), std::vector<std::string>{});
      // Every view of the content can be scrolled into view.
      double bottom = 0;
      // Frames of direct subviews are in content coordinates, so they compare directly with
      // contentSize: lower edges at 300 and 640 need a height of at least 640.
      for (const auto& v : content->subviews())
        if (!v->isHidden()) bottom = std::max(bottom, v->frame().maxY());
      EXPECT_GE(content->contentSize().height, bottom);
      // The half point absorbs rounding: content of 600.3 in a height of 600 need not scroll, 601
      // must.
      if (content->contentSize().height > content->bounds().height() + 0.5) {
        EXPECT_TRUE(content->isScrollEnabled());
      }
      main->setRootViewController(nullptr);
      advance(0);
    }
  }
}

}  // namespace
