#include "previewline.h"

#include "ui_previewline.h"

#include <QImage>
#include <QPixmap>

namespace {
constexpr int kBadgeMaxWidth = 50;
// A label the layout has not sized yet is smaller than this; it gets the fallback picture.
const QSize kSmallestBox{100, 50};
const QSize kFallbackBox{320, 240};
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
}

PreviewLine::~PreviewLine() = default;

void PreviewLine::setPreview(const QImage& image)
{
    // isHidden, not isVisible: a tile of a window not shown yet still switches.
    if (image.isNull()) {
        if (!ui->lblPreview->isHidden()) {
            ui->lblPreview->hide();
            ui->lblNoSignal->show();
        }
        return;
    }
    QSize box = ui->lblPreview->size();
    if (box.width() < kSmallestBox.width() || box.height() < kSmallestBox.height())
        box = kFallbackBox;
    ui->lblPreview->setPixmap(QPixmap::fromImage(image.scaled(box, Qt::KeepAspectRatio, Qt::FastTransformation)));
    if (!ui->lblNoSignal->isHidden()) {
        ui->lblNoSignal->hide();
        ui->lblPreview->show();
    }
}
