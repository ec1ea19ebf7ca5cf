#pragma once
// The moving test picture: the colour bars with a white band that carries the frame count
// and a green band through which the caption scrolls. Frames are drawn into three buffers in
// turn, so the buffer an asynchronous NDI send may still be reading is never drawn over.

#include "testpatternlayout.h"

#include <QFont>
#include <QImage>
#include <QString>
#include <array>

class TestPattern
{
public:
    static constexpr int kBufferCount = 3;

    // Rebuilds the buffers from the colour bars at this size.
    void reset(const QSize& size, int intervalMs, const QString& caption);
    // Draws frame `count` into buffer count mod 3 and returns that buffer: 32-bit pixels
    // stored B, G, R, A, rows packed.
    QImage& drawFrame(qint64 count, const QString& countText);

    const TestPatternLayout& layout() const { return m_layout; }

private:
    std::array<QImage, kBufferCount> m_buffers;
    TestPatternLayout m_layout;
    QFont m_font;
    int m_scroll = 0;
    QString m_caption;
};
