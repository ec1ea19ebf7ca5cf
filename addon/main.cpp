/*
 * Starts the Qt application with one dark style sheet shared by every window and dialog, then
 * shows the main window and runs the event loop.
 */
#include "mainwindow.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    app.setStyleSheet(QStringLiteral(
        "MainWindow { background-color: #222633;}QWidget{color: black;}QDialog {background-color: "
        "#222633;border:4px solid lightgray;}QLabel {font-size:14px;color: white;}QCheckBox "
        "{font-size:13px;color: white;}QPushButton:checked{ background: red; color:white;}"
        "QGroupBox {color:white;}"));
    // This is set before the window creates its network access manager, so that manager is created
    // with it already in place.
    qputenv("QT_BEARER_POLL_TIMEOUT", "-1");
    MainWindow window;
    window.show();
    return app.exec();
}
