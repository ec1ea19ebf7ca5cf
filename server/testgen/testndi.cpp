/*
 * Drives the test generator from two precise timers: the tick timer draws a frame and sends it
 * asynchronously unless sending is off, and the statistics timer turns the frames counted every
 * three seconds into a rate. Sizes and rates come from the tables, stored as combo item data and
 * read back at start. An asynchronous send leaves the frame's buffer with the runtime until the
 * next send or a null one. flushSender therefore runs before the pattern's buffers are replaced,
 * when sending is switched off, and at destruction.
 */
#include "testndi.h"

#include "ndioutput.h"
#include "testoutput.h"
#include "ui_testndi.h"

#include <QDebug>

namespace {

constexpr int kStatIntervalMs = 3000;
constexpr int kIntervalRole = Qt::UserRole;
constexpr int kRateRole = Qt::UserRole + 1;

struct SizeChoice
{
    const char* text;
    int width;
    int height;
};

const SizeChoice kSizes[] = {
    {QT_TRANSLATE_NOOP("TestNDI", "HD (1280x720)"), 1280, 720},
    {QT_TRANSLATE_NOOP("TestNDI", "FullHD (1920x1080)"), 1920, 1080},
    {QT_TRANSLATE_NOOP("TestNDI", "4K (3840x2160)"), 3840, 2160},
};

struct RateChoice
{
    const char* text;
    int intervalMs;
    int fps;
};

// Intervals are whole milliseconds, so 30 fps ticks every 33 ms, about 30.3 per second, and 60 fps
// every 16 ms, 62.5 per second; frames still declare the fps column.
const RateChoice kRates[] = {
    {QT_TRANSLATE_NOOP("TestNDI", "25 fps"), 40, 25},
    {QT_TRANSLATE_NOOP("TestNDI", "30 fps"), 33, 30},
    {QT_TRANSLATE_NOOP("TestNDI", "50 fps"), 20, 50},
    {QT_TRANSLATE_NOOP("TestNDI", "60 fps"), 16, 60},
};

} // namespace

TestNDI::TestNDI(const QString& instance, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::TestNDI)
    , m_instance(instance)
    , m_tickTimer(this)
    , m_statTimer(this)
{
    ui->setupUi(this);
    qDebug() << "NDI VERSION:" << ndi::api().version();
    for (const SizeChoice& choice : kSizes)
        ui->cmbSize->addItem(tr(choice.text), QSize(choice.width, choice.height));
    for (const RateChoice& choice : kRates) {
        ui->cmbFPS->addItem(tr(choice.text));
        const int item = ui->cmbFPS->count() - 1;
        // Both values sit on the same item under two roles, so one selection gives interval and
        // rate together.
        ui->cmbFPS->setItemData(item, choice.intervalMs, kIntervalRole);
        ui->cmbFPS->setItemData(item, choice.fps, kRateRole);
    }
    // An even cadence matters more here than the wake-ups a coarse timer saves; and a coarse
    // statistics tick may come 5 % early or late, which the shown rate would take for real.
    m_tickTimer.setTimerType(Qt::PreciseTimer);
    m_statTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_tickTimer, &QTimer::timeout, this, &TestNDI::processOneTick);
    connect(&m_statTimer, &QTimer::timeout, this, &TestNDI::onStatTick);
}

// The runtime must not be left reading a buffer that goes with the dialog.
TestNDI::~TestNDI()
{
    flushSender();
}

void TestNDI::done(int result)
{
    // Every way of closing, whether accept, reject or Escape, passes here, so the timers stop
    // before the dialog hides.
    stop();
    QDialog::done(result);
}

void TestNDI::on_cmdStart_clicked()
{
    if (m_tickTimer.isActive())
        stop();
    else
        start();
}

void TestNDI::start()
{
    // Taken at each start; sender() is still none when the output has no sender.
    m_output = &TestOutput::acquire(m_instance);
    const int interval = ui->cmbFPS->currentData(kIntervalRole).toInt();
    m_curFps = ui->cmbFPS->currentData(kRateRole).toInt();
    qDebug() << "setInterval:" << interval;
    qDebug() << "m_cur_fps:" << m_curFps;
    const QSize size = ui->cmbSize->currentData().toSize();
    qDebug() << "current size:" << size;

    // The buffers are about to be replaced.
    flushSender();
    const QString caption = QStringLiteral("%1 %2").arg(ui->cmbSize->currentText(), ui->cmbFPS->currentText());
    // Rebuilt from the chosen size and interval; the caption names the running choice.
    m_pattern.reset(size, interval, caption);
    qDebug() << "m_speed:" << m_pattern.layout().scrollStep();

    // Both counters restart, so the first statistics tick counts only this run's frames.
    m_frames = 0;
    m_tickTimer.start(interval);
    m_statFrames = 0;
    m_statTimer.start(kStatIntervalMs);
    // Stays until the first statistics tick, three seconds in.
    ui->lblRealFPS->setText(tr("real fps: wait..."));
    ui->cmdStart->setText(tr("STOP"));
    // The lists are read at start; locked meanwhile, they show what runs.
    setChoicesEnabled(false);
}

void TestNDI::stop()
{
    // Nothing is flushed here; the last frame's buffer stays with the runtime until the next start
    // or destruction.
    m_tickTimer.stop();
    m_statTimer.stop();
    ui->cmdStart->setText(tr("Start"));
    setChoicesEnabled(true);
}

void TestNDI::setChoicesEnabled(bool enabled)
{
    ui->cmbSize->setEnabled(enabled);
    ui->cmbFPS->setEnabled(enabled);
}

void TestNDI::processOneTick()
{
    // Counted even with sending off, so the shown rate measures the timer and drawing alone.
    ++m_frames;
    const QString countText = tr("frames: %1").arg(m_frames);
    ui->lblFrames->setText(countText);
    // The pattern's own buffer, passed on by reference without a copy.
    QImage& picture = m_pattern.drawFrame(m_frames, countText);
    if (!m_offNdi)
        send(picture);
}

NDIlib_send_instance_t TestNDI::sender() const
{
    // None before the first start, or when the program's test sender could not be made.
    return m_output ? m_output->sender() : nullptr;
}

void TestNDI::send(QImage& picture)
{
    NDIlib_send_instance_t sender = this->sender();
    if (!sender)
        return;
    NDIlib_video_frame_v2_t frame{};
    frame.xres = picture.width();
    frame.yres = picture.height();
    // The QImage's bytes are handed over as they are, four per pixel.
    frame.FourCC = NDIlib_FourCC_video_type_BGRA;
    // Declares the chosen rate as N over 1, e.g. 30/1, not the rate the timer achieves.
    frame.frame_rate_N = m_curFps;
    frame.frame_rate_D = 1;
    frame.picture_aspect_ratio = 0;
    frame.frame_format_type = NDIlib_frame_format_type_progressive;
    frame.timecode = NDIlib_send_timecode_synthesize;
    frame.p_data = picture.bits();
    // Zero lets the runtime take a packed stride, width times four bytes: 5120 for 1280.
    frame.line_stride_in_bytes = 0;
    frame.p_metadata = nullptr;
    frame.timestamp = 0;
    // Returns at once; the runtime reads picture's bytes until the next send or a null one.
    ndi::api().send_send_video_async_v2(sender, &frame);
}

void TestNDI::flushSender()
{
    if (NDIlib_send_instance_t sender = this->sender())
        ndi::api().send_send_video_async_v2(sender, nullptr);
}

void TestNDI::onStatTick()
{
    // E.g. 90 frames since the last tick over 3 seconds gives 30.
    const float rate = float(m_frames - m_statFrames) / (kStatIntervalMs / 1000.0f);
    ui->lblRealFPS->setText(tr("real fps: %1").arg(QString::number(rate, 'g', 6)));
    m_statFrames = m_frames;
}

void TestNDI::on_cmdNDIOff_clicked()
{
    // The checkable button already holds the new state when clicked arrives.
    m_offNdi = ui->cmdNDIOff->isChecked();
    // Frames go on being drawn into every buffer, the one last sent among them.
    if (m_offNdi)
        flushSender();
    // The next statistics tick replaces this with a rate that still covers the whole three
    // seconds.
    ui->lblRealFPS->setText(tr("real fps: wait..."));
    qDebug() << "m_off_ndi:" << m_offNdi;
}
