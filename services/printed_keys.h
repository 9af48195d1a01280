#pragma once

#include <optional>
#include <string>

#include "platform/core/value.h"

// The printed form of a parameter or property dictionary in a log line: its keys only,
// "{position, guide_camera}", "{}" when empty or absent. Values can be identifiers or the user's
// own answers, so they never reach a log.
std::string printedKeys(const std::optional<core::Value>& dictionary);
