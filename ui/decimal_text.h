#pragma once

#include <string>

// A stored height or weight as text: one decimal when the value has a first decimal, none
// otherwise ("175", "70.5", "72" for 72.04, "73.0" for 72.96). A value that is not finite is
// printed as the C library prints it ("nan", "inf").
std::string decimalText(double value);
