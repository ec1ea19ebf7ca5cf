#pragma once
// A notice across the top of the main window, for the desktops without a system tray: the
// runtime warnings that would have been balloons are shown here for as long as a balloon stays.

#include <QLabel>
#include <QTimer>

class NoticeBar : public QLabel
{
    Q_OBJECT

public:
    static constexpr int kShowMs = 10000;

    explicit NoticeBar(QWidget* parent = nullptr);

    // The newest notice replaces the one shown and is shown for the full time again.
    void showNotice(const QString& title, const QString& text);

private:
    QTimer m_hideTimer;
};
