#pragma once
// The Preview window: a small, silent, low-rate picture of every line side by side. It decodes
// nothing: on each tick of its generator the refresh thread asks each line's NDI output for a
// preview of the picture it sent last, and the tiles show them on the GUI thread.

#include <QList>
#include <QWidget>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class NdiOutput;
class PreviewGenerator;
class PreviewLine;
class QImage;
class QSettings;

namespace Ui {
class PreviewWnd;
}

class PreviewWnd : public QWidget
{
    Q_OBJECT
public:
    // One tile per line, for the lines there are now.
    PreviewWnd(int lineCount, QSettings* settings, QWidget* parent = nullptr);
    ~PreviewWnd() override;

    // The lines' outputs in line order: entry i belongs to line i + 1. Outputs beyond the tiles
    // are left out; they must outlive this window.
    void setOutputs(std::vector<NdiOutput*> outputs);
    // The Preview button: starts the pictures unless they run, and brings the window up.
    void open();
    // What closing does, without the window: stops the pictures.
    void stopPreview();

    // One pass of the refresh thread; false once the window is closing.
    bool refresh();

    PreviewGenerator* generator() const { return m_generator.get(); }
    const QList<PreviewLine*>& tiles() const { return m_tiles; }

signals:
    // The pictures of one refresh have reached the tiles.
    void previewsShown();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private slots:
    void on_cmbFPS_currentTextChanged(const QString& text);

private:
    void fillRates();
    int selectedRate() const;
    void showPreviews(std::vector<QImage> images);

    // Written on the GUI thread, read by the refresh thread.
    std::mutex m_outputsLock;
    std::vector<NdiOutput*> m_outputs;
    std::unique_ptr<Ui::PreviewWnd> ui;
    std::unique_ptr<PreviewGenerator> m_generator;
    std::atomic<bool> m_closing{false};
    const int m_tileCount;
    QList<PreviewLine*> m_tiles;
    QSettings* m_settings;
    std::atomic<bool> m_visible{false};
    // Pictures are on their way to the tiles; the refresh thread makes no more meanwhile.
    std::atomic<bool> m_previewsPending{false};
};
