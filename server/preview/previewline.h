#pragma once
// One line's tile in the preview window: its latest picture, or "NO SIGNAL", under the line's
// number.

#include <QSize>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <memory>

class QImage;

namespace Ui {
class PreviewLine;
}

class PreviewLine : public QWidget
{
    Q_OBJECT
public:
    explicit PreviewLine(int lineNumber, QWidget* parent = nullptr);
    ~PreviewLine() override;

    // A null image means the line has no picture. A picture of pictureSize() (or of what fits
    // the picture's box) is shown as it is; any other is scaled into the box first.
    void setPreview(QImage image);

    // The size, in device pixels, that a picture should have to be shown without scaling: the
    // largest 16:9 that fits the box the picture gets in the tile as it is laid out now. It
    // follows the tile's size. Read from any thread.
    QSize pictureSize() const;
    // Pictures that had to be scaled or converted here before they could be shown: a picture
    // made at pictureSize() in Format_RGB32 needs neither.
    int adjustedPictures() const { return m_adjusted; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The box the picture label gets once laid out, in device independent pixels.
    QSize layoutBox() const;
    void updatePictureSize();

    std::unique_ptr<Ui::PreviewLine> ui;
    // Width in the high half, height in the low one, so that both are read together.
    std::atomic<uint32_t> m_pictureSize{0};
    int m_adjusted = 0;
};
