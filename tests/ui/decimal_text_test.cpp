#include "ui/decimal_text.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(DecimalTextTest, OneDecimalOnlyWhenTheValueHasAFirstDecimal) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {175.0, "175"},
      {70.5, "70.5"},
      {72.04, "72"},
      {72.96, "73.0"},
      {60.0, "60"},
      {60.5, "60.5"},
      {60.04, "60"},
      {-3.5, "-3.5"},
      {0.0, "0"},
      {-0.04, "-0"},
      // The first decimal of these is 0.0999... in binary; a bare truncation loses it.
      {70.1, "70.1"},
      {4.1, "4.1"},
      {65.1, "65.1"},
      {-4.1, "-4.1"},
      {180.3, "180.3"},
  };
  for (const auto& c : cases) EXPECT_EQ(decimalText(c.value), c.text) << c.value;
}

TEST(DecimalTextTest, NonFiniteValuesArePrintedNotConverted) {
  EXPECT_EQ(decimalText(INFINITY), "inf");
  EXPECT_EQ(decimalText(-INFINITY), "-inf");
  EXPECT_EQ(decimalText(NAN).find("nan") != std::string::npos, true);
}

}  // namespace
