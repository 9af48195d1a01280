#pragma once

#include <memory>

#include "platform/graphics/geometry.h"
#include "platform/views/label.h"
#include "platform/views/view.h"
#include "records/level_info.h"

// The coloured chip beside a reading that names its level ("Normal" until told otherwise). It
// only supplies the label, its type and its side insets, so that its width follows its text; the
// owner gives it its colour, its pill shape, its place and its height.
class Tavrillon_Health_StatusCell : public views::View {
 public:
  // The chip with its label; the only way to make one, since the label is added once the chip
  // has its shared owner.
  static std::shared_ptr<Tavrillon_Health_StatusCell> make(const gfx::Rect& frame = {});

  struct PassKey {
   private:
    PassKey() = default;
    friend class Tavrillon_Health_StatusCell;
  };
  Tavrillon_Health_StatusCell(PassKey, const gfx::Rect& frame);
  const char* className() const override { return "Tavrillon_Health_StatusCell"; }

  // Created with the chip and never replaced. Owners set its text only.
  std::shared_ptr<views::Label> qxs_titleLabel;

  // A chip as the cards and rows show it: a pill of the given design height, which its owner
  // pins to that height.
  static std::shared_ptr<Tavrillon_Health_StatusCell> pill(double designHeight);

  // What every card and row does with its record's level: the emoji, a blank and the localised
  // level name on the level's colour.
  void showLevel(const Tavrillon_LevelInfo_QX& level);
};
