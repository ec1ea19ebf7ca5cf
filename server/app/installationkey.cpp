/*
 * Returns the stored installation key, made from a random UUID the first time.
 */
#include "installationkey.h"

#include <QUuid>

namespace {
const char kDyndnsKey[] = "dyndns_key";
}

QString installationKey(QSettings& store)
{
    if (!store.contains(kDyndnsKey)) {
        store.setValue(kDyndnsKey, QUuid::createUuid().toString(QUuid::Id128));
        store.sync();
    }
    return store.value(kDyndnsKey).toString();
}
