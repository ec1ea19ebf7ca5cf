#include "previewline.h"

#include "ui_previewline.h"

#include <QImage>
#include <QLayout>
#include <QPixmap>
#include <utility>

namespace {
constexpr int kBadgeMaxWidth = 50;
// A label the layout has not sized yet is smaller than this; it gets the fallback picture.
const QSize kSmallestBox{100, 50};
const QSize kFallbackBox{320, 240};
// Every picture is shown at 16:9, whatever the aspect of the line's pictures.
const QSize kPictureAspect{640, 360};

// The box a picture is fitted into, in device pixels, for a label's box in device independent
// ones.
QSize pictureBox(QSize box, qreal ratio)
{
    if (box.width() < kSmallestBox.width() || box.height() < kSmallestBox.height())
        box = kFallbackBox;
    return QSize(qRound(box.width() * ratio), qRound(box.height() * ratio));
}

bool paintsAsItIs(QImage::Format format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied;
}
}

PreviewLine::PreviewLine(int lineNumber, QWidget* parent) : QWidget(parent), ui(new Ui::PreviewLine)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_StyledBackground);
    ui->lblPreview->hide();
    // Over the picture, outside the layout.
    auto* badge = new QLabel(tr(" # %1 ").arg(lineNumber), this);
    badge->setObjectName("lblNumber");
    badge->setStyleSheet("QLabel{background: gray;}");
    badge->setMaximumWidth(kBadgeMaxWidth);
    badge->adjustSize();
    badge->move(0, 0);
    badge->raise();
    updatePictureSize();
}

PreviewLine::~PreviewLine() = default;

QSize PreviewLine::layoutBox() const
{
    // The picture and "NO SIGNAL" take turns: the one shown gets all the layout holds.
    return layout()->contentsRect().size();
}

void PreviewLine::updatePictureSize()
{
    const QSize size = kPictureAspect.scaled(pictureBox(layoutBox(), devicePixelRatioF()), Qt::KeepAspectRatio);
    m_pictureSize.store(uint32_t(size.width()) << 16 | uint32_t(size.height()));
}

QSize PreviewLine::pictureSize() const
{
    const uint32_t size = m_pictureSize.load();
    return QSize(int(size >> 16), int(size & 0xffff));
}

void PreviewLine::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updatePictureSize();
}

// Shown on another screen, the tile may have another pixel ratio.
void PreviewLine::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updatePictureSize();
}

void PreviewLine::setPreview(QImage image)
{
    // isHidden, not isVisible: a tile of a window not shown yet still switches.
    if (image.isNull()) {
        if (!ui->lblPreview->isHidden()) {
            ui->lblPreview->hide();
            ui->lblNoSignal->show();
        }
        return;
    }
    const qreal ratio = devicePixelRatioF();
    // A hidden label was never given its place: in a shown tile, it gets the layout's box.
    const QSize labelBox = ui->lblPreview->isHidden() && isVisible() ? layoutBox() : ui->lblPreview->size();
    const QSize box = pictureBox(labelBox, ratio);
    // A picture made for the box is shown as it is: one side fills it, the other fits.
    const bool fits = image.size().scaled(box, Qt::KeepAspectRatio) == image.size();
    if (!fits || !paintsAsItIs(image.format())) {
        ++m_adjusted;
        if (!fits)
            image = image.scaled(box, Qt::KeepAspectRatio, Qt::FastTransformation);
        if (!paintsAsItIs(image.format()))
            image = std::move(image).convertToFormat(QImage::Format_RGB32);
    }
    image.setDevicePixelRatio(ratio);
    ui->lblPreview->setPixmap(QPixmap::fromImage(std::move(image)));
    if (!ui->lblNoSignal->isHidden()) {
        ui->lblNoSignal->hide();
        ui->lblPreview->show();
    }
}
