#pragma once
// A named shared-memory segment through which the server hands an add-on its data before
// starting it. Only the server writes; the add-on finds the segment by its fixed key.

#include <QByteArray>
#include <QSharedMemory>
#include <QString>

class AddonMailbox
{
public:
    // What the log says when the segment exists already (the normal case while an add-on
    // still runs), when joining it fails, and on any other failure to create it.
    struct LogWords
    {
        const char* exists;
        const char* attachFailed;
        const char* otherError;
    };

    // Nothing is attached until the first write; from then on until this object goes.
    AddonMailbox(const QString& key, int size, const LogWords& words);

    // Creates the segment, or joins one that an add-on or an earlier run still holds, and
    // copies `bytes` to its start under its lock. False, after logging why, when the segment
    // cannot be had or `bytes` do not fit.
    bool write(const QByteArray& bytes);

private:
    bool attach();

    QSharedMemory m_shared;
    int m_size;
    LogWords m_words;
};
