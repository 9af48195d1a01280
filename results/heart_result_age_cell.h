#pragma once

#include <functional>
#include <memory>

#include "basics/attributed_text.h"
#include "platform/views/button.h"
#include "platform/views/collection_view.h"
#include "platform/views/image_view.h"
#include "platform/views/label.h"
#include "platform/views/stack_view.h"
#include "records/heart_model.h"

// The heart-age card: the heart age coloured by how it compares with the actual age, a bar of
// three segments (Younger, Normal, Older) with a pointer above it, a legend and a paragraph that
// explains the result with the difference highlighted. The result screen shows it without a
// button; the self-test tab with "Test Again". Hosts register it under its class name and make
// it 370 design points wide and cellHeight high.
class Tavrillon_HeartResult_AgeCell : public views::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "Tavrillon_HeartResult_AgeCell";

  explicit Tavrillon_HeartResult_AgeCell(const gfx::Rect& frame = {});
  const char* className() const override { return kReuseIdentifier; }

  void configure(const Tavrillon_HeartModel_QX& model, bool onTestScreen);

  // The card's height in points for the record and host.
  static double cellHeight(const Tavrillon_HeartModel_QX& model, bool onTestScreen);
  // The explanatory paragraph, its difference phrase styled.
  static Tavrillon_AttributedText descriptionText(const Tavrillon_HeartModel_QX& model);
  // Where the pointer stands, as a share of the bar's width from its left edge.
  static double pointerFraction(int heartAge, int actualAge);

  // Set by the host after dequeuing; cleared on reuse.
  std::function<void()> qxs_testAgainBlock;
  void qxs_testAgainButtonClick();

  void prepareForReuse() override;
  void layoutSubviews() override;
  // Puts the pointer over the bar at the stored ages' fraction, once the bar has a width.
  void layoutPointer();

  std::shared_ptr<views::ImageView> qxs_backgroundImageView;
  std::shared_ptr<views::Label> qxs_titleLabel;
  std::shared_ptr<views::Label> qxs_ageLabel;
  std::shared_ptr<views::View> qxs_progressView;
  std::shared_ptr<views::View> qxs_youngerProgressView;
  std::shared_ptr<views::View> qxs_normalProgressView;
  std::shared_ptr<views::View> qxs_olderProgressView;
  std::shared_ptr<views::ImageView> qxs_pointerImageView;
  std::shared_ptr<views::StackView> qxs_legendView;
  std::shared_ptr<views::View> qxs_descriptionView;
  std::shared_ptr<views::Label> qxs_descriptionLabel;
  std::shared_ptr<views::Button> qxs_testAgainButton;
  int qxs_heartAge = 0;
  int qxs_actualAge = 0;

 private:
  static std::shared_ptr<views::View> makeLegendItem(const std::string& name,
                                                     const gfx::Color& color);
};
