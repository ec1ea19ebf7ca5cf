#pragma once
// One line's tile in the preview window: its latest picture, or "NO SIGNAL", under the line's
// number.

#include <QWidget>
#include <memory>

class QImage;

namespace Ui {
class PreviewLine;
}

class PreviewLine : public QWidget
{
    Q_OBJECT
public:
    explicit PreviewLine(int lineNumber, QWidget* parent = nullptr);
    ~PreviewLine() override;

    // A null image means the line has no picture.
    void setPreview(const QImage& image);

private:
    std::unique_ptr<Ui::PreviewLine> ui;
};
