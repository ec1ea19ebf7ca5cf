/*
 * Draws the caption in large bold black Times, centred on the colour bars that NdiOutput supplies,
 * and returns the picture by value.
 */
#include "idlepicture.h"

#include "ndioutput.h"

#include <QFont>
#include <QPainter>

QImage idlePicture(const QString& caption)
{
    QImage picture = NdiOutput::colourBars();
    if (!caption.isEmpty()) {
        QPainter painter(&picture);
        painter.setPen(Qt::black);
        painter.setFont(QFont(QStringLiteral("Times"), 96, QFont::Bold, false));
        painter.drawText(picture.rect(), Qt::AlignCenter, caption);
    }
    return picture;
}
