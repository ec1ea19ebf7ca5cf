#pragma once
// How the network takes a line's NDI source, on the line's tile: the receivers connected to
// it, and, like a tally light, whether a mixer has it on program (red) or preview (green).
// Polled once a second on the GUI thread, with or without a publisher on the line: an idle
// line's colour bars are on the network too.

#include "nditypes.h"

#include <QObject>
#include <QTimer>

class NdiOutput;
class QLabel;

class NdiTallyView : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPollIntervalMs = 1000;

    // Drives `label`, a label of the tile's form, and lives as long as it.
    explicit NdiTallyView(QLabel* label);

    // The line's output, which outlives the binding; none hides the label.
    void setOutput(const NdiOutput* output);
    void retranslate();

private:
    void poll();
    void show();

    QLabel* const m_label;
    QTimer m_timer;
    const NdiOutput* m_output = nullptr;
    int m_receivers = 0;
    NDIlib_tally_t m_tally{false, false};
};
