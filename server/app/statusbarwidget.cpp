/*
 * Fills the status bar's version label and its NDI label. The NDI label shows the outcome last
 * given to setNdiRuntime (StandInForced until the first call) and is drawn red for every outcome
 * except a loaded library.
 */
#include "statusbarwidget.h"

#include "ui_statusbarwidget.h"
#include "version.h"

StatusBarWidget::StatusBarWidget(const QString& instanceName, QWidget* parent)
    : QWidget(parent), ui(new Ui::StatusBarWidget)
{
    ui->setupUi(this);
    retranslate(instanceName);
}

StatusBarWidget::~StatusBarWidget() = default;

void StatusBarWidget::retranslate(const QString& instanceName)
{
    ui->retranslateUi(this);
    // A translation may carry the version text under this class; it is written only in version.h.
    ui->lblVersion->setText(tr(kVersionText) + QStringLiteral("    ") + instanceName);
    // The NDI text is set again, because retranslateUi resets the labels to their designer texts.
    showNdiRuntime();
}

void StatusBarWidget::setNdiRuntime(NdiChoice::Outcome outcome, const QString& version)
{
    m_ndiOutcome = outcome;
    m_ndiVersion = version;
    showNdiRuntime();
}

void StatusBarWidget::showNdiRuntime()
{
    const QString where = tr("Vantorel looks for libndi.so.6 or libndi.so.5 in $NDI_RUNTIME_DIR_V6, "
                             "$NDI_RUNTIME_DIR_V5, the library path, /usr/local/lib, /usr/lib/x86_64-linux-gnu, "
                             "/usr/lib64 and /usr/lib.");
    QString text;
    QString help;
    bool problem = true;
    // StandInForced and Refused share one text. Only a missing runtime gets the search locations
    // as its tooltip.
    switch (m_ndiOutcome) {
    case NdiChoice::Outcome::Library:
        text = tr("NDI runtime %1").arg(m_ndiVersion);
        problem = false;
        break;
    case NdiChoice::Outcome::StandInNoRuntime:
        text = tr("No NDI runtime found: nothing is on the network. Install the NDI runtime for Linux.");
        help = where;
        break;
    case NdiChoice::Outcome::StandInUnsupported:
        text = tr("The NDI runtime does not support this processor: nothing is on the network.");
        break;
    case NdiChoice::Outcome::StandInForced:
    case NdiChoice::Outcome::Refused:
        text = tr("NDI stand-in (VANTOREL_NDI=standin): nothing is on the network.");
        break;
    }
    // An empty help text clears a tooltip left by an earlier outcome.
    ui->lblNdiRuntime->setText(text);
    ui->lblNdiRuntime->setToolTip(help);
    // An empty style sheet removes the red left by an earlier problem.
    ui->lblNdiRuntime->setStyleSheet(problem ? QStringLiteral("color:#d04040;") : QString());
}
