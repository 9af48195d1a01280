#pragma once

#include <functional>
#include <memory>

#include "platform/views/button.h"
#include "platform/views/image_view.h"
#include "platform/views/view_controller.h"

// The welcome page that opens the default first-run guide and arm a: thanks, the product name, a
// medical disclaimer and Start. It is window 0's root on its own (no navigation controller);
// Start sends its event, sounds the tap and runs `qxs_mainBtn_toBlock`, which its creator sets.
class Tavrillon_FirstGuideViewController : public views::ViewController {
 public:
  const char* className() const override { return "Tavrillon_FirstGuideViewController"; }
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // The Start button's action.
  void qxs_mainBtnClick();

  std::function<void()> qxs_mainBtn_toBlock;
  std::shared_ptr<views::Button> qxs_mainBtn;
  // The heart artwork above the thanks; it sits lower on a phone with a notch.
  std::shared_ptr<views::ImageView> qxs_iconView;
};
