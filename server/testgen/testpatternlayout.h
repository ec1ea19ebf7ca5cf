#pragma once
// Where the test picture's two bands and its texts lie for one picture size, and how far the
// caption moves each tick of one interval.

#include <QRect>
#include <QSize>

class TestPatternLayout
{
public:
    TestPatternLayout() = default;
    TestPatternLayout(const QSize& size, int intervalMs);

    // The frame count is drawn in the upper band, the caption scrolls through the lower one.
    QRect upperBand() const { return m_upperBand; }
    QRect lowerBand() const { return m_lowerBand; }
    // Pixels the caption moves left each tick.
    int scrollStep() const { return m_scrollStep; }
    // Of both texts, in points.
    int fontSize() const { return m_fontSize; }
    int captionBaseline() const;
    // Where the caption starts, and where it comes back in once it has left the picture.
    int scrollStart() const { return m_size.width(); }
    // The caption's x after one more tick.
    int nextScroll(int x) const;

private:
    QSize m_size;
    QRect m_upperBand;
    QRect m_lowerBand;
    int m_scrollStep = 0;
    int m_fontSize = 0;
};
