#pragma once
// The test generator's NDI source belongs to the program, not to the dialog: it is made on
// the generator's first start in the run and lives as long as the application object, so the
// source stays listed, showing its last frame, after the dialog closes.

#include "ndioutput.h"

#include <QObject>
#include <QString>

class TestOutput : public QObject
{
public:
    // The program's test output. The first call of the run opens it as "Korvel <instance>-Test
    // NDI Stream"; if that fails it stays without a sender and is not tried again.
    static NdiOutput& acquire(const QString& instance);

private:
    explicit TestOutput(QObject* parent);

    NdiOutput m_output;
};
