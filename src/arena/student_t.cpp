#include "arena/student_t.h"

#include <cmath>
#include <initializer_list>

namespace glimmo::arena {

namespace {

// Halvings of the interval [0, 2^k] that holds the quantile: 80 leave it
// narrower than 2^(k-80), below a double's precision for any quantile asked here.
constexpr int kHalvings = 80;

// The continued fraction of the incomplete beta function I_x(a, b), evaluated
// by the modified Lentz method; converges fast for x < (a + 1) / (a + b + 2).
double betaContinuedFraction(double a, double b, double x) {
    constexpr double kTiny = 1e-300;
    constexpr double kEpsilon = 1e-16;
    double c = 1;
    double d = 1 - (a + b) * x / (a + 1);
    d = 1 / (std::fabs(d) < kTiny ? kTiny : d);
    double h = d;
    for (int m = 1; m <= 10000; ++m) {
        const double m2 = 2.0 * m;
        for (const double factor : {m * (b - m) * x / ((a + m2 - 1) * (a + m2)),
                                    -(a + m) * (a + b + m) * x / ((a + m2) * (a + m2 + 1))}) {
            d = 1 + factor * d;
            d = 1 / (std::fabs(d) < kTiny ? kTiny : d);
            c = 1 + factor / c;
            c = std::fabs(c) < kTiny ? kTiny : c;
            h *= d * c;
        }
        if (std::fabs(d * c - 1) < kEpsilon) {
            break;
        }
    }
    return h;
}

// The regularized incomplete beta function I_x(a, b), x in [0, 1].
double regularizedBeta(double a, double b, double x) {
    if (x <= 0) {
        return 0;
    }
    if (x >= 1) {
        return 1;
    }
    const double front = std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) +
                                  a * std::log(x) + b * std::log1p(-x));
    if (x < (a + 1) / (a + b + 2)) {
        return front * betaContinuedFraction(a, b, x) / a;
    }
    return 1 - front * betaContinuedFraction(b, a, 1 - x) / b;
}

// The share of the t distribution above t (t >= 0): half of I_{v/(v+t^2)}(v/2, 1/2).
double upperTail(double t, double degrees) {
    return regularizedBeta(degrees / 2, 0.5, degrees / (degrees + t * t)) / 2;
}

}  // namespace

double studentTQuantile(double probability, double degrees) {
    const double tail = 1 - probability;
    // The upper tail falls as t grows: find where it is `tail` by halving.
    double low = 0;
    double high = 1;
    while (upperTail(high, degrees) > tail) {
        high *= 2;
    }
    // A fixed number of halvings: past the precision of a double they change
    // nothing (a test of that could fail forever where the arithmetic keeps
    // more digits than a double, as on 32-bit x86).
    for (int halving = 0; halving < kHalvings; ++halving) {
        const double middle = low + (high - low) / 2;
        (upperTail(middle, degrees) > tail ? low : high) = middle;
    }
    return low + (high - low) / 2;
}

}  // namespace glimmo::arena
