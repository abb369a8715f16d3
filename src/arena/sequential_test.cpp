#include "arena/sequential_test.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "arena/arena_error.h"
#include "arena/student_t.h"

namespace glimmo::arena {

namespace {

// A whole decimal number of points, finite; false for anything else.
bool readPoints(std::string_view text, double& value) {
    if (text.empty() || text.front() == '+') {
        return false;
    }
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() &&
           std::isfinite(value);
}

}  // namespace

bool isErrorRate(double rate) { return rate > 0 && rate < 0.5; }

SequentialTestSettings parseSequentialTest(const std::string& bounds, double alpha, double beta) {
    const auto comma = bounds.find(',');
    SequentialTestSettings settings{0, 0, alpha, beta};
    if (comma == std::string::npos ||
        !readPoints(std::string_view(bounds).substr(0, comma), settings.d0) ||
        !readPoints(std::string_view(bounds).substr(comma + 1), settings.d1)) {
        throw ArenaError("--until-settled needs D0,D1 (points, D0 < D1), got: " + bounds);
    }
    checkSequentialTest(settings);
    return settings;
}

void checkSequentialTest(const SequentialTestSettings& settings) {
    if (!(settings.d0 < settings.d1) || !std::isfinite(settings.d0) ||
        !std::isfinite(settings.d1)) {
        throw ArenaError("--until-settled needs D0 < D1");
    }
    if (!isErrorRate(settings.alpha) || !isErrorRate(settings.beta)) {
        throw ArenaError("--alpha and --beta must lie between 0 and 0.5");
    }
}

std::string settingText(double value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

std::string_view verdictName(SequentialVerdict verdict) {
    switch (verdict) {
        case SequentialVerdict::Better:
            return "better";
        case SequentialVerdict::NotBetter:
            return "not better";
        case SequentialVerdict::NotSettled:
            break;
    }
    return "not settled";
}

SequentialTest::SequentialTest(const SequentialTestSettings& settings) : settings_(settings) {}

SequentialVerdict SequentialTest::add(double difference) {
    if (settled()) {
        return verdict_;
    }
    ++pairs_;
    const double n = static_cast<double>(pairs_);
    const double step = difference - mean_;
    const double stepN = step / n;
    const double term = step * stepN * (n - 1);
    // The central moments' sums updated in one pass (cubes before squares).
    cubes_ += term * stepN * (n - 2) - 3 * stepN * squares_;
    mean_ += stepN;
    squares_ += term;
    if (pairs_ >= kMinimumSettlingPairs) {
        const double llr = statistic();
        if (llr >= upperBound()) {
            verdict_ = SequentialVerdict::Better;
        } else if (llr <= lowerBound()) {
            verdict_ = SequentialVerdict::NotBetter;
        }
    }
    return verdict_;
}

// Under a normal model of known variance v, the log-likelihood ratio of mean
// d1 against mean d0 after n pairs of mean m is (t0^2 - t1^2) / 2, where
// tk = (m - dk) sqrt(n / v). With v estimated, the estimate moves with the
// mean when the differences are skewed (a right tail unseen yet makes both
// small), which would tilt the errors toward the side the skew leans against.
// Each distance x = m - dk therefore goes through Hall's transformation for
// skewness, with the third central moment m3 and a = m3 / (3 v^2):
// x + m3 / (6 v n) + a x^2 + a^2 x^3 / 3, which grows with x, so that a
// larger mean never speaks less for H1. The correction is an expansion for
// distances of the order of the standard error; past one standard deviation
// of the differences (where no doubt is left to correct) it is held at its
// value there, else a strong skew would flatten a clear case for many pairs.
double SequentialTest::statistic() const {
    if (pairs_ < 2) {
        return 0;
    }
    const double n = static_cast<double>(pairs_);
    const double v = variance();
    const double m3 = cubes_ / n;
    const double a = m3 / (3 * v * v);
    const double spread = std::sqrt(v);
    const auto corrected = [&](double d) {
        const double x = mean_ - d;
        const double c = std::clamp(x, -spread, spread);
        return (x + m3 / (6 * v * n) + a * c * c + a * a * c * c * c / 3) * std::sqrt(n / v);
    };
    const double t0 = corrected(settings_.d0);
    const double t1 = corrected(settings_.d1);
    return (t0 * t0 - t1 * t1) / 2;
}

// The floor is a quarter of the step squared: a spread under half the step
// that the test is asked to tell apart counts as that much. Two copies of one
// player (every difference 0 against d0 = 0) then move the statistic by 2 a
// pair, and settle "not better" at the minimum of pairs for any error rates
// above about 1e-9; a floor only ever slows the test, so the error rates hold.
double SequentialTest::variance() const {
    const double step = settings_.d1 - settings_.d0;
    const double floor = step * step / 4;
    const double estimate = squares_ / static_cast<double>(pairs_ - 1);
    return estimate > floor ? estimate : floor;
}

double SequentialTest::lowerBound() const {
    return std::log(settings_.beta / (1 - settings_.alpha));
}

double SequentialTest::upperBound() const {
    return std::log((1 - settings_.beta) / settings_.alpha);
}

std::optional<double> SequentialTest::mean() const {
    return pairs_ > 0 ? std::optional<double>(mean_) : std::nullopt;
}

std::optional<double> SequentialTest::halfWidth() const {
    if (pairs_ < 2) {
        return std::nullopt;
    }
    const double degrees = static_cast<double>(pairs_ - 1);
    const double standardError = std::sqrt(squares_ / degrees / static_cast<double>(pairs_));
    return intervalHalfWidth(standardError, degrees);
}

std::optional<double> SequentialTest::intervalLow() const {
    const auto half = halfWidth();
    return half ? std::optional<double>(mean_ - *half) : std::nullopt;
}

std::optional<double> SequentialTest::intervalHigh() const {
    const auto half = halfWidth();
    return half ? std::optional<double>(mean_ + *half) : std::nullopt;
}

}  // namespace glimmo::arena
