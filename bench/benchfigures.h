#pragma once
// Small helpers the benchmarks share to reduce and print their figures.

#include <QPair>
#include <QString>
#include <chrono>
#include <vector>

namespace benchfigures {

// The value below which `fraction` of the values lie (nearest rank); NaN when there are none.
double percentile(std::vector<double> values, double fraction);
double seconds(std::chrono::steady_clock::duration d);
double milliseconds(std::chrono::steady_clock::duration d);
// "-" for NaN.
QString number(double value, int decimals);
// "RESULT key=value ...", the one line a script collects from a run.
void printResultLine(const std::vector<QPair<QString, QString>>& figures);

} // namespace benchfigures
