// The one-euro filter: a first-order low-pass whose cut-off rises with the speed of the
// signal, so a still signal is smoothed hard and a moving one follows without lag.
//
//   alpha(fc, dt) = 1 / (1 + tau / dt),  tau = 1 / (2 pi fc)
//   speed:  d = (x - x_prev) / dt, smoothed with alpha(derivativeCutoff)
//   value:  fc = minCutoff + beta * |d|, x_hat = x_hat_prev + alpha(fc) * (x - x_hat_prev)
//
// The first sample passes unchanged. PointFilter runs one filter per coordinate with a
// shared cut-off taken from the point's speed in the plane.
#pragma once

namespace glimra_tracking {

struct OneEuroParams {
    double minCutoff = 1.0;         // Hz, the cut-off of a still signal
    double beta = 0.01;             // cut-off added per unit of speed (units per second)
    double derivativeCutoff = 1.0;  // Hz, the cut-off of the speed estimate
};

// The smoothing factor of a first-order low-pass of cut-off `cutoff` Hz for a step of `dt` s.
double smoothingFactor(double cutoff, double dt);

class OneEuroFilter {
public:
    explicit OneEuroFilter(const OneEuroParams &params = {}) : params_(params) {}
    // The filtered value of `x`, `dt` seconds after the previous sample (dt > 0).
    double filter(double x, double dt);
    void reset() { started_ = false; }

private:
    OneEuroParams params_;
    bool started_ = false;
    double value_ = 0, speed_ = 0;
};

class PointFilter {
public:
    explicit PointFilter(const OneEuroParams &params = {}) : params_(params) {}
    void filter(double *x, double *y, double dt);

private:
    OneEuroParams params_;
    bool started_ = false;
    double x_ = 0, y_ = 0, vx_ = 0, vy_ = 0;
};

}  // namespace glimra_tracking
