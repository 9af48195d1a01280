#pragma once

#include <functional>

#include "basics/attributed_text.h"
#include "platform/views/collection_view.h"

// The invitation to the heart-age test: a picture, a short text on how often a heart beats with
// its last phrase highlighted, and "Check heart age". It only draws itself and reports the
// button's tap; the host registers it under its class name, sizes it (its content reaches 483
// design points below its top) and sets the closure.
class Tavrillon_HeartAgeCell : public views::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "Tavrillon_HeartAgeCell";

  explicit Tavrillon_HeartAgeCell(const gfx::Rect& frame = {});
  const char* className() const override { return kReuseIdentifier; }

  // The localised text with every occurrence of the localised phrase in the highlight colour; a
  // translation without the phrase is plain.
  static Tavrillon_AttributedText introText();

  // Runs qxs_mainBtnClickBlock when one is set.
  void qxs_mainBtnClick();

  std::function<void()> qxs_mainBtnClickBlock;
};
