#include "previewwnd.h"

#include "ndioutput.h"
#include "previewgenerator.h"
#include "previewline.h"
#include "ui_previewwnd.h"

#include <QCloseEvent>
#include <QDebug>
#include <QImage>
#include <QSettings>
#include <algorithm>

namespace {
constexpr char kRateKey[] = "PREVIEW_FPS";
constexpr int kRates[] = {1, 5, 10, 15, 25, 30};
constexpr int kDefaultRate = 25;
// With this many lines or more the tiles go four to a row.
constexpr int kWideGridLines = 5;

// How the store keeps a rate, whatever the language shows.
QString storedRateText(int fps)
{
    return QString("%1 fps").arg(fps);
}
}

PreviewWnd::PreviewWnd(int lineCount, QSettings* settings, QWidget* parent)
    : QWidget(parent, Qt::Window), ui(new Ui::PreviewWnd), m_tileCount(std::max(0, lineCount)), m_settings(settings)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_StyledBackground);
    const int columns = m_tileCount < kWideGridLines ? 2 : 4;
    for (int i = 0; i < m_tileCount; ++i) {
        auto* tile = new PreviewLine(i + 1, this);
        ui->gridLayout->addWidget(tile, i / columns, i % columns);
        m_tiles.append(tile);
    }
    fillRates();
}

PreviewWnd::~PreviewWnd()
{
    stopPreview();
}

void PreviewWnd::fillRates()
{
    for (int fps : kRates)
        ui->cmbFPS->addItem(tr("%1 fps").arg(fps), fps);
    const QString stored = m_settings->value(kRateKey).toString();
    const int* rate = std::find_if(std::begin(kRates), std::end(kRates),
                                   [&](int fps) { return storedRateText(fps) == stored; });
    ui->cmbFPS->setCurrentIndex(ui->cmbFPS->findData(rate == std::end(kRates) ? kDefaultRate : *rate));
}

int PreviewWnd::selectedRate() const
{
    return ui->cmbFPS->currentData().toInt();
}

void PreviewWnd::setOutputs(std::vector<NdiOutput*> outputs)
{
    std::lock_guard<std::mutex> lock(m_outputsLock);
    m_outputs = std::move(outputs);
}

void PreviewWnd::open()
{
    if (!m_generator) {
        // Cleared first: the new refresh thread reads them at its first tick.
        m_closing.store(false);
        m_previewsPending.store(false);
        m_generator = std::make_unique<PreviewGenerator>(this, selectedRate());
        m_generator->startTicking();
    }
    showNormal();
    raise();
}

void PreviewWnd::stopPreview()
{
    m_closing.store(true);
    if (!m_generator)
        return;
    qDebug() << "Preview gen stopped (start...)";
    // Waits for both threads, so nothing reads the outputs once this returns.
    m_generator.reset();
    qDebug() << "Preview gen stopped.";
}

void PreviewWnd::closeEvent(QCloseEvent* event)
{
    stopPreview();
    event->accept();
}

// A minimised window stays visible.
void PreviewWnd::showEvent(QShowEvent* event)
{
    m_visible.store(isVisible());
    QWidget::showEvent(event);
}

void PreviewWnd::hideEvent(QHideEvent* event)
{
    m_visible.store(isVisible());
    QWidget::hideEvent(event);
}

void PreviewWnd::on_cmbFPS_currentTextChanged(const QString&)
{
    if (!m_generator)
        return;
    const int fps = selectedRate();
    qDebug() << "change FPS" << fps;
    m_generator->setRate(fps);
    m_settings->setValue(kRateKey, storedRateText(fps));
    m_settings->sync();
}

bool PreviewWnd::refresh()
{
    if (m_closing.load())
        return false;
    if (!m_visible.load() || m_previewsPending.load())
        return true;
    std::vector<QImage> images(static_cast<size_t>(m_tileCount));
    {
        std::lock_guard<std::mutex> lock(m_outputsLock);
        const size_t count = std::min(images.size(), m_outputs.size());
        for (size_t i = 0; i < count; ++i) {
            NdiOutput& output = *m_outputs[i];
            QImage view;
            // Made at the tile's size as it is now, so that the tile shows it as it comes. The
            // tiles are only read here: the list never changes after the window is made.
            const QSize size = m_tiles.at(int(i))->pictureSize();
            // The view's pixels belong to the output, and the next getPreview overwrites them.
            if (output.isActive() && output.getPreview(view, size))
                images[i] = view.copy();
        }
    }
    m_previewsPending.store(true);
    QMetaObject::invokeMethod(
        this, [this, images = std::move(images)]() mutable { showPreviews(std::move(images)); },
        Qt::QueuedConnection);
    return true;
}

void PreviewWnd::showPreviews(std::vector<QImage> images)
{
    for (int i = 0; i < m_tiles.size(); ++i) {
        QImage& image = images[size_t(i)];
        const bool none = image.isNull();
        try {
            // Handed on, not shared: the tile's pixmap takes the pixels without a copy.
            m_tiles[i]->setPreview(std::move(image));
        } catch (...) {
            qDebug() << (none ? "WARN: setPreview Exception (to NULL)" : "WARN: setPreview Exception");
        }
    }
    update();
    m_previewsPending.store(false);
    emit previewsShown();
}
