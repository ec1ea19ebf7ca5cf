#include "previewgenerator.h"

#include "generator.h"
#include "pworker.h"

#include <QDebug>
#include <algorithm>

PreviewGenerator::PreviewGenerator(PreviewWnd* window, int fps, QObject* parent)
    : QObject(parent), m_worker(new PWorker(window, this))
{
    setRate(fps);
}

PreviewGenerator::~PreviewGenerator()
{
    m_clock.reset();
    m_worker->stop();
    m_worker->join();
}

void PreviewGenerator::startTicking()
{
    m_worker->start(QThread::InheritPriority);
    m_clock = std::make_unique<Generator>(intervalMs(), [this](int64_t nowNs) { return tick(nowNs); });
    // Its thread is named after it, apart from the lines' pacing clocks.
    m_clock->setObjectName(QStringLiteral("PreviewGenerator"));
    m_clock->startPacing();
}

void PreviewGenerator::setRate(int fps)
{
    const int intervalUs = 1000000 / std::max(1, fps);
    m_intervalUs.store(intervalUs);
    qDebug() << "GENERATOR change fps:" << fps << intervalUs / 1000;
}

int64_t PreviewGenerator::tick(int64_t nowNs)
{
    if (m_startNs < 0) {
        m_startNs = nowNs;
        m_deadlineNs = nowNs;
    }
    m_worker->tick((m_deadlineNs - m_startNs) / 1000000);
    // Late ticks are not skipped: after a stall they follow at once, and all but the first find
    // the worker busy.
    m_deadlineNs += int64_t(intervalUs()) * 1000;
    return m_deadlineNs;
}
