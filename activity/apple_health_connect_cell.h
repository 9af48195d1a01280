#pragma once

#include "platform/views/collection_view.h"

// The home list's invitation to connect Apple Health: a yellow pill, a title, a line on what the
// connection reads and writes, and a picture. The whole card is the touch target; the home
// screen handles its taps. It never changes after it is made.
class Tavrillon_AppleHealthConnectCell : public views::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "Tavrillon_AppleHealthConnectCell";

  explicit Tavrillon_AppleHealthConnectCell(const gfx::Rect& frame = {});
  const char* className() const override { return kReuseIdentifier; }
};
