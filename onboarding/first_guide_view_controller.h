#pragma once

#include <functional>
#include <memory>

#include "app/base_view_controller.h"
#include "app/titled_page.h"
#include "platform/views/button.h"
#include "platform/views/image_view.h"

// The welcome page of the first-run guide, shown directly as window 0's root. Its Start button
// runs `qxs_mainBtn_toBlock`, which its creator sets.
class Tavrillon_FirstGuideViewController : public Tavrillon_BaseViewController {
 public:
  const char* className() const override { return "Tavrillon_FirstGuideViewController"; }
  void viewDidLoad() override;

  // The Start button's action.
  void qxs_mainBtnClick();

  std::function<void()> qxs_mainBtn_toBlock;
  std::shared_ptr<views::Button> qxs_mainBtn;

 private:
  std::shared_ptr<views::ImageView> artwork_;
  Tavrillon_TitledPage page_;
};
