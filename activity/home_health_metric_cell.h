#pragma once

#include <memory>

#include "activity/health_ring_view.h"
#include "platform/views/collection_view.h"
#include "platform/views/image_view.h"
#include "platform/views/label.h"

// The home list's steps or sleep card: the latest day's two figures beside a ring (the day's
// share of 10000 steps, or the night's stages), or, while Apple Health is not fully connected, a
// locked panel inviting the user to connect it. It keeps no data: every configure reads the
// local sample store afresh. The home screen handles its taps.
class Tavrillon_HomeHealthMetricCell : public views::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "Tavrillon_HomeHealthMetricCell";

  explicit Tavrillon_HomeHealthMetricCell(const gfx::Rect& frame = {});
  const char* className() const override { return kReuseIdentifier; }

  // Sets every text, image, visibility and ring value of the card for the kind and state.
  void configure(bool isSleep, bool isConnected);

  std::shared_ptr<views::Label> titleLabel;
  std::shared_ptr<views::Label> dateLabel;
  std::shared_ptr<views::ImageView> bgImageView;
  std::shared_ptr<views::ImageView> arrowImageView;
  std::shared_ptr<views::ImageView> iconImageView;
  std::shared_ptr<Tavrillon_HealthRingView_QX> ringView;
  std::shared_ptr<views::Label> firstTitleLabel;
  std::shared_ptr<views::Label> firstValueLabel;
  std::shared_ptr<views::Label> firstUnitLabel;
  std::shared_ptr<views::Label> secondTitleLabel;
  std::shared_ptr<views::Label> secondValueLabel;
  std::shared_ptr<views::Label> secondUnitLabel;
  std::shared_ptr<views::View> lockedView;
  std::shared_ptr<views::ImageView> lockedImageView;
  std::shared_ptr<views::Label> lockedTitleLabel;
  std::shared_ptr<views::Label> lockedDescriptionLabel;

 private:
  void configureSleep();
  void configureSteps();
};
