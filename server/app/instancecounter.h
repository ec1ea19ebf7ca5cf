#pragma once
// Numbers the copies of the program running at once on this machine, so that each can name
// itself (Instance A, B, ...) and keep its own settings and NDI names apart.

#include <QChar>
#include <QObject>
#include <QSharedMemory>
#include <QString>

class InstanceCounter : public QObject
{
    Q_OBJECT

public:
    explicit InstanceCounter(QObject* parent = nullptr);

    // Call once. 0 for the first copy; each later copy gets one more than the highest number
    // handed out while any copy kept running. Numbers are never given back.
    int acquireInstanceNumber();

    // 'A' for 0; past 25 simply the next character code.
    static QChar instanceLetter(int number);
    static QString instanceName(int number);

private:
    // The segment goes away with the last copy that detaches, which its destructor does.
    QSharedMemory m_shared;
};
