/*
 * A record takes the clock's current second when constructed and derives its date from it lazily,
 * so qxs_time must be settled before the first qxs_date() call.
 */
#include "records/my_model_protocol.h"

#include "platform/core/clock.h"

Tavrillon_MyModelProtocol::Tavrillon_MyModelProtocol() : qxs_time(records::currentTimeSeconds()) {}

core::Date Tavrillon_MyModelProtocol::qxs_date() const {
  if (!date_) date_ = core::Date{static_cast<double>(qxs_time)};
  return *date_;
}

namespace records {

std::int64_t currentTimeSeconds() {
  return truncatedInteger<std::int64_t>(core::Clock::current().date().secondsSince1970).value_or(0);
}

}  // namespace records
