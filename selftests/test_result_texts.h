#pragma once

#include <span>
#include <string_view>

#include "records/random_source.h"
#include "selftests/test_type.h"

// What a self-test's sum means: the band text, the advice heading and the advice pieces, English
// (the localisation keys). heart_age has no band table and no advice: every text is empty.

// The text of the first band whose bound lies above the sum's score value (for the depression
// self-assessment the sum over its highest sum, 80); empty above the last bound.
std::string_view testResultText(Tavrillon_TestType type, int sum);

std::string_view testAdviceTitle(Tavrillon_TestType type);
std::span<const std::string_view> testAdvices(Tavrillon_TestType type);
// One of the test's advice pieces, each as likely; empty when it has none.
std::string_view pickTestAdvice(Tavrillon_TestType type, records::RandomSource& random);
