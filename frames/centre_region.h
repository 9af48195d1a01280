#pragma once

#include <cstddef>

namespace frames {

// The part of a frame the colour sampler reads: every second row of the rows [rowBegin, rowEnd)
// and every second column of [columnBegin, columnEnd), starting at the first of each. Reading one
// pixel in sixteen of the central half is enough for a fingertip, which fills the whole image.
struct CentreRegion {
  int rowBegin = 0;
  int rowEnd = 0;
  int columnBegin = 0;
  int columnEnd = 0;

  int rowCount() const { return rowEnd > rowBegin ? (rowEnd - rowBegin + 1) / 2 : 0; }
  int columnCount() const {
    return columnEnd > columnBegin ? (columnEnd - columnBegin + 1) / 2 : 0;
  }
  std::size_t pixelCount() const {
    return static_cast<std::size_t>(rowCount()) * static_cast<std::size_t>(columnCount());
  }
  bool contains(int column, int row) const {
    return row >= rowBegin && row < rowEnd && (row - rowBegin) % 2 == 0 && column >= columnBegin &&
           column < columnEnd && (column - columnBegin) % 2 == 0;
  }
};

// Rows h/4 .. 3h/4 and columns w/4 .. 3w/4, rounded down; empty for a zero or negative size.
CentreRegion centreRegionOf(int width, int height);

}  // namespace frames
