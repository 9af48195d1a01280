#pragma once

#include <compare>
#include <string>

namespace views {

// An item (or row) in a section of a collection or table view.
struct IndexPath {
  int section = 0;
  int item = 0;

  constexpr IndexPath() = default;
  constexpr IndexPath(int s, int i) : section(s), item(i) {}
  // Table views speak of rows.
  static constexpr IndexPath forRow(int row, int section) { return {section, row}; }
  constexpr int row() const { return item; }

  friend constexpr auto operator<=>(const IndexPath&, const IndexPath&) = default;
  std::string description() const {
    // Appended piece by piece: g++ 12 at -O3 warns falsely about "literal" + std::string.
    std::string out = "[";
    out += std::to_string(section);
    out += ", ";
    out += std::to_string(item);
    out += ']';
    return out;
  }
};

// Where a scroll to an item leaves it in the visible area.
enum class ScrollPosition {
  none,  // the least movement that shows it
  top,
  centeredVertically,
  bottom,
  left,
  centeredHorizontally,
  right,
};

}  // namespace views
