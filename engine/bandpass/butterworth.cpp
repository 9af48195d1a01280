#include "engine/bandpass/butterworth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine::bandpass {

namespace {

constexpr double kPi = std::numbers::pi;

}  // namespace

std::vector<double> lowPassBinomialCoefficients(int n) {
  if (n < 0) return {};
  std::vector<double> c(static_cast<std::size_t>(n) + 1);
  c[0] = 1;
  for (int k = 1; k <= n; ++k) c[k] = c[k - 1] * (n - k + 1) / k;
  return c;
}

std::vector<double> highPassBinomialCoefficients(int n) {
  std::vector<double> c = lowPassBinomialCoefficients(n);
  for (std::size_t k = 1; k < c.size(); k += 2) c[k] = -c[k];
  return c;
}

std::vector<std::complex<double>> multiplyTrinomials(int n, std::span<const std::complex<double>> t,
                                                     std::span<const std::complex<double>> r) {
  const int count =
      std::max(0, std::min({n, static_cast<int>(t.size()), static_cast<int>(r.size())}));
  // product[p] is the coefficient of z^p.
  std::vector<std::complex<double>> product{1.0};
  for (int k = 0; k < count; ++k) {
    std::vector<std::complex<double>> next(product.size() + 2);
    for (std::size_t p = 0; p < product.size(); ++p) {
      next[p + 2] += product[p];
      next[p + 1] += product[p] * t[k];
      next[p] += product[p] * r[k];
    }
    product = std::move(next);
  }
  // Highest remaining power first, the leading 1 dropped.
  return {product.rbegin() + 1, product.rend()};
}

std::vector<double> bandPassDenominatorCoefficients(int n, double f1, double f2) {
  const double cp = std::cos(kPi * (f1 + f2) / 2);
  const double theta = kPi * (f2 - f1) / 2;
  const double st = std::sin(theta);
  const double ct = std::cos(theta);
  const double s2t = 2 * st * ct;
  const double c2t = 2 * ct * ct - 1;

  std::vector<std::complex<double>> t;
  std::vector<std::complex<double>> r;
  for (int k = 0; k < n; ++k) {
    const double phi = kPi * (2 * k + 1) / (2 * n);
    const double sinPhi = std::sin(phi);
    const double cosPhi = std::cos(phi);
    const double d = 1 + s2t * sinPhi;
    r.emplace_back(c2t / d, s2t * cosPhi / d);
    t.emplace_back(-2 * cp * (ct + st * sinPhi) / d, -2 * cp * st * cosPhi / d);
  }

  std::vector<double> a{1.0};
  for (const std::complex<double>& c : multiplyTrinomials(n, t, r)) a.push_back(c.real());
  return a;
}

std::vector<double> bandPassNumeratorCoefficients(int n, double f1, double f2,
                                                  std::span<const double> denominator) {
  std::vector<double> b(2 * static_cast<std::size_t>(std::max(n, 0)) + 1, 0.0);
  const std::vector<double> binomial = highPassBinomialCoefficients(n);
  for (std::size_t k = 0; k < binomial.size(); ++k) b[2 * k] = binomial[k];

  // Both polynomials share one phase at the centre of the band, so the ratio of the real parts
  // of A(e^{iw0}) and B(e^{iw0}) is the gain correction.
  const double w0 = 2 * std::atan(std::sqrt(std::tan(kPi * f1 / 2) * std::tan(kPi * f2 / 2)));
  double sumA = 0;
  for (std::size_t k = 0; k < denominator.size(); ++k) sumA += denominator[k] * std::cos(k * w0);
  double sumB = 0;
  for (std::size_t k = 0; k < b.size(); ++k) sumB += b[k] * std::cos(k * w0);
  const double scale = sumA / sumB;
  for (double& c : b) c *= scale;
  return b;
}

FilterCoefficients designBandPassFilter(double f1, double f2, int order) {
  FilterCoefficients filter;
  filter.denominator = bandPassDenominatorCoefficients(order, f1, f2);
  filter.numerator = bandPassNumeratorCoefficients(order, f1, f2, filter.denominator);
  return filter;
}

std::vector<double> filterSignal(int order, std::span<const double> a, std::span<const double> b,
                                 std::span<const double> x) {
  const std::ptrdiff_t nb = std::min<std::ptrdiff_t>(order + 1, std::ssize(b));
  const std::ptrdiff_t na = std::min<std::ptrdiff_t>(order + 1, std::ssize(a));
  std::vector<double> y(x.size());
  for (std::ptrdiff_t i = 0; i < std::ssize(x); ++i) {
    double sum = 0;
    for (std::ptrdiff_t j = 0; j < nb && j <= i; ++j) sum += b[j] * x[i - j];
    for (std::ptrdiff_t j = 1; j < na && j <= i; ++j) sum -= a[j] * y[i - j];
    y[i] = sum;
  }
  return y;
}

}  // namespace engine::bandpass
