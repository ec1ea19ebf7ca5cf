/*
 * Lays out the test picture's bands, font size and caption step for one picture size and tick
 * interval. The caption moves left and restarts at the right edge once it is past minus 0.7
 * widths.
 */
#include "testpatternlayout.h"

TestPatternLayout::TestPatternLayout(const QSize& size, int intervalMs)
    : m_size(size)
{
    const int width = size.width();
    const int height = size.height();
    // At 1080 rows each band is 162 high, starting at rows 378 and 702.
    const int band = int(height * 0.15);
    m_upperBand = QRect(0, int(height * 0.5 - band), width, band);
    m_lowerBand = QRect(0, int(height * 0.5 + band), width, band);
    // About a tenth of the width a second at every rate.
    m_scrollStep = int(qint64(intervalMs) * width / 10000);
    m_fontSize = height / 10;
}

int TestPatternLayout::captionBaseline() const
{
    return int(m_lowerBand.bottom() - m_fontSize * 0.5);
}

int TestPatternLayout::nextScroll(int x) const
{
    x -= m_scrollStep;
    if (x < -0.7 * m_size.width())
        x = scrollStart();
    return x;
}
