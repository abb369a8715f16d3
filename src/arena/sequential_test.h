#pragma once

// Whether a candidate player B beats a baseline A: a sequential probability
// ratio test on the mean of the paired differences B - A (one per game both
// played), fed a pair at a time, that settles as soon as the evidence crosses
// one of Wald's two bounds. The differences are taken as normal; their
// variance, unknown, is estimated from the pairs so far, and the statistic is
// corrected for their skewness. Pure: no I/O.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace glimmo::arena {

// How the report and the page name the test.
inline constexpr const char* kSequentialTestMethod =
    "sequential probability ratio test, normal, variance and skewness estimated";

// H0: the mean difference B - A is at most d0 points; H1: it is at least d1.
// alpha: the chance of "better" under H0; beta: of "not better" under H1.
struct SequentialTestSettings {
    double d0 = 0;
    double d1 = 0;
    double alpha = 0.05;
    double beta = 0.05;

    bool operator==(const SequentialTestSettings&) const = default;
};

inline constexpr double kDefaultErrorRate = 0.05;

// "D0,D1" as --until-settled takes it, the error rates given beside it.
// Throws ArenaError unless D0 < D1 and both error rates lie in (0, 0.5).
SequentialTestSettings parseSequentialTest(const std::string& bounds, double alpha, double beta);

// Whether a rate lies strictly between 0 and 0.5, as alpha and beta must.
bool isErrorRate(double rate);

// The same checks on settings read back (from arena.json).
void checkSequentialTest(const SequentialTestSettings& settings);

// A setting written back as given: the fewest digits that read back the same.
std::string settingText(double value);

enum class SequentialVerdict { NotSettled, Better, NotBetter };

// "better", "not better", "not settled".
std::string_view verdictName(SequentialVerdict verdict);

// No verdict before this many pairs, whatever the statistic: the variance of
// fewer is too rough an estimate to stop on.
inline constexpr std::size_t kMinimumSettlingPairs = 20;

class SequentialTest {
public:
    explicit SequentialTest(const SequentialTestSettings& settings);

    // Takes the next pair's difference B - A; once settled, takes no more.
    SequentialVerdict add(double difference);

    const SequentialTestSettings& settings() const { return settings_; }
    SequentialVerdict verdict() const { return verdict_; }
    bool settled() const { return verdict_ != SequentialVerdict::NotSettled; }
    // The pairs taken: at the verdict, the pair that crossed a bound.
    std::size_t pairs() const { return pairs_; }
    // The log-likelihood ratio of H1 against H0 after the pairs taken (0 before two).
    double statistic() const;
    // Wald's bounds: log(beta / (1 - alpha)) and log((1 - beta) / alpha).
    double lowerBound() const;
    double upperBound() const;
    // The mean difference, none before a pair; and its 95% t-interval, none
    // before two (not widened for the stopping).
    std::optional<double> mean() const;
    std::optional<double> intervalLow() const;
    std::optional<double> intervalHigh() const;

private:
    // The variance the statistic divides by: the pairs' own, but never below
    // the floor, so that identical differences settle in steps of known size.
    double variance() const;
    std::optional<double> halfWidth() const;

    SequentialTestSettings settings_;
    SequentialVerdict verdict_ = SequentialVerdict::NotSettled;
    std::size_t pairs_ = 0;
    double mean_ = 0;
    double squares_ = 0;  // the sum of squared deviations from the mean
    double cubes_ = 0;    // of cubed deviations
};

}  // namespace glimmo::arena
