#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/views/button.h"
#include "platform/views/gesture_recognizer.h"
#include "platform/views/image_view.h"
#include "platform/views/label.h"
#include "platform/views/observation.h"
#include "platform/views/tab_bar_controller.h"

// One button of the custom tab bar: an icon over a title, large and dark when selected. Taps
// reach it through a tap recogniser that its tab controller attaches. Create with make().
class qxs_Health_View_CustomTabbar : public views::Button {
  struct PassKey {};

 public:
  static std::shared_ptr<qxs_Health_View_CustomTabbar> make(const views::Rect& frame);
  qxs_Health_View_CustomTabbar(PassKey, const views::Rect& frame);
  const char* className() const override { return "qxs_Health_View_CustomTabbar"; }

  // Icon, title font and colour, and the icon's size.
  void setSelectedState(bool selected);

  std::optional<std::string> nomalTitle;
  views::Font nomalFont;
  views::Font selectedFont;
  views::Color normalTitleColor;
  views::Color selectedTitleColor;
  views::ImageRef nomalImage;
  views::ImageRef selectedImage;
  std::shared_ptr<views::ImageView> qxs_imageView;
  std::shared_ptr<views::Label> qxs_titleLabel;
  bool qxs_isSelected = false;

 private:
  void build();
  void placeIcon(double side, double bottomInset);
};

// The main interface: the home, self-test and information tabs under a custom bar of three
// buttons on a white rounded panel, the platform's own tab bar hidden. Loading it marks the
// installation as past its first start. Main thread only.
class Tavrillon_MyTabbarViewController : public views::TabBarController {
 public:
  Tavrillon_MyTabbarViewController();
  const char* className() const override { return "Tavrillon_MyTabbarViewController"; }

  void viewDidLoad() override;

  virtual void buildCustomTabBar();
  virtual void buildTabButtons();
  virtual void updateTabSelection();
  virtual void addTabs();
  // A tap on a custom button: selects its tab unless it is selected already.
  void tabButtonTapped(views::GestureRecognizer& recognizer);

  std::shared_ptr<views::ImageView> qxs_tabBarBGView;
  std::shared_ptr<views::ImageView> qxs_tabBarIMG;
  std::vector<std::shared_ptr<qxs_Health_View_CustomTabbar>> customButtons;
  double tabBarHeight;
  std::optional<views::Observation> selectedItemObservation;
};
