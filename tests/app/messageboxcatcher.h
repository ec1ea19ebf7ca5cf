#pragma once
// Closes every message box that opens while it is alive, with its OK button, and keeps what
// the box showed. Boxes run their own event loop, so it looks from a timer.

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

class MessageBoxCatcher : public QObject
{
public:
    struct Box
    {
        QString title;
        QString text;
        QMessageBox::Icon icon;
        QWidget* parent;
        int buttons;
    };

    MessageBoxCatcher()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->button(QMessageBox::Ok))
                return;
            m_boxes.append({box->windowTitle(), box->text(), box->icon(), box->parentWidget(), box->buttons().size()});
            box->button(QMessageBox::Ok)->click();
        });
        m_timer.start(10);
    }

    const QList<Box>& boxes() const { return m_boxes; }

private:
    QTimer m_timer;
    QList<Box> m_boxes;
};
