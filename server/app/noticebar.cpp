#include "noticebar.h"

NoticeBar::NoticeBar(QWidget* parent) : QLabel(parent)
{
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    hide();
    m_hideTimer.setSingleShot(true);
    m_hideTimer.setInterval(kShowMs);
    connect(&m_hideTimer, &QTimer::timeout, this, &QWidget::hide);
}

void NoticeBar::showNotice(const QString& title, const QString& text)
{
    // Titles and texts come with line feeds meant for a balloon.
    setText(QString(title + QStringLiteral(": ") + text).replace('\n', ' ').simplified());
    show();
    m_hideTimer.start();
}
