#include "testoutput.h"

#include "idlepicture.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>

TestOutput::TestOutput(QObject* parent)
    : QObject(parent)
{
}

NdiOutput& TestOutput::acquire(const QString& instance)
{
    // Owned by the application object, so the sender goes before the runtime's own statics.
    static QPointer<TestOutput> holder;
    if (!holder) {
        holder = new TestOutput(QCoreApplication::instance());
        const QString label = QStringLiteral("Test NDI Stream");
        const bool created = holder->m_output.create(instance, label, idlePicture(label), NdiOutput::VideoClock::BySender);
        qDebug() << "init NDI:" << created;
    }
    return holder->m_output;
}
