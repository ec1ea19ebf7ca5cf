#include "testpattern.h"

#include <QPainter>

// The colour bars come with the engine's static library, whose resources are only reachable
// once registered; Q_INIT_RESOURCE must be used outside any namespace.
static void registerResources()
{
    Q_INIT_RESOURCE(resources);
}

void TestPattern::reset(const QSize& size, int intervalMs, const QString& caption)
{
    registerResources();
    // RGB32 lies in memory as B, G, R, 0xFF: the BGRA the frames declare.
    const QImage bars = QImage(QStringLiteral(":COLOR_BAR"))
                            .convertToFormat(QImage::Format_RGB32)
                            .scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // Each buffer its own pixels: a shared one would move when first drawn into.
    for (QImage& buffer : m_buffers)
        buffer = bars.copy();
    m_layout = TestPatternLayout(size, intervalMs);
    m_font = QFont(QStringLiteral("Times"), m_layout.fontSize(), QFont::Bold, false);
    m_scroll = m_layout.scrollStart();
    m_caption = caption;
}

QImage& TestPattern::drawFrame(qint64 count, const QString& countText)
{
    QImage& buffer = m_buffers[size_t(count % kBufferCount)];
    const QRect upper = m_layout.upperBand();
    const QRect lower = m_layout.lowerBand();
    QPainter painter(&buffer);
    painter.fillRect(upper, Qt::white);
    painter.fillRect(lower, Qt::green);
    painter.setPen(Qt::black);
    painter.setFont(m_font);
    // Glyphs reaching past a band would stay in the buffer: the fills only erase the bands.
    painter.setClipRect(upper);
    painter.drawText(upper, Qt::AlignCenter, countText);
    m_scroll = m_layout.nextScroll(m_scroll);
    painter.setClipRect(lower);
    painter.drawText(QPoint(m_scroll, m_layout.captionBaseline()), m_caption);
    return buffer;
}
