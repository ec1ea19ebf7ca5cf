#include "streamctrl.h"

#include "copybutton.h"
#include "framerate.h"
#include "nditallyview.h"
#include "streammanager.h"
#include "unsharedtext.h"
#include "ui_streamctrl.h"
#include "wdgdelay.h"
#include "wdgignoreaudio.h"
#include "wdginputfps.h"
#include "wdgrecord.h"

#include <QComboBox>
#include <QDebug>
#include <QMenu>
#include <QSettings>
#include <QSpinBox>
#include <cstdlib>
#include <exception>

namespace {
const char kKeyAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ";  // no I, no O: they pass for 1 and 0
constexpr int kKeyAlphabetSize = sizeof(kKeyAlphabet) - 1;
constexpr int kStatSeconds = StreamCtrl::kStatIntervalMs / 1000;

QString prefix(int lineIndex)
{
    return QString("LINE_%1_").arg(lineIndex + 1);
}

}

StreamCtrl::StreamCtrl(int line, QWidget* parent) : QWidget(parent), m_line(line), ui(new Ui::StreamCtrl)
{
    ui->setupUi(this);
    setObjectName("StreamCtrl");
    setAttribute(Qt::WA_StyledBackground);
    buildOptionWidgets();
    buildRecordMenu();
    m_ndiTally = new NdiTallyView(ui->lblNdi);
    ui->boxProcess->hide();

    // States are set from stream-manager threads too: the widgets follow on the GUI thread.
    connect(this, &StreamCtrl::stateChanged, this, &StreamCtrl::showState, Qt::QueuedConnection);
    connect(this, &StreamCtrl::changeStreamManager, this, &StreamCtrl::onChangeStreamManager,
            Qt::QueuedConnection);
    showState();
    m_statTimer.setInterval(kStatIntervalMs);
    connect(&m_statTimer, &QTimer::timeout, this, &StreamCtrl::onStatTimer);
    connect(ui->txtStreamName, &QLineEdit::textChanged, this, &StreamCtrl::updateOptionsCopy);
    retranslate();
    updateOptionsCopy();
}

StreamCtrl::~StreamCtrl() = default;

void StreamCtrl::buildOptionWidgets()
{
    m_inputFps = new WDGInputFPS(ui->boxInput);
    m_ignoreAudio = new WDGIgnoreAudio(ui->boxInput);
    m_startDelay = new WDGDelay(ui->boxInput);
    m_maxDelay = new WDGDelay(ui->boxInput);
    m_record = new WDGRecord(ui->boxInput);
    for (QWidget* widget : {static_cast<QWidget*>(m_inputFps), static_cast<QWidget*>(m_ignoreAudio),
                            static_cast<QWidget*>(m_startDelay), static_cast<QWidget*>(m_maxDelay),
                            static_cast<QWidget*>(m_record)})
        ui->verticalLayout_Input->addWidget(widget);

    const auto follow = [this](auto* sender, auto signal) { connect(sender, signal, this, &StreamCtrl::updateOptionsCopy); };
    follow(m_inputFps->comboBox(), QOverload<int>::of(&QComboBox::currentIndexChanged));
    follow(m_ignoreAudio->checkBox(), &QCheckBox::toggled);
    follow(m_startDelay->spinBox(), QOverload<int>::of(&QSpinBox::valueChanged));
    follow(m_maxDelay->spinBox(), QOverload<int>::of(&QSpinBox::valueChanged));
    follow(m_record->checkBox(), &QCheckBox::toggled);
}

void StreamCtrl::buildRecordMenu()
{
    m_recordMenu = new QMenu(this);
    m_recordMenu->setStyleSheet("QMenu {background-color: #222633;color: rgb(255,255,255);}"
                                "QMenu::item::selected {background-color: rgb(49,49,49);}");
    m_recordMenu->addAction(QString(), this, &StreamCtrl::on_OpenRecFolder);
    m_recordMenu->addAction(QString(), this, &StreamCtrl::on_SetRecFolder);

    QPushButton* button = m_record->optionButton();
    button->setStyleSheet("QPushButton {background-color:#4A4C50;}");
    button->setCursor(Qt::PointingHandCursor);
    connect(button, &QPushButton::clicked, this, [this, button] {
        qDebug() << "on rec option click";
        m_recordMenu->popup(button->mapToGlobal(QPoint(20, 20)));
    });
}

void StreamCtrl::retranslate()
{
    ui->retranslateUi(this);
    ui->lblLineTitle->setText(QString(" # %1 ").arg(m_line));
    ui->txtStreamName->setPlaceholderText(tr("stream key"));
    m_inputFps->retranslate();
    m_ignoreAudio->retranslate();
    m_startDelay->retranslate();
    m_maxDelay->retranslate();
    m_record->retranslate();
    m_startDelay->setTitle(tr("Start Delay(ms)"));
    m_maxDelay->setTitle(tr("Max Delay(ms)"));
    const QList<QAction*> actions = m_recordMenu->actions();
    actions[0]->setText(tr("Open Folder"));
    actions[1]->setText(tr("Set Folder"));
    m_ndiTally->retranslate();
}

void StreamCtrl::setNdiOutput(const NdiOutput* output)
{
    m_ndiTally->setOutput(output);
}

QString StreamCtrl::generateStreamKey(int lineIndex)
{
    QString letters = "ABC";
    if (lineIndex != 0) {
        letters.clear();
        // Never seeded: a fresh installation always proposes the same keys.
        for (int i = 0; i < 3; ++i)
            letters += QChar(kKeyAlphabet[std::rand() % kKeyAlphabetSize]);
    }
    return QString("streamkey%1").arg(lineIndex + 1) + letters;
}

void StreamCtrl::loadOptions(QSettings& settings, int lineIndex)
{
    const QString p = prefix(lineIndex);
    const QVariant key = settings.value(p + "key");
    ui->txtStreamName->setText(key.isValid() ? key.toString() : generateStreamKey(lineIndex));
    m_inputFps->setCurrentIndex(settings.value(p + "fpsindex", 0).toInt());
    m_ignoreAudio->setChecked(settings.value(p + "ignore_audio", false).toBool());
    m_startDelay->setValue(settings.value(p + "start_delay", 100).toInt());
    m_maxDelay->setValue(settings.value(p + "max_delay", 1000).toInt());
    m_record->setChecked(settings.value(p + "need_rec", false).toBool());
    updateOptionsCopy();
}

void StreamCtrl::saveOptions(QSettings& settings, int lineIndex) const
{
    const QString p = prefix(lineIndex);
    settings.setValue(p + "key", ui->txtStreamName->text());
    settings.setValue(p + "fpsindex", m_inputFps->currentIndex());
    settings.setValue(p + "ignore_audio", m_ignoreAudio->isChecked());
    settings.setValue(p + "start_delay", m_startDelay->value());
    settings.setValue(p + "max_delay", m_maxDelay->value());
    settings.setValue(p + "need_rec", m_record->isChecked());
}

void StreamCtrl::updateOptionsCopy()
{
    LineOptions options;
    options.key = ui->txtStreamName->text();
    options.inputFps = m_inputFps->frameRate();
    options.ignoreAudio = m_ignoreAudio->isChecked();
    options.startDelay = m_startDelay->value();
    options.maxDelay = m_maxDelay->value();
    options.record = m_record->isChecked();
    std::lock_guard<std::mutex> lock(m_lock);
    m_options = options;
}

LineOptions StreamCtrl::options() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    LineOptions options = m_options;
    options.key = unshared(m_options.key);
    return options;
}

bool StreamCtrl::hasStreamManager() const
{
    return boundManager() != nullptr;
}

StreamManager* StreamCtrl::boundManager() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_streamManager;
}

QString StreamCtrl::state() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return unshared(m_state);
}

void StreamCtrl::setState(const QString& state)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_state = unshared(state);
        // DISABLE keeps the picture of the state before it.
        if (state != "DISABLE")
            m_pictureState = unshared(state);
    }
    if (state != "DISABLE")
        qDebug() << "setStateIcon:" << state;
    emit stateChanged();
}

void StreamCtrl::showState()
{
    QString state;
    QString picture;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        state = unshared(m_state);
        picture = unshared(m_pictureState);
    }
    ui->lblIcon->setStyleSheet("background-image:url(:" + picture + ") right top;background-repeat: no-repeat;");
    if (state == "WAIT")
        ui->lblState->setText(tr("waiting connection from source..."));
}

void StreamCtrl::setStreamManager(StreamManager* manager)
{
    StreamManager* previous = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        previous = m_streamManager;
        m_streamManager = manager;
    }
    // A manager let go of must not reach the line any more, even when it ends later.
    if (previous && previous != manager)
        disconnect(previous, &StreamManager::stopHandle, this, &StreamCtrl::onDisconnect);
    if (manager) {
        setState("CONNECTED");
        connect(manager, &StreamManager::stopHandle, this, &StreamCtrl::onDisconnect);
    }
    emit changeStreamManager();
}

StreamManager* StreamCtrl::detachManager()
{
    StreamManager* manager = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        std::swap(manager, m_streamManager);
    }
    if (manager)
        disconnect(manager, &StreamManager::stopHandle, this, &StreamCtrl::onDisconnect);
    return manager;
}

void StreamCtrl::onChangeStreamManager()
{
    if (boundManager())
        showBound();
    else
        showUnbound();
}

void StreamCtrl::showBound()
{
    ui->boxInput->hide();
    ui->boxProcess->show();
    ui->txtStreamName->setEnabled(false);
    m_lastDecoded = 0;
    m_lastBytes = 0;
    m_watchdog.reset();
    // Every new manager starts sending; the button follows it.
    const QSignalBlocker blocker(ui->cmdNDIOFF);
    ui->cmdNDIOFF->setChecked(false);
    m_statTimer.start(kStatIntervalMs);
    ui->lblState->setText(tr("connected. analyzing data..."));
    refreshParameters();
}

void StreamCtrl::showUnbound()
{
    m_statTimer.stop();
    ui->boxProcess->hide();
    ui->boxInput->show();
    ui->txtStreamName->setEnabled(true);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_decodeFps = 0;
        m_bitrate = 0;
    }
    m_watchdog.reset();
    ui->lblState->clear();
}

void StreamCtrl::onDisconnect()
{
    // Only the bound manager's end frees the line; a stale one may still be queued. Once its
    // manager was let go of, sender() is null (it is no longer connected), as is the bound one.
    StreamManager* bound = boundManager();
    if (!bound || sender() != bound)
        return;
    qDebug() << "onDisconnect";
    detachManager();
    showUnbound();
    setState("WAIT");
}

void StreamCtrl::onStatTimer()
{
    StreamManager* manager = boundManager();
    if (!manager)
        return;
    const uint64_t decoded = uint64_t(manager->decodedFrames());
    const uint64_t bytes = manager->relayedBytes();
    const auto perSecond = [](uint64_t now, uint64_t before) { return now > before ? float(now - before) : 0.0f; };
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_decodeFps = int(perSecond(decoded, m_lastDecoded) / float(kStatSeconds));
        m_bitrate = int(perSecond(bytes, m_lastBytes) * 8.0f / 3072.0f);
    }
    m_lastDecoded = decoded;
    m_lastBytes = bytes;
    refreshStatistics();
    runWatchdog();
}

void StreamCtrl::runWatchdog()
{
    int decodeFps = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        decodeFps = m_decodeFps;
    }
    if (!m_watchdog.tick(decodeFps))
        return;
    qDebug() << "-- WATCH DOG ALLERT ---";
    StreamManager* manager = detachManager();
    if (!manager)
        return;
    qDebug() << "onDisconnect";
    showUnbound();
    setState("WAIT");
    try {
        manager->emergencyStop();
    } catch (...) {
        qDebug() << " catch on WatchDog Allert";
    }
}

void StreamCtrl::refreshStatistics()
{
    const LineStatus current = status();
    ui->lblState->setText(current.statisticsText());
    ui->lblParams->setText(current.processingParameters());
}

void StreamCtrl::refreshParameters()
{
    ui->lblParams->setText(status().processingParameters());
}

LineStatus StreamCtrl::status() const
{
    LineStatus s;
    s.line = m_line;
    s.lineTitle = QString(" # %1 ").arg(m_line);
    std::lock_guard<std::mutex> lock(m_lock);
    s.streamKey = unshared(m_options.key);
    s.state = unshared(m_state);
    s.decodeFps = m_decodeFps;
    s.bitrate = m_bitrate;
    s.startDelay = m_options.startDelay;
    s.maxDelay = m_options.maxDelay;
    s.ignoreAudio = m_options.ignoreAudio;
    s.record = m_options.record;
    s.sourceFps = m_options.inputFps;
    s.sourceRate = QString::number(m_options.inputFps);
    // The manager is only ever released after the line has let go of it under this lock.
    if (const StreamManager* manager = m_streamManager) {
        manager->getBufferStats(s.audioBufferMs, s.videoBufferMs, s.drops);
        s.decoderType = manager->decoderType();
        const AVRational rate = manager->frameRateInUse();
        s.sourceFps = FrameRate::isUsable(rate) ? qRound(av_q2d(rate)) : 0;
        s.sourceRate = FrameRate::text(rate);
        s.frameWidth = manager->video().width();
        s.frameHeight = manager->video().height();
        s.soundProblem = manager->soundProblem();
    }
    return s;
}

void StreamCtrl::onDisconnectAction()
{
    StreamManager* manager = boundManager();
    if (!manager)
        return;
    try {
        manager->requestStop();
    } catch (...) {
        qDebug() << "catch Disconnect Exception";
    }
}

void StreamCtrl::onResetBufferAction()
{
    StreamManager* manager = boundManager();
    if (!manager)
        return;
    manager->requestBufferReset();
    refreshStatistics();
}

void StreamCtrl::on_cmdDisconnect_clicked()
{
    onDisconnectAction();
}

void StreamCtrl::on_cmdReset_clicked()
{
    onResetBufferAction();
}

void StreamCtrl::on_cmdNDIOFF_toggled(bool checked)
{
    if (StreamManager* manager = boundManager())
        manager->setNdiOff(checked);
}

void StreamCtrl::on_cmdCopy_clicked()
{
    copyWithFeedback(ui->cmdCopy, ui->txtStreamName->text());
}

void StreamCtrl::on_OpenRecFolder()
{
    emit needOpenRecFolder(m_line);
}

void StreamCtrl::on_SetRecFolder()
{
    emit needSetRecFolder(m_line);
}
