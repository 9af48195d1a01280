/*
 * Shows either a blood-sugar or a heart-rate record in the same row layout. The constructor sets
 * it up as a sugar row with a placeholder value. configure finds out the record's kind by casting
 * and rewrites the icon and title too, since a reused row may have shown the other kind last.
 */
#include "results/history_list_sugar_cell.h"

#include <charconv>

#include "basics/localization.h"
#include "records/heart_model.h"
#include "records/sugar_model.h"
#include "results/history_row_parts.h"
#include "results/result_card_style.h"

namespace {

// The leading space is part of the unit, because number and unit are handed over separately.
constexpr const char* kSugarUnit = " mmol/L";
constexpr const char* kHeartUnit = " BPM";

}  // namespace

Tavrillon_HistoryList_SugarCell::Tavrillon_HistoryList_SugarCell(const gfx::Rect& frame)
    : views::CollectionViewCell(frame) {
  auto parts = history_rows::build(
      *this, "qxs_history_sugar", "Blood Sugar",
      result_cards::label("", 16, gfx::FontWeight::medium, gfx::Color::rgb255(89, 89, 89)));
  qxs_iconIMG = parts.icon;
  qxs_titileLabel = parts.title;
  qxs_dateTimeLabel = parts.dateTime;
  qxs_valueLabel = parts.value;
  qxs_healthStatusBtn = parts.chip;
  qxs_valueLabel->setAttributedText(history_rows::readingText("80", kSugarUnit));
}

std::string Tavrillon_HistoryList_SugarCell::sugarText(double value) {
  char text[400];
  // Without a precision this gives the shortest digits that read back as the same double, so 5.6
  // stays "5.6".
  const auto [end, error] =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  std::string out = error == std::errc() ? std::string(text, end) : std::string("0");
  // Whole numbers get a decimal: 6 becomes "6" and then "6.0", and the "0" used on an error
  // becomes "0.0". Text with a point or letters, such as "nan", is left alone.
  if (out.find_first_not_of("-0123456789") == std::string::npos) out += ".0";
  return out;
}

void Tavrillon_HistoryList_SugarCell::configure(
    const std::shared_ptr<Tavrillon_MyModelProtocol>& model) {
  // A null model fails both casts, as does any other kind of record, and the row stays as it was.
  if (auto heart = std::dynamic_pointer_cast<Tavrillon_HeartModel_QX>(model)) {
    qxs_dateTimeLabel->setText(result_cards::recordTimeText(heart->qxs_date()));
    qxs_iconIMG->setImage(gfx::Image::named("qxs_history_heart"));
    qxs_titileLabel->setText(localized("Heart rate"));
    qxs_valueLabel->setAttributedText(
        history_rows::readingText(std::to_string(heart->qxs_heart_value), kHeartUnit));
    qxs_healthStatusBtn->showLevel(heart->qxs_heart_infoTuples());
  } else if (auto sugar = std::dynamic_pointer_cast<Tavrillon_SugarModel_QX>(model)) {
    qxs_iconIMG->setImage(gfx::Image::named("qxs_history_sugar"));
    qxs_titileLabel->setText(localized("Blood Sugar"));
    qxs_dateTimeLabel->setText(result_cards::recordTimeText(sugar->qxs_date()));
    qxs_valueLabel->setAttributedText(
        history_rows::readingText(sugarText(sugar->qxs_value), kSugarUnit));
    qxs_healthStatusBtn->showLevel(sugar->qxs_sugar_infoTuples());
  }
}
