#pragma once
// Texts handed to another thread share no data with ours: Qt's own code, built without the
// thread sanitizer, would otherwise release the shared data out of its sight.

#include <QString>

inline QString unshared(const QString& text)
{
    return QString(text.constData(), text.size());
}
