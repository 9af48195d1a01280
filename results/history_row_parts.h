#pragma once

#include <memory>
#include <string>

#include "platform/graphics/attributed_string.h"
#include "platform/views/collection_view.h"
#include "platform/views/image_view.h"
#include "platform/views/label.h"
#include "results/health_status_cell.h"

// What the heart-rate, blood-sugar and BMI rows of the history list share: a white card rounded
// by 24 design points, the kind's icon and title in its top line with the reading's time at the
// right, the reading below and the category chip at the right.
namespace history_rows {

struct RowParts {
  std::shared_ptr<views::ImageView> icon;
  std::shared_ptr<views::Label> title;
  std::shared_ptr<views::Label> dateTime;
  std::shared_ptr<views::Label> value;
  std::shared_ptr<Tavrillon_Health_StatusCell> chip;
};

// Builds them in the cell with their placeholder texts; the value label's font and colour are
// the row's own.
RowParts build(views::CollectionViewCell& cell, const char* iconName, const std::string& title,
               std::shared_ptr<views::Label> value);

// A reading in large type followed by its unit, which keeps the label's own look.
gfx::AttributedString readingText(const std::string& number, const std::string& unit);

}  // namespace history_rows
