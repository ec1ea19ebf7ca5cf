#pragma once
// How far two pictures' bytes lie apart, for comparing a stored or sent picture with its source.

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

// The mean absolute difference of two byte runs of one size; huge when the sizes differ or
// there is nothing to compare.
inline double meanAbsoluteDifference(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size() || a.isEmpty())
        return 1e9;
    double sum = 0;
    for (int i = 0; i < a.size(); ++i)
        sum += std::abs(int(uint8_t(a[i])) - int(uint8_t(b[i])));
    return sum / a.size();
}
