#include "platform/views/turnable_rows.h"

namespace views {

// Defined here, so the interface's type information lives in the view kit alone and a wheel in
// another library is still found as one.
TurnableRows::~TurnableRows() = default;

}  // namespace views
