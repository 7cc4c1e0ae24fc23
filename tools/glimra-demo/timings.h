// Per-frame times and their median and 95th percentile.
#pragma once

#include <string>
#include <vector>

namespace glimra_demo {

class Timings {
public:
    void add(double ms) { ms_.push_back(ms); }
    size_t count() const { return ms_.size(); }
    // The middle value (the mean of the two middle values for an even count); 0 when empty.
    double median() const;
    // The smallest time that at least 95 % of the times do not exceed; 0 when empty.
    double percentile95() const;
    // "median 3.21 ms, p95 3.50 ms"
    std::string text() const;

private:
    std::vector<double> ms_;
};

}  // namespace glimra_demo
