#pragma once

#include <cstddef>
#include <memory>

#include "platform/views/collection_view.h"
#include "platform/views/label.h"

// The history list's row "3 Records" under the trend card: a bold count on the page's grey, no
// card of its own.
class Tavrillon_HistoryRecordCountCell : public views::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "Tavrillon_HistoryRecordCountCell";

  explicit Tavrillon_HistoryRecordCountCell(const gfx::Rect& frame = {});
  const char* className() const override { return kReuseIdentifier; }

  // The count in decimal, a blank and the localised "Records".
  void configure(std::size_t count);

  std::shared_ptr<views::Label> qxs_countLabel;
};
