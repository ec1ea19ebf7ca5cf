/*
 * Implements the shared helpers for percentiles, durations as doubles, NaN-aware number text and
 * the RESULT line.
 */
#include "benchfigures.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace benchfigures {

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return NAN;
    // The vector arrives by value, so sorting leaves the caller's values untouched.
    std::sort(values.begin(), values.end());
    // Nearest rank uses ceil(fraction * n), clamped to 1..n. With 10 values, 0.99 gives rank 10,
    // the largest, and 0 gives rank 1, the smallest.
    const auto rank = size_t(std::ceil(fraction * double(values.size())));
    return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

double milliseconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

QString number(double value, int decimals)
{
    return std::isnan(value) ? QString("-") : QString::number(value, 'f', decimals);
}

void printResultLine(const std::vector<QPair<QString, QString>>& figures)
{
    QStringList fields;
    for (const auto& [key, value] : figures)
        fields << key + '=' + value;
    std::printf("RESULT %s\n", qPrintable(fields.join(' ')));
}

} // namespace benchfigures
