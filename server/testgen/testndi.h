#pragma once
// The Test NDI Generator: sends a moving test pattern as the program's test NDI source at a
// chosen size and rate, counts the frames it draws and shows the rate it really achieves.
// Runs modally; closing it stops the generator, the source stays.

#include "ndiruntime.h"
#include "testpattern.h"

#include <QDialog>
#include <QString>
#include <QTimer>
#include <memory>

class NdiOutput;

namespace Ui {
class TestNDI;
}

class TestNDI : public QDialog
{
    Q_OBJECT
public:
    explicit TestNDI(const QString& instance, QWidget* parent = nullptr);
    ~TestNDI() override;

    void done(int result) override;

private slots:
    void on_cmdStart_clicked();
    void processOneTick();
    void onStatTick();
    void on_cmdNDIOff_clicked();

private:
    void start();
    void stop();
    void setChoicesEnabled(bool enabled);
    NDIlib_send_instance_t sender() const;
    void send(QImage& picture);
    // Takes back from the runtime the buffer of the last asynchronous send.
    void flushSender();

    std::unique_ptr<Ui::TestNDI> ui;
    bool m_offNdi = false;
    QString m_instance;
    qint64 m_frames = 0;
    QTimer m_tickTimer;
    int m_curFps = 0;
    QTimer m_statTimer;
    qint64 m_statFrames = 0;
    TestPattern m_pattern;
    // The program's test output, from the first start on.
    NdiOutput* m_output = nullptr;
};
