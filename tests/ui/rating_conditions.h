#pragma once

#include <optional>

#include "basics/key.h"
#include "services/network.h"

namespace rating_testing {

// What the rating prompt's show helper asks before it shows anything: the server configuration's
// rating switch (nullopt: no configuration loaded yet) and whether the user has already rated.
inline void setRatingConditions(std::optional<bool> rateSwitch, bool rated) {
  Tavrillon_Network_QX::resetShared();
  if (rateSwitch) {
    Tavrillon_AllModel_QX model;
    model.rate_d = *rateSwitch;
    Tavrillon_Network_QX::shared()->qxs_model_global = model;
  }
  Tavrillon_Key_QX::isAppScoreKey.set(rated);
}

}  // namespace rating_testing
