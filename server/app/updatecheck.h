#pragma once
// Asks the maker's update service once whether a newer build exists, and says so in a box.

#include <QObject>

class QNetworkAccessManager;
class QNetworkReply;
class QWidget;

class UpdateCheck : public QObject
{
    Q_OBJECT

public:
    // The box opens on `window`, which also owns the check.
    explicit UpdateCheck(QWidget* window);

    // Once per program start. A failed request, a status other than 200 or a reply that is
    // not a JSON object shows nothing.
    void start();

private:
    void onFinished(QNetworkReply* reply);

    QWidget* m_window;
    QNetworkAccessManager* m_client;
};
