/*
 * Turns a line number from a path, counted from 1, into a list index: "2" of 3 lines gives 1.
 */
#include "remoteroutes.h"

#include "decimaltext.h"

#include <QtGlobal>

std::optional<int> RemoteRoutes::lineIndex(const std::string& number, int count)
{
    qint32 line = 0;
    if (!parseDecimal(number, line) || line < 1 || line > count)
        return std::nullopt;
    return line - 1;
}
