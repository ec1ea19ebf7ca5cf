#pragma once
// A widget's child by object name, as the forms name them; a missing one ends the test run.

#include <QObject>
#include <QtGlobal>

template <typename T>
T* childNamed(const QObject& parent, const char* name)
{
    T* child = parent.findChild<T*>(name);
    if (!child)
        qFatal("no child %s", name);
    return child;
}
