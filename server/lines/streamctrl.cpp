/*
 * Keeps one Line and its tile in step. showOptions fills the option widgets from the line, and any
 * user edit makes applyOptions send the whole set back; m_showingOptions stops the two from
 * feeding each other. The line's signals drive showState, showBinding and showStatistics, and a
 * bound stream manager swaps the input box for the processing box. The record menu emits the
 * line's number for its owner to handle.
 */
#include "streamctrl.h"

#include "copybutton.h"
#include "inputframerates.h"
#include "line.h"
#include "nditallyview.h"
#include "ui_streamctrl.h"
#include "wdgdelay.h"
#include "wdgignoreaudio.h"
#include "wdginputfps.h"
#include "wdgrecord.h"

#include <QComboBox>
#include <QDebug>
#include <QMenu>
#include <QSpinBox>

StreamCtrl::StreamCtrl(Line& line, QWidget* parent) : QWidget(parent), m_line(line), ui(new Ui::StreamCtrl)
{
    ui->setupUi(this);
    setObjectName("StreamCtrl");
    setAttribute(Qt::WA_StyledBackground);
    // Built before the connections and showOptions, which use these widgets; the record menu must
    // exist before retranslate names its actions.
    buildOptionWidgets();
    buildRecordMenu();
    // Created before retranslate and setNdiOutput, which both call into it.
    m_ndiTally = new NdiTallyView(ui->lblNdi);
    // The processing box stays hidden until bindingChanged reaches showBinding with a manager
    // bound.
    ui->boxProcess->hide();

    // States are set from stream-manager threads too: the widgets follow on the GUI thread.
    connect(&m_line, &Line::stateChanged, this, &StreamCtrl::showState, Qt::QueuedConnection);
    connect(&m_line, &Line::bindingChanged, this, &StreamCtrl::showBinding);
    connect(&m_line, &Line::statisticsChanged, this, &StreamCtrl::showStatistics);
    connect(&m_line, &Line::optionsChanged, this, &StreamCtrl::showOptions);
    connect(ui->txtStreamName, &QLineEdit::textChanged, this, &StreamCtrl::applyOptions);
    showOptions();
    showState();
    retranslate();
    setNdiOutput(m_line.ndiOutput());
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

    // A change in any option widget sends the whole option set back to the line through
    // applyOptions.
    const auto follow = [this](auto* sender, auto signal) { connect(sender, signal, this, &StreamCtrl::applyOptions); };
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
    const int number = m_line.lineNumber();
    // The number is captured once, here; retranslate names this action 0 and the next one action
    // 1.
    m_recordMenu->addAction(QString(), this, [this, number] { emit needOpenRecFolder(number); });
    m_recordMenu->addAction(QString(), this, [this, number] { emit needSetRecFolder(number); });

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
    ui->lblLineTitle->setText(QString(" # %1 ").arg(m_line.lineNumber()));
    ui->txtStreamName->setPlaceholderText(tr("stream key"));
    m_inputFps->retranslate();
    m_ignoreAudio->retranslate();
    m_startDelay->retranslate();
    m_maxDelay->retranslate();
    m_record->retranslate();
    // Set after the delay widgets' retranslate, which puts their forms' own captions back over
    // these titles.
    m_startDelay->setTitle(tr("Start Delay(ms)"));
    m_maxDelay->setTitle(tr("Max Delay(ms)"));
    const QList<QAction*> actions = m_recordMenu->actions();
    // The indexes follow the addAction order in buildRecordMenu.
    actions[0]->setText(tr("Open Folder"));
    actions[1]->setText(tr("Set Folder"));
    m_ndiTally->retranslate();
}

void StreamCtrl::setNdiOutput(const NdiOutput* output)
{
    m_ndiTally->setOutput(output);
}

void StreamCtrl::showOptions()
{
    const LineOptions options = m_line.options();
    m_showingOptions = true;
    // When the field already holds the line's key, as after the user's own edit, it is left alone
    // and keeps its cursor.
    if (ui->txtStreamName->text() != options.key)
        ui->txtStreamName->setText(options.key);
    // If indexOf gives an index outside the list, setCurrentIndex leaves nothing chosen, and
    // frameRate then reads 0.
    m_inputFps->setCurrentIndex(InputFrameRates::indexOf(options.inputFps));
    m_ignoreAudio->setChecked(options.ignoreAudio);
    m_startDelay->setValue(options.startDelay);
    m_maxDelay->setValue(options.maxDelay);
    m_record->setChecked(options.record);
    m_showingOptions = false;
}

void StreamCtrl::applyOptions()
{
    // Each widget set in showOptions fires its signal; without this return, each one would write a
    // half-updated set to the line.
    if (m_showingOptions)
        return;
    LineOptions options;
    options.key = ui->txtStreamName->text();
    options.inputFps = m_inputFps->frameRate();
    options.ignoreAudio = m_ignoreAudio->isChecked();
    options.startDelay = m_startDelay->value();
    options.maxDelay = m_maxDelay->value();
    options.record = m_record->isChecked();
    m_line.setOptions(options);
}

void StreamCtrl::showState()
{
    // The icon follows the picture state, not the line state; lineStateName gives the resource
    // name.
    ui->lblIcon->setStyleSheet("background-image:url(:" + lineStateName(m_line.pictureState())
                               + ") right top;background-repeat: no-repeat;");
    // Only the waiting state sets the text here; in other states showBinding and showStatistics
    // set lblState.
    if (m_line.state() == LineState::Wait)
        ui->lblState->setText(tr("waiting connection from source..."));
}

void StreamCtrl::showBinding()
{
    const bool bound = m_line.hasStreamManager();
    // With a manager bound, the input options give way to the processing box and the key can't be
    // edited.
    ui->boxInput->setVisible(!bound);
    ui->boxProcess->setVisible(bound);
    ui->txtStreamName->setEnabled(!bound);
    if (!bound) {
        ui->lblState->clear();
        return;
    }
    // Every new manager starts sending; the button follows it.
    const QSignalBlocker blocker(ui->cmdNDIOFF);
    ui->cmdNDIOFF->setChecked(m_line.isNdiOff());
    ui->lblState->setText(tr("connected. analyzing data..."));
    ui->lblParams->setText(m_line.status().processingParameters());
}

void StreamCtrl::showStatistics()
{
    const LineStatus current = m_line.status();
    ui->lblState->setText(current.statisticsText());
    ui->lblParams->setText(current.processingParameters());
}

// Connected by name through setupUi, like the other on_ slots; each one passes straight to the
// line.
void StreamCtrl::on_cmdDisconnect_clicked()
{
    m_line.disconnectPublisher();
}

void StreamCtrl::on_cmdReset_clicked()
{
    m_line.resetBuffer();
}

void StreamCtrl::on_cmdNDIOFF_toggled(bool checked)
{
    m_line.setNdiOff(checked);
}

void StreamCtrl::on_cmdCopy_clicked()
{
    copyWithFeedback(ui->cmdCopy, ui->txtStreamName->text());
}
