/*
 * Smooths a signal sample by sample, each result depending on the state left by the one before, so
 * samples must arrive in time order.
 */
#include "one_euro.h"

#include <cmath>

namespace glimra_tracking {

namespace {
constexpr double kPi = 3.14159265358979323846;
}

double smoothingFactor(double cutoff, double dt)
{
    const double tau = 1.0 / (2.0 * kPi * cutoff);
    // At 0.3 Hz and a step of 1/30 s, tau is about 0.53 s and the factor about 0.06.
    return 1.0 / (1.0 + tau / dt);
}

double OneEuroFilter::filter(double x, double dt)
{
    if (!started_) {
        started_ = true;
        value_ = x;
        speed_ = 0;
        return x;
    }
    speed_ += smoothingFactor(params_.derivativeCutoff, dt) * ((x - value_) / dt - speed_);
    const double cutoff = params_.minCutoff + params_.beta * std::fabs(speed_);
    value_ += smoothingFactor(cutoff, dt) * (x - value_);
    return value_;
}

void PointFilter::filter(double *x, double *y, double dt)
{
    if (!started_) {
        started_ = true;
        x_ = *x;
        y_ = *y;
        vx_ = vy_ = 0;
        return;
    }
    const double a = smoothingFactor(params_.derivativeCutoff, dt);
    vx_ += a * ((*x - x_) / dt - vx_);
    vy_ += a * ((*y - y_) / dt - vy_);
    // One cut-off from the combined speed smooths both coordinates equally, whatever the direction
    // of movement.
    const double cutoff = params_.minCutoff + params_.beta * std::hypot(vx_, vy_);
    const double b = smoothingFactor(cutoff, dt);
    x_ += b * (*x - x_);
    y_ += b * (*y - y_);
    *x = x_;
    *y = y_;
}

}  // namespace glimra_tracking
