/*
 * Builds one label in the constructor, empty and centred vertically near the leading edge, and
 * replaces just its text at each configure.
 */
#include "results/history_record_count_cell.h"

#include <string>

#include "basics/design_style.h"
#include "basics/localization.h"
#include "platform/views/layout_constraint.h"
#include "results/result_card_style.h"

using design_style::scaled;

Tavrillon_HistoryRecordCountCell::Tavrillon_HistoryRecordCountCell(const gfx::Rect& frame)
    : views::CollectionViewCell(frame) {
  qxs_countLabel = result_cards::label("", 22, gfx::FontWeight::bold, result_cards::ink());
  contentView()->addSubview(qxs_countLabel);
  qxs_countLabel->makeConstraints([](views::ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(4));
    make.centerY.equalToSuperview();
  });
}

void Tavrillon_HistoryRecordCountCell::configure(std::size_t count) {
  // The word is localised anew at each call; in English a count of 0 reads "0 Records".
  qxs_countLabel->setText(std::to_string(count) + " " + localized("Records"));
}
