#pragma once
// What the test generator's picture should look like, for comparing with what it drew.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <cstring>

namespace testpicture {

inline QImage colourBars(const QSize& size)
{
    return QImage(":COLOR_BAR")
        .convertToFormat(QImage::Format_RGB32)
        .scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// A band as it should look: its colour, with black bold Times text that `draw` puts in.
template <typename Draw>
QImage expectedBand(const QImage& bars, const QRect& band, const QColor& fill, int fontSize, Draw draw)
{
    QImage expected = bars.copy(band);
    expected.fill(fill);
    QPainter painter(&expected);
    painter.setPen(Qt::black);
    painter.setFont(QFont("Times", fontSize, QFont::Bold));
    draw(painter, expected.rect());
    return expected;
}

// Rows that belong to neither band still show the colour bars, untouched.
inline bool outsideBandsIsBars(const QImage& picture, const QImage& bars, const QRect& upper, const QRect& lower)
{
    for (int y = 0; y < picture.height(); ++y) {
        if (upper.contains(0, y) || lower.contains(0, y))
            continue;
        if (std::memcmp(picture.constScanLine(y), bars.constScanLine(y), size_t(picture.bytesPerLine())) != 0)
            return false;
    }
    return true;
}

inline bool hasInk(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 64)
                return true;
    return false;
}

} // namespace testpicture
