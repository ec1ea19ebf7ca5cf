#pragma once
// The middle of a set of measurements: a few outliers of a busy machine do not move it.

#include <algorithm>
#include <vector>

// The upper middle value for an even count; `values` must not be empty.
inline double median(std::vector<double> values)
{
    const auto middle = values.begin() + long(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}
