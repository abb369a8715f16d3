#pragma once

// Student's t distribution: the quantile that a t-interval needs, computed from
// the distribution itself (the regularized incomplete beta function), for any
// number of degrees of freedom.

namespace glimmo::arena {

// The t with `degrees` degrees of freedom (at least 1) below which a share
// `probability` (strictly between 0.5 and 1) of the distribution lies.
double studentTQuantile(double probability, double degrees);

}  // namespace glimmo::arena
