#pragma once

// Student's t distribution: the quantile that a t-interval needs, computed from
// the distribution itself (the regularized incomplete beta function), for any
// number of degrees of freedom.

namespace glimmo::arena {

// The t with `degrees` degrees of freedom (at least 1) below which a share
// `probability` (strictly between 0.5 and 1) of the distribution lies.
double studentTQuantile(double probability, double degrees);

// The confidence of every interval of a mean difference the report shows.
inline constexpr double kIntervalConfidence = 0.95;

// Half the width of that interval, for a mean of `degrees` + 1 figures whose
// standard error is `standardError`.
inline double intervalHalfWidth(double standardError, double degrees) {
    return studentTQuantile(0.5 + kIntervalConfidence / 2, degrees) * standardError;
}

}  // namespace glimmo::arena
