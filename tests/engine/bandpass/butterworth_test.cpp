#include "engine/bandpass/butterworth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace engine::bandpass {
namespace {

constexpr double kPi = std::numbers::pi;

// |H(e^{iw})| of the filter, w in radians a sample (pi is the Nyquist frequency).
double gainAt(const FilterCoefficients& filter, double w) {
  std::complex<double> num = 0;
  std::complex<double> den = 0;
  for (std::size_t k = 0; k < filter.numerator.size(); ++k) {
    num += filter.numerator[k] * std::polar(1.0, -w * static_cast<double>(k));
  }
  for (std::size_t k = 0; k < filter.denominator.size(); ++k) {
    den += filter.denominator[k] * std::polar(1.0, -w * static_cast<double>(k));
  }
  return std::abs(num / den);
}

class HeartBandFilter : public ::testing::Test {
 protected:
  const FilterCoefficients filter = designBandPassFilter(0.04, 0.2, 5);
};

TEST_F(HeartBandFilter, PassesTheCentreAtUnitGainAndTheEdgesAtHalfPower) {
  const double centre =
      2 * std::atan(std::sqrt(std::tan(kPi * 0.04 / 2) * std::tan(kPi * 0.2 / 2)));
  const struct {
    const char* where;
    double w;
    double gain;
    double tolerance;
  } cases[] = {
      {"centre", centre, 1.0, 1e-9},
      {"lower edge 0.04", 0.04 * kPi, std::sqrt(0.5), 1e-7},
      {"upper edge 0.2", 0.2 * kPi, std::sqrt(0.5), 1e-7},
      {"DC", 0.0, 0.0, 1e-9},
      {"Nyquist", kPi, 0.0, 1e-9},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(gainAt(filter, c.w), c.gain, c.tolerance) << c.where;
  }
}

TEST_F(HeartBandFilter, NeverRisesAboveUnitGainAndFallsOffOutsideTheBand) {
  for (int i = 0; i <= 1000; ++i) {
    const double w = kPi * i / 1000;
    EXPECT_LE(gainAt(filter, w), 1.0 + 1e-9) << "at " << i / 1000.0 << " of Nyquist";
  }
  // An order-5 Butterworth edge falls by about 30 dB an octave further out.
  EXPECT_LT(gainAt(filter, 0.02 * kPi), 0.05);
  EXPECT_LT(gainAt(filter, 0.4 * kPi), 0.05);
}

TEST_F(HeartBandFilter, HasElevenCoefficientsAndZerosOnlyAtDCAndNyquist) {
  ASSERT_EQ(filter.numerator.size(), 11u);
  ASSERT_EQ(filter.denominator.size(), 11u);
  EXPECT_EQ(filter.denominator[0], 1.0);
  // The numerator is a scaled (1 - z^-2)^5: 1, 0, -5, 0, 10, 0, -10, 0, 5, 0, -1.
  const double expected[] = {1, 0, -5, 0, 10, 0, -10, 0, 5, 0, -1};
  for (std::size_t k = 0; k < 11; ++k) {
    EXPECT_NEAR(filter.numerator[k], expected[k] * filter.numerator[0], 1e-15) << k;
  }
  EXPECT_GT(filter.numerator[0], 0.0);
}

TEST_F(HeartBandFilter, IsStable) {
  std::vector<double> impulse(3000, 0.0);
  impulse[0] = 1;
  const std::vector<double> response =
      filterSignal(10, filter.denominator, filter.numerator, impulse);
  double tail = 0;
  for (std::size_t i = 2000; i < response.size(); ++i) tail = std::max(tail, std::abs(response[i]));
  EXPECT_LT(tail, 1e-9);
}

TEST(BinomialCoefficients, OfLowAndHighPass) {
  const struct {
    int n;
    std::vector<double> low;
    std::vector<double> high;
  } cases[] = {
      {0, {1}, {1}},
      {1, {1, 1}, {1, -1}},
      {5, {1, 5, 10, 10, 5, 1}, {1, -5, 10, -10, 5, -1}},
      {6, {1, 6, 15, 20, 15, 6, 1}, {1, -6, 15, -20, 15, -6, 1}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lowPassBinomialCoefficients(c.n), c.low) << c.n;
    EXPECT_EQ(highPassBinomialCoefficients(c.n), c.high) << c.n;
  }
}

TEST(MultiplyTrinomials, MultipliesComplexQuadraticsHighestPowerFirst) {
  using C = std::complex<double>;
  const struct {
    const char* what;
    std::vector<C> t;
    std::vector<C> r;
    std::vector<C> product;
  } cases[] = {
      {"one quadratic", {C(3, 1)}, {C(2, -1)}, {C(3, 1), C(2, -1)}},
      // (z^2 + z + 2)(z^2 + 3z + 4) = z^4 + 4z^3 + 9z^2 + 10z + 8
      {"real", {1, 3}, {2, 4}, {4, 9, 10, 8}},
      // (z^2 + iz)(z^2 - iz) = z^4 + z^2: conjugate factors give a real product.
      {"conjugate pair", {C(0, 1), C(0, -1)}, {0, 0}, {0, 1, 0, 0}},
  };
  for (const auto& c : cases) {
    const std::vector<C> product = multiplyTrinomials(static_cast<int>(c.t.size()), c.t, c.r);
    ASSERT_EQ(product.size(), c.product.size()) << c.what;
    for (std::size_t k = 0; k < product.size(); ++k) {
      EXPECT_NEAR(product[k].real(), c.product[k].real(), 1e-12) << c.what << " " << k;
      EXPECT_NEAR(product[k].imag(), c.product[k].imag(), 1e-12) << c.what << " " << k;
    }
  }
}

TEST(FilterSignal, StartsFromRestAndKeepsToTheGivenOrder) {
  const struct {
    const char* what;
    int order;
    std::vector<double> a;
    std::vector<double> b;
    std::vector<double> x;
    std::vector<double> y;
  } cases[] = {
      {"first output is b0 x0", 1, {1, 0.5}, {2, 1}, {3}, {6}},
      {"recursive decay", 1, {1, -0.5}, {1}, {1, 0, 0, 0}, {1, 0.5, 0.25, 0.125}},
      {"moving sum", 2, {1}, {1, 1, 1}, {1, 2, 3, 4}, {1, 3, 6, 9}},
      {"order cuts the terms", 1, {1, -0.5, 0.25}, {1, 1, 1}, {1, 0, 0}, {1, 1.5, 0.75}},
      {"empty input", 10, {1}, {1}, {}, {}},
  };
  for (const auto& c : cases) {
    const std::vector<double> y = filterSignal(c.order, c.a, c.b, c.x);
    ASSERT_EQ(y.size(), c.y.size()) << c.what;
    for (std::size_t i = 0; i < y.size(); ++i) EXPECT_DOUBLE_EQ(y[i], c.y[i]) << c.what << " " << i;
  }
}

}  // namespace
}  // namespace engine::bandpass
