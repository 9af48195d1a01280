#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/views/collection_view.h"
#include "platform/views/image_view.h"
#include "platform/views/label.h"
#include "platform/views/view.h"
#include "records/bmi_model.h"
#include "records/pressure_model.h"
#include "records/sugar_model.h"

// The "More health data" card of the home screen: tiles with the newest blood pressure, blood
// sugar and BMI, each tile leading to its kind and each with an add button leading to a new
// entry. The card keeps no records; the home screen configures the three tiles and sets the six
// blocks every time it hands the card out.
class Tavrillon_Home_HealthCell : public views::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "Tavrillon_Home_HealthCell";
  static constexpr std::size_t kBMISegments = 33;

  explicit Tavrillon_Home_HealthCell(const gfx::Rect& frame = {});
  const char* className() const override { return kReuseIdentifier; }

  // Each with the newest record of its kind, or none ("--").
  void configurePressure(const std::shared_ptr<Tavrillon_PressureModel_QX>& model);
  void configureSugar(const std::shared_ptr<Tavrillon_SugarModel_QX>& model);
  // Lights one segment per whole BMI point from the left (all of them from 33 on); without a
  // record every segment goes back to white.
  void configureBMI(const std::shared_ptr<Tavrillon_BMIModel_QX>& model);

  // How many segments a BMI lights; a BMI that is no number lights none.
  static std::size_t litSegments(double bmi);

  void qxs_addPressureClick();
  void qxs_addSugarClick();
  void qxs_addBMIClick();
  void qxs_toPressureClick();
  void qxs_toSugarClick();
  void qxs_toBMIClick();

  std::function<void()> qxs_addPressureBlock;
  std::function<void()> qxs_addSugarBlock;
  std::function<void()> qxs_addBMIBlock;
  std::function<void()> qxs_toPressureBlock;
  std::function<void()> qxs_toSugarBlock;
  std::function<void()> qxs_toBMIBlock;

  std::shared_ptr<views::Label> qxs_pressureValueLabel;
  std::shared_ptr<views::Label> qxs_sugarValueLabel;
  std::shared_ptr<views::Label> qxs_bmiValueLabel;
  // Left to right.
  std::vector<std::shared_ptr<views::View>> qxs_bmi_progress_Views;

  // Not among the card's stored fields, kept for the tests that touch them.
  std::shared_ptr<views::View> pressureTile;
  std::shared_ptr<views::View> sugarTile;
  std::shared_ptr<views::View> bmiTile;
  std::shared_ptr<views::ImageView> pressureAddButton;
  std::shared_ptr<views::ImageView> sugarAddButton;
  std::shared_ptr<views::ImageView> bmiAddButton;

 private:
  // A pressure or sugar tile, told apart by the add icon's name.
  std::shared_ptr<views::View> makeValueTile(const std::string& iconName,
                                             const std::string& addIconName,
                                             const std::string& title);
};
