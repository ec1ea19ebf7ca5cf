#pragma once
// What a preview tile shows, as the operator sees it.

#include "childnamed.h"
#include "previewline.h"
#include "previewwnd.h"

#include <QColor>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QVector>

inline bool showsNoSignal(const PreviewLine& tile)
{
    return !childNamed<QLabel>(tile, "lblNoSignal")->isHidden() && childNamed<QLabel>(tile, "lblPreview")->isHidden();
}

// The picture a tile shows, or a null image while it shows "NO SIGNAL".
inline QImage shownPicture(const PreviewLine& tile)
{
    const QLabel* label = childNamed<QLabel>(tile, "lblPreview");
    return label->isHidden() ? QImage() : label->pixmap(Qt::ReturnByValue).toImage();
}

inline bool nearColour(const QColor& actual, const QColor& expected, int tolerance)
{
    return qAbs(actual.red() - expected.red()) <= tolerance && qAbs(actual.green() - expected.green()) <= tolerance
           && qAbs(actual.blue() - expected.blue()) <= tolerance;
}

// Whether a tile showed "NO SIGNAL" after each refresh that reached the window from now on.
class NoSignalWatch
{
public:
    NoSignalWatch(PreviewWnd& wnd, int tileIndex)
    {
        const PreviewLine* tile = wnd.tiles()[tileIndex];
        m_connection = QObject::connect(&wnd, &PreviewWnd::previewsShown,
                                        [this, tile] { m_noSignal.append(showsNoSignal(*tile)); });
    }
    ~NoSignalWatch() { QObject::disconnect(m_connection); }
    NoSignalWatch(const NoSignalWatch&) = delete;
    NoSignalWatch& operator=(const NoSignalWatch&) = delete;

    int refreshes() const { return m_noSignal.size(); }
    // A refresh under way when the line changed may still carry its old state; every later one
    // must show "NO SIGNAL".
    bool noSignalFromSecondRefresh() const { return m_noSignal.size() >= 2 && !m_noSignal.mid(1).contains(false); }

private:
    QMetaObject::Connection m_connection;
    QVector<bool> m_noSignal;
};
