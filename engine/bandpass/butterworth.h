#pragma once

#include <complex>
#include <span>
#include <vector>

namespace engine::bandpass {

// Coefficients of a recursive filter: y[i] = sum b[j] x[i-j] - sum a[j] y[i-j], a[0] = 1.
struct FilterCoefficients {
  std::vector<double> numerator;    // b[0] .. b[2n]
  std::vector<double> denominator;  // a[0] .. a[2n]
};

// Band edges f1 < f2 are fractions of the Nyquist frequency; the result has order 2 * order and
// 2 * order + 1 coefficients on each side, with unit gain at the centre of the band.
FilterCoefficients designBandPassFilter(double f1, double f2, int order);

// Denominator a[0] = 1, a[1] .. a[2n] of the digital Butterworth band-pass (bilinear transform).
std::vector<double> bandPassDenominatorCoefficients(int n, double f1, double f2);

// Numerator b[0] .. b[2n]: the zeros of (1 - z^-2)^n, scaled so that the filter with the given
// denominator passes the centre frequency of the band at unit gain.
std::vector<double> bandPassNumeratorCoefficients(int n, double f1, double f2,
                                                  std::span<const double> denominator);

// The n + 1 binomial coefficients of order n.
std::vector<double> lowPassBinomialCoefficients(int n);

// The binomial coefficients of order n with every odd-indexed one negated.
std::vector<double> highPassBinomialCoefficients(int n);

// Multiplies the n quadratics z^2 + t[k] z + r[k]. The leading 1 of the product is left out: the
// result holds the 2n coefficients of z^(2n-1) down to z^0, highest power first.
std::vector<std::complex<double>> multiplyTrinomials(int n, std::span<const std::complex<double>> t,
                                                     std::span<const std::complex<double>> r);

// Runs the filter of the given order over x from a zero state; one output per input sample.
// Coefficients beyond the given arrays count as absent.
std::vector<double> filterSignal(int order, std::span<const double> a, std::span<const double> b,
                                 std::span<const double> x);

}  // namespace engine::bandpass
