#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/healthstore/types.h"

namespace healthstore {

// What the access sheet asks: the types an application has not yet been asked about, apart for
// writing (share) and reading.
struct AccessRequest {
  std::string applicationName;
  std::string bundleIdentifier;
  std::vector<SampleType> share;
  std::vector<SampleType> read;
};

// The user's choice: the type identifiers switched on in each direction; every other type the
// sheet listed is denied.
struct AccessAnswer {
  std::set<std::string> share;
  std::set<std::string> read;

  // Everything the request listed switched on.
  static AccessAnswer allowAll(const AccessRequest& request);
};

// Shows the sheet and calls `answer` once, from any thread: an answer, or none when the sheet was
// dismissed. Called on the main queue. Without a presenter the sheet waits for
// testing::answerSheet.
using SheetPresenter = std::function<void(const AccessRequest& request,
                                          std::function<void(std::optional<AccessAnswer>)> answer)>;
void setSheetPresenter(SheetPresenter presenter);

}  // namespace healthstore
