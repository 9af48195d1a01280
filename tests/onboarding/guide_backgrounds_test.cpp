// Every guide page's background reaches the side edges of a phone narrower and shorter than the
// design screen, where a picture kept at its own proportions would leave bands.

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "onboarding/first_guide_view_controller.h"
#include "onboarding/question_a_type.h"
#include "onboarding/question_view_controller_a.h"
#include "onboarding/question_view_controller_a_2.h"
#include "onboarding/question_view_controller_b_1.h"
#include "onboarding/question_view_controller_b_2.h"
#include "onboarding/question_view_controller_b_3.h"
#include "onboarding/question_view_controller_b_4.h"
#include "onboarding/question_view_controller_ori.h"
#include "platform/views/render.h"
#include "platform/views/screen.h"
#include "tests/onboarding/guide_fixture.h"

namespace {

using guide_testing::GuideFixture;

struct GuidePage {
  const char* name;
  std::function<std::shared_ptr<views::ViewController>()> make;
  bool bare;  // window 0's root itself, not inside a navigation controller
};

const GuidePage kPages[] = {
    {"welcome", [] { return std::make_shared<Tavrillon_FirstGuideViewController>(); }, true},
    {"arm a intro", [] { return std::make_shared<Tavrillon_QuestionViewController_Ori>(); }, false},
    {"arm b question", [] { return std::make_shared<Tavrillon_QuestionViewController_A>(); },
     false},
    {"arm b single choice",
     [] {
       auto page = std::make_shared<Tavrillon_QuestionViewController_A>();
       page->qxs_type = Tavrillon_Question_A_Type::guide4;
       return page;
     },
     false},
    {"arm b information", [] { return std::make_shared<Tavrillon_QuestionViewController_A_2>(); },
     false},
    {"arm c intro", [] { return std::make_shared<Tavrillon_QuestionViewController_B_1>(); }, false},
    {"arm c profile", [] { return std::make_shared<Tavrillon_QuestionViewController_B_2>(); },
     false},
    {"arm c height and weight",
     [] { return std::make_shared<Tavrillon_QuestionViewController_B_3>(); }, false},
    {"arm c result", [] { return std::make_shared<Tavrillon_QuestionViewController_B_4>(); },
     false},
};

class GuideBackgroundTest : public GuideFixture {};

TEST_F(GuideBackgroundTest, EveryPageIsCoveredToItsSideEdgesOnTheClassicPhone) {
  usePhone("classic");
  main->setFrame(views::Screen::main().bounds());
  for (const GuidePage& page : kPages) {
    SCOPED_TRACE(page.name);
    auto controller = page.make();
    if (page.bare) {
      main->setRootViewController(controller);
    } else {
      showInNavigation(controller);
    }
    advance(0.5);
    ASSERT_EQ(main->bounds().width(), 375);
    views::Renderer renderer;
    const gfx::Bitmap& shot = renderer.render(main->layer(), 1);
    const double right = main->bounds().width() - 0.5;
    const double bottom = main->bounds().height() - 8;
    for (double x : {0.5, right}) {
      // The top of both backgrounds is a light pink wash, neither white nor the window's black.
      const gfx::Color top = shot.colorAt({x, 8});
      EXPECT_GT(top.r, 0.95) << "at x " << x << ": " << top.describe();
      EXPECT_LT(top.g, 0.98) << "at x " << x << ": " << top.describe();
      // The bottom is white, not black.
      const gfx::Color low = shot.colorAt({x, bottom});
      EXPECT_GT(low.g, 0.95) << "at x " << x << ": " << low.describe();
    }
    main->setRootViewController(nullptr);
    advance(0);
  }
}

}  // namespace
