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
}
