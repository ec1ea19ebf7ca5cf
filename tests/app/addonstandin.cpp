// A stand-in for the add-on programs. Started without arguments under the file name
// "Pontaray" or "Sandrivel", it reads its mailbox as the add-on does at its start and appends
// what it found as one line to the file at its own path + ".runs". With arguments it serves
// the tests as a process of its own:
//   read-text KEY        prints the segment's text up to the zero byte
//   read-int KEY         prints the 32-bit integer at the segment's start
//   hold KEY SIZE TEXT   creates the segment holding TEXT, prints "held" and keeps it until
//                        its standard input closes

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSharedMemory>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {
const char kProxyKey[] = "4f2f1544-58e6-3a1b-c6a8-81f9c83224ba";
const char kSdiKey[] = "8a6a0001-27f4-7d9a-c4e3-43a1b40332AB";

// What the segment holds, as text; "no segment" when it cannot be read.
QByteArray readSegment(const QString& key, bool asInteger)
{
    QSharedMemory shared(key);
    if (!shared.attach(QSharedMemory::ReadOnly) || !shared.lock())
        return "no segment";
    QByteArray result;
    if (asInteger) {
        qint32 value = 0;
        std::memcpy(&value, shared.constData(), sizeof value);
        result = QByteArray::number(value);
    } else {
        result = QByteArray(static_cast<const char*>(shared.constData()),
                            int(qstrnlen(static_cast<const char*>(shared.constData()), uint(shared.size()))));
    }
    shared.unlock();
    shared.detach();
    return result;
}

int hold(const QString& key, int size, const QByteArray& text)
{
    QSharedMemory shared(key);
    if (!shared.create(size) || !shared.lock()) {
        std::printf("failed: %s\n", qPrintable(shared.errorString()));
        return 1;
    }
    std::memcpy(shared.data(), text.constData(), size_t(qMin(text.size() + 1, size)));
    shared.unlock();
    std::printf("held\n");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        const QString self = QCoreApplication::applicationFilePath();
        const QByteArray seen = readSegment(QFileInfo(self).fileName() == "Sandrivel" ? kSdiKey : kProxyKey,
                                            QFileInfo(self).fileName() == "Sandrivel");
        QFile runs(self + ".runs");
        if (!runs.open(QIODevice::Append))
            return 1;
        runs.write(seen + "\n");
        return 0;
    }
    if (args.size() == 2 && (args[0] == "read-text" || args[0] == "read-int")) {
        std::printf("%s", readSegment(args[1], args[0] == "read-int").constData());
        return 0;
    }
    if (args.size() == 4 && args[0] == "hold")
        return hold(args[1], args[2].toInt(), args[3].toLocal8Bit());
    std::fprintf(stderr, "usage: see the source\n");
    return 2;
}
