#include "results/heart_result_trend_cell.h"

#include "results/card_stand_in.h"

Tavrillon_HeartResult_TrendCell::Tavrillon_HeartResult_TrendCell(const gfx::Rect& frame)
    : views::CollectionViewCell(frame) {
  qxs_titleLabel = result_cards::standInTitle(*this, "Trend");
  // The button belongs to the cell, so it may reach the cell without keeping it.
  qxs_toSeeAllBtn =
      result_cards::standInButton(*this, "See all", [this] { qxs_toSeeAllBtnClick(); });
}

void Tavrillon_HeartResult_TrendCell::configure(const std::shared_ptr<Tavrillon_MyModelProtocol>&,
                                                Tavrillon_HealthResultType) {
  qxs_toSeeAllBtn->setHidden(false);
}

void Tavrillon_HeartResult_TrendCell::qxs_toSeeAllBtnClick() {
  if (auto block = qxs_toSeeAllBtnClickBlock) block();
}

void Tavrillon_HeartResult_TrendCell::prepareForReuse() {
  views::CollectionViewCell::prepareForReuse();
  qxs_toSeeAllBtnClickBlock = nullptr;
}
