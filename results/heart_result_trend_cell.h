#pragma once

#include <functional>
#include <memory>

#include "app/health_vocabulary.h"
#include "measure/my_model_protocol.h"
#include "platform/views/button.h"
#include "platform/views/collection_view.h"
#include "platform/views/label.h"

// The weekly trend card of a result. For now it shows its title and "See all", which runs the
// owner's block.
class Tavrillon_HeartResult_TrendCell : public views::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "Tavrillon_HeartResult_TrendCell";

  explicit Tavrillon_HeartResult_TrendCell(const gfx::Rect& frame = {});
  const char* className() const override { return kReuseIdentifier; }

  // Nothing is drawn from the record yet; "See all" shows again.
  void configure(const std::shared_ptr<Tavrillon_MyModelProtocol>& model,
                 Tavrillon_HealthResultType type);
  void qxs_toSeeAllBtnClick();
  // The owner's block is its own to set after each configure.
  void prepareForReuse() override;

  std::function<void()> qxs_toSeeAllBtnClickBlock;
  std::shared_ptr<views::Label> qxs_titleLabel;
  std::shared_ptr<views::Button> qxs_toSeeAllBtn;
};
