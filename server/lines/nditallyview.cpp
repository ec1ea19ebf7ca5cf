#include "nditallyview.h"

#include "ndioutput.h"

#include <QLabel>

namespace {
// The same padding in every state, so that the text does not move when the light changes.
const char kUnlit[] = "padding:1px 4px;";
const char kProgram[] = "padding:1px 4px;background-color:#d01c1c;color:white;font-weight:bold;";
const char kPreview[] = "padding:1px 4px;background-color:#1c9c3c;color:white;font-weight:bold;";
}

NdiTallyView::NdiTallyView(QLabel* label) : QObject(label), m_label(label)
{
    m_timer.setInterval(kPollIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &NdiTallyView::poll);
    m_timer.start();
    show();
}

void NdiTallyView::setOutput(const NdiOutput* output)
{
    m_output = output;
    // Read now rather than a second from now; the next read is a full interval later.
    m_timer.start();
    poll();
}

void NdiTallyView::retranslate()
{
    show();
}

void NdiTallyView::poll()
{
    if (m_output) {
        m_receivers = m_output->receiverCount();
        m_tally = m_output->tally();
    }
    show();
}

void NdiTallyView::show()
{
    m_label->setVisible(m_output != nullptr);
    if (!m_output)
        return;
    const QString receivers =
        m_receivers == 1 ? tr("NDI: 1 receiver") : tr("NDI: %1 receivers").arg(m_receivers);
    QString text = receivers;
    QString style = kUnlit;
    // A source on air matters more than one being looked at.
    if (m_tally.on_program) {
        text = tr("%1, on program").arg(receivers);
        style = kProgram;
    } else if (m_tally.on_preview) {
        text = tr("%1, on preview").arg(receivers);
        style = kPreview;
    }
    m_label->setText(text);
    // A new style sheet repolishes the label, every second otherwise.
    if (m_label->styleSheet() != style)
        m_label->setStyleSheet(style);
}
