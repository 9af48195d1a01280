#pragma once

namespace views {

// A view whose rows turn past a fixed band, as a wheel's do (the scrolling picker, which lives in
// a library of its own). Scripts and tests reach a wheel through this to set it to a row the way
// a user's turn would, since a drag released at speed glides an unknown number of rows. Main
// thread only.
class TurnableRows {
 public:
  virtual ~TurnableRows();

  // The rows of the first wheel.
  virtual int turnableRowCount() const = 0;
  // Turns the first wheel to `row` (0 ... count - 1) as a user's turn does; once it rests there
  // the owner hears that the row was selected, also when the wheel was on that row already.
  virtual void turnToRow(int row) = 0;
  // A turn is still under way.
  virtual bool isTurning() const = 0;
};

}  // namespace views
